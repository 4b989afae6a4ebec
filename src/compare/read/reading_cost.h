// What one serialised counter reading adds to every figure, measured by the tool itself.
#pragma once

#include <cstdint>

#include "comparison_input.h"

// Readings taken and thrown away before the batches, for this long: a processor that was idle
// costs 2,800 to 3,200 ticks a reading on a virtual machine for its first 20 to 40 ms, where a
// running ccbench pays about 2,250; 50 ms brings it to the state the runs measure in.
constexpr double reading_warm_up_seconds = 0.05;
// After the warm-up, batches are taken until two in a row agree within 3%, the last one kept;
// at most this many, so that a processor that never settles still costs only some 70 ms.
constexpr unsigned most_settling_batches = 8;
constexpr double settled_difference = 0.03;

// The mean span of `pairs` samples with nothing timed between the two readings, through the
// harness's own sampling loop and counter reading: exactly the part of a figure that is not the
// kernel.
double measure_reading_batch(std::uint32_t pairs);

// One batch of a warmed, settled processor: readings for reading_warm_up_seconds, then batches
// until two in a row agree (or most_settling_batches), the last of them.
double measure_settled_batch(std::uint32_t pairs);
