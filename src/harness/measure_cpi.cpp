#include "failure.h"
#include "measurements.h"
#include "sampling.h"

namespace {
// The digits asked for in every sample.
constexpr std::uint32_t pi_count = 256;
// Room for the 256 digits and the zero byte after them.
constexpr std::size_t digit_buffer_bytes = pi_count + 1;
// Fewer samples than the array kernels: one call runs some 29,000 divisions.
constexpr std::uint32_t pi_samples = 1000;
}  // namespace

std::uint32_t measure_cpi() {
    // From the global allocation operator, so that a failure reaches the out-of-memory handler.
    char* const digit_buffer = new char[digit_buffer_bytes];
    const std::uint64_t sum = sum_cycles(
        pi_samples, [=] { return pi_digits(digit_buffer, pi_count); }, Nothing{},
        [](bool succeeded) {
            if (!succeeded) {
                // At once, from inside the loop: the buffer is not released on this path.
                fail("cpi( ) failed\n");
            }
        });
    delete[] digit_buffer;
    return average_cycles(sum, pi_samples);
}
