// The sampling loop that every measurement runs, and the averages it reports.
#pragma once

#include <cstdint>
#include <type_traits>

#include "cycle_counter.h"

// A step that a measurement leaves out: no preparation before a sample, no check after it.
struct Nothing {
    template <typename... Arguments>
    void operator()(const Arguments&...) const {}
};

// Runs exactly `samples` samples (at least 1) and returns the sum of their spans, wrapping modulo
// 2^64. Each sample: `prepare()` untimed, then one call of `timed()` alone between two counter
// readings, then `check(result)` with what `timed` returned (or `check()` for a void kernel).
// Nothing but the call lies between the readings; the preparation, the check and the sum lie
// outside them.
template <typename Timed, typename Prepare = Nothing, typename Check = Nothing>
std::uint64_t sum_cycles(std::uint32_t samples, Timed timed, Prepare prepare = {},
                         Check check = {}) {
    std::uint64_t sum = 0;
    std::uint32_t remaining = samples;
    do {
        prepare();
        if constexpr (std::is_void_v<decltype(timed())>) {
            const std::uint64_t start = read_cycles();
            timed();
            const std::uint64_t end = read_cycles();
            sum += end - start;
            check();
        } else {
            const std::uint64_t start = read_cycles();
            const auto result = timed();
            const std::uint64_t end = read_cycles();
            sum += end - start;
            check(result);
        }
        --remaining;
    } while (remaining != 0);
    return sum;
}

// The reported figure: the low 32 bits of the truncated quotient. An average of 2^32 + 7 ticks
// reads as 7; nothing flags it.
inline std::uint32_t average_cycles(std::uint64_t sum, std::uint32_t samples) {
    return static_cast<std::uint32_t>(sum / samples);
}

// The same with the sum taken as a two's-complement signed number, truncating toward zero: a sum
// that wrapped below zero (the counter stepped back) averages to a small negative figure, printed
// as its low 32 bits. Only "cisort" reports this way.
inline std::uint32_t average_cycles_signed(std::uint64_t sum, std::uint32_t samples) {
    const auto signed_sum = static_cast<std::int64_t>(sum);  // modular conversion on every target
    return static_cast<std::uint32_t>(signed_sum / static_cast<std::int64_t>(samples));
}
