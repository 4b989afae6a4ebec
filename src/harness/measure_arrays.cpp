#include "measurements.h"
#include "sampling.h"

namespace {
// The full driver buffers: each sample copies or scans all of them.
constexpr std::uint32_t array_elements = 8192;
// Many samples, since one call is short next to the counter reading around it.
constexpr std::uint32_t array_samples = 100000;
}  // namespace

std::uint32_t measure_copy(Element* destination, const Element* source) {
    const std::uint64_t sum =
        sum_cycles(array_samples, [=] { copy_elements(destination, source, array_elements); });
    return average_cycles(sum, array_samples);
}

std::uint32_t measure_cmin(const Element* values) {
    // The result is dropped, yet the call stays: find_min is out of line in another file, so the
    // compiler cannot know that it has no effect.
    const std::uint64_t sum = sum_cycles(array_samples, [=] { find_min(values, array_elements); });
    return average_cycles(sum, array_samples);
}
