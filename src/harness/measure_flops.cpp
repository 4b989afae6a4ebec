#include "measurements.h"
#include "sampling.h"

namespace {
// Bisection steps per call: far more than the 74 after which the interval stops shrinking, so
// most of the work is the evaluation itself.
constexpr std::uint32_t flops_steps = 1000;
constexpr std::uint32_t flops_samples = 10000;
}  // namespace

std::uint32_t measure_flops() {
    // The result is dropped; root_search is out of line in another file, so the call stays.
    const std::uint64_t sum = sum_cycles(flops_samples, [] { root_search(flops_steps); });
    return average_cycles(sum, flops_samples);
}
