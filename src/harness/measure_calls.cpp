#include "measurements.h"
#include "sampling.h"

namespace {
// Steps per call and samples per measurement: 10000 x 10000 steps advance one counter by 10^8,
// far below the 32-bit limit.
constexpr std::uint32_t call_steps = 10000;
constexpr std::uint32_t call_samples = 10000;
}  // namespace

std::uint32_t measure_inc() {
    // One object for all samples: its count carries on and is never read.
    Counter counter;
    const std::uint64_t sum = sum_cycles(call_samples, [&] { call_direct(&counter, call_steps); });
    return average_cycles(sum, call_samples);
}

std::uint32_t measure_vinc() {
    DerivedCounter counter;
    const std::uint64_t sum = sum_cycles(call_samples, [&] { call_virtual(&counter, call_steps); });
    return average_cycles(sum, call_samples);
}
