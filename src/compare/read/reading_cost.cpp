#include "reading_cost.h"

#include "sampling.h"

double measure_reading_batch(std::uint32_t pairs) {
    const std::uint64_t sum = sum_cycles(pairs, [] {});
    return static_cast<double>(sum) / static_cast<double>(pairs);
}
