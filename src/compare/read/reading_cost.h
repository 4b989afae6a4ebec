// What one serialised counter reading adds to every figure, measured by the tool itself.
#pragma once

#include <cstdint>
#include <vector>

// Pairs of readings in one batch: as many samples as the call measurements take, so that a batch's
// mean is as steady as a figure. At ~16,000 ticks a reading on a virtual machine, one batch takes
// about a tenth of a second.
constexpr std::uint32_t reading_pairs_per_batch = 10000;

struct ReadingCost {
    std::uint32_t pairs_per_batch = reading_pairs_per_batch;
    std::vector<double> batches;  // mean ticks per pair, one value per batch, in the order taken
};

// The mean span of `pairs` samples with nothing timed between the two readings, through the
// harness's own sampling loop and counter reading: exactly the part of a figure that is not the
// kernel.
double measure_reading_batch(std::uint32_t pairs);
