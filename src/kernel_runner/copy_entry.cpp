// One copy's entry: every row of ccbench's report timed as ccbench times it, the empty span, and
// the check of every kernel's result. Nothing here is the build's: the same object, renamed, sits
// beside every copy of every build, so the timing code is byte for byte the same for all of them.
#include "copy_entry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "cycle_counter.h"
#include "kernels.h"

#ifndef CCBENCH_PI_DIGITS
#error "CCBENCH_PI_DIGITS must hold the first 256 digits of pi (tests/fixtures/pi_digits.txt)"
#endif

namespace {

// ccbench's arguments (src/harness/measure_*.cpp, sort_input.h).
constexpr std::uint32_t call_steps = 10000;
constexpr std::uint32_t array_elements = 8192;
constexpr std::uint32_t sort_elements = 1024;
constexpr Element tree_pivot = 512;
constexpr std::uint32_t pi_count = 256;
constexpr std::uint32_t flops_steps = 1000;

constexpr char pi_reference[] = CCBENCH_PI_DIGITS;
static_assert(sizeof pi_reference == pi_count + 1, "256 digits of pi");

struct NoPreparation {
    void operator()() const {}
};

// The span's end: the reading right after the kernel returned, or with `spin` ticks to add, the
// first fenced reading past it by that many, so that the added time passes through the same
// counter, fences and host as the kernel's own. One reading takes tens of ticks, so a spin ends
// up to one reading past its mark: `carry` takes what the block's earlier calls spun past theirs
// off the next call's, and the block's calls spin `spin` ticks on average, not a whole number of
// readings each.
inline std::uint64_t span_end(std::uint64_t spin, std::int64_t& carry) {
    std::uint64_t end = read_cycles_fenced();
    if (spin == 0) {
        return end;
    }
    const std::uint64_t returned = end;
    const std::int64_t mark = static_cast<std::int64_t>(spin) + carry;
    if (mark > 0) {
        const std::uint64_t until = returned + static_cast<std::uint64_t>(mark);
        while (end < until) {
            end = read_cycles_fenced();
        }
    }
    carry = mark - static_cast<std::int64_t>(end - returned);
    return end;
}

// `calls` calls of `timed`, each after `prepare()` and alone between two fenced readings; a
// kernel that returns a flag fails the whole when any call's flag is false, examined after the
// span. The sum wraps modulo 2^64, as ccbench's does.
template <typename Timed, typename Prepare = NoPreparation>
bool time_calls(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                std::uint64_t* ticks, Timed timed, Prepare prepare = {}) {
    std::uint64_t sum = 0;
    std::int64_t carry = 0;
    bool succeeded = true;
    std::uint32_t* const spans = buffers->spans;
    for (std::uint32_t call = 0; call < calls; ++call) {
        prepare();
        std::uint64_t span = 0;
        if constexpr (std::is_void_v<decltype(timed())>) {
            const std::uint64_t start = read_cycles_fenced();
            timed();
            const std::uint64_t end = span_end(spin, carry);
            span = end - start;
        } else {
            const std::uint64_t start = read_cycles_fenced();
            const auto result = timed();
            const std::uint64_t end = span_end(spin, carry);
            span = end - start;
            succeeded = succeeded && static_cast<bool>(result);
        }
        sum += span;
        if (spans != nullptr) {
            spans[call] = static_cast<std::uint32_t>(std::min<std::uint64_t>(span, UINT32_MAX));
        }
    }
    *ticks = sum;
    return succeeded;
}

// Before every sort: the work block becomes a fresh copy of the master with one plain block copy,
// as ccbench's RefillFromMaster does.
struct Refill {
    const RunnerBuffers* buffers;
    void operator()() const {
        std::memcpy(buffers->work, buffers->master, sort_elements * sizeof(Element));
    }
};

bool time_inc(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
              std::uint64_t* ticks) {
    // Made by this copy's code, so that it is this copy's class; its count carries on through the
    // block, as ccbench's does through its samples.
    Counter counter;
    return time_calls(buffers, calls, spin, ticks, [&] { call_direct(&counter, call_steps); });
}

bool time_vinc(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
               std::uint64_t* ticks) {
    // Its virtual table is this copy's: the constructor is this copy's inline code.
    DerivedCounter counter;
    return time_calls(buffers, calls, spin, ticks, [&] { call_virtual(&counter, call_steps); });
}

bool time_copy(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
               std::uint64_t* ticks) {
    // ccbench copies its zeroed work buffer into its master buffer.
    fill_zero(buffers->work, array_elements);
    Element* const destination = buffers->master;
    const Element* const source = buffers->work;
    return time_calls(buffers, calls, spin, ticks,
                      [=] { copy_elements(destination, source, array_elements); });
}

bool time_cmin_zero(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                    std::uint64_t* ticks) {
    fill_zero(buffers->work, array_elements);
    const Element* const values = buffers->work;
    return time_calls(buffers, calls, spin, ticks, [=] { find_min(values, array_elements); });
}

bool time_cmin_descending(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                          std::uint64_t* ticks) {
    fill_descending(buffers->work, array_elements);
    const Element* const values = buffers->work;
    return time_calls(buffers, calls, spin, ticks, [=] { find_min(values, array_elements); });
}

bool time_cisort(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                 std::uint64_t* ticks) {
    fill_descending(buffers->master, sort_elements);
    Element* const work = buffers->work;
    return time_calls(
        buffers, calls, spin, ticks, [=] { insertion_sort(work, sort_elements); }, Refill{buffers});
}

bool time_cqsort(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                 std::uint64_t* ticks) {
    fill_descending(buffers->master, sort_elements);
    Element* const work = buffers->work;
    return time_calls(
        buffers, calls, spin, ticks, [=] { quick_sort(work, sort_elements); }, Refill{buffers});
}

bool time_qsort(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                std::uint64_t* ticks) {
    fill_descending(buffers->master, sort_elements);
    Element* const work = buffers->work;
    return time_calls(
        buffers, calls, spin, ticks, [=] { library_sort(work, sort_elements); }, Refill{buffers});
}

bool time_ctsort(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                 std::uint64_t* ticks) {
    fill_descending(buffers->master, sort_elements);
    const Element* const work = buffers->work;
    return time_calls(
        buffers, calls, spin, ticks, [=] { return tree_sort(tree_pivot, work, sort_elements); },
        Refill{buffers});
}

bool time_cpi(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
              std::uint64_t* ticks) {
    char* const digits = buffers->digits;
    return time_calls(buffers, calls, spin, ticks, [=] { return pi_digits(digits, pi_count); });
}

bool time_flops(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
                std::uint64_t* ticks) {
    // The result is dropped, as ccbench drops it; the call is out of line, so it stays.
    return time_calls(buffers, calls, spin, ticks, [] { root_search(flops_steps); });
}

std::uint64_t empty_spans(std::uint32_t spans) {
    std::uint64_t sum = 0;
    for (std::uint32_t span = 0; span < spans; ++span) {
        const std::uint64_t start = read_cycles_fenced();
        const std::uint64_t end = read_cycles_fenced();
        sum += end - start;
    }
    return sum;
}

// The check's message, with the element or digit where it went wrong.
char message[160];

const char* said(const char* format, long first = 0, long second = 0) {
    std::snprintf(message, sizeof message, format, first, second);
    return message;
}

// Past the sorted block: a pattern that no sort of 1, ..., 1024 writes, checked after the sort.
Element guard_value(std::uint32_t index) { return -static_cast<Element>(index); }

// ccbench's sort input with the rest of the work buffer guarded; null when `sort` left exactly
// 1, 2, ..., 1024 and nothing past it changed, else what went wrong.
template <typename Sort>
const char* check_sort(const RunnerBuffers* buffers, const char* row, Sort sort) {
    Element* const work = buffers->work;
    fill_descending(buffers->master, sort_elements);
    for (std::uint32_t index = sort_elements; index < array_elements; ++index) {
        work[index] = guard_value(index);
    }
    std::memcpy(work, buffers->master, sort_elements * sizeof(Element));
    sort(work);
    for (std::uint32_t index = 0; index < sort_elements; ++index) {
        if (work[index] != static_cast<Element>(index + 1)) {
            std::snprintf(message, sizeof message,
                          "%s's output is not 1, 2, ..., 1024: element %u is %ld", row, index,
                          static_cast<long>(work[index]));
            return message;
        }
    }
    for (std::uint32_t index = sort_elements; index < array_elements; ++index) {
        if (work[index] != guard_value(index)) {
            std::snprintf(message, sizeof message, "%s wrote element %u, past the 1024 it sorts",
                          row, index);
            return message;
        }
    }
    return nullptr;
}

const char* check_copy(const RunnerBuffers* buffers) {
    fill_zero(buffers->work, array_elements);
    // Anything but the source's zeros, so that a copy that writes nothing is seen.
    std::memset(buffers->master, 0x5a, array_elements * sizeof(Element));
    copy_elements(buffers->master, buffers->work, array_elements);
    for (std::uint32_t index = 0; index < array_elements; ++index) {
        if (buffers->master[index] != buffers->work[index]) {
            return said("copy's destination differs from its source at element %ld", index);
        }
    }
    return nullptr;
}

const char* check_rows(const RunnerBuffers* buffers) {
    Counter counter;
    call_direct(&counter, call_steps);
    if (counter.value != static_cast<std::int32_t>(call_steps)) {
        return said("inc advanced its counter to %ld, not 10000", counter.value);
    }
    DerivedCounter derived;
    call_virtual(&derived, call_steps);
    if (derived.derived_value != static_cast<std::int32_t>(call_steps) || derived.value != 0) {
        return said("vinc advanced its counter to %ld (and the base's to %ld), not 10000",
                    derived.derived_value, derived.value);
    }
    if (const char* copied = check_copy(buffers)) {
        return copied;
    }
    fill_zero(buffers->work, array_elements);
    if (const Element found = find_min(buffers->work, array_elements); found != 0) {
        return said("cmin(0) found %ld, not 0", found);
    }
    fill_descending(buffers->work, array_elements);
    if (const Element found = find_min(buffers->work, array_elements); found != 1) {
        return said("cmin(R) found %ld, not 1", found);
    }
    if (const char* sorted = check_sort(buffers, "cisort", [](Element* work) {
            insertion_sort(work, sort_elements);
        })) {
        return sorted;
    }
    if (const char* sorted =
            check_sort(buffers, "cqsort", [](Element* work) { quick_sort(work, sort_elements); })) {
        return sorted;
    }
    if (const char* sorted = check_sort(buffers, "qsort",
                                        [](Element* work) { library_sort(work, sort_elements); })) {
        return sorted;
    }
    fill_descending(buffers->master, sort_elements);
    std::memcpy(buffers->work, buffers->master, sort_elements * sizeof(Element));
    if (!tree_sort(tree_pivot, buffers->work, sort_elements)) {
        return "ctsort reported failure";
    }
    std::memset(buffers->digits, 0x5a, pi_count + 1);
    if (!pi_digits(buffers->digits, pi_count)) {
        return "cpi reported failure";
    }
    for (std::uint32_t digit = 0; digit <= pi_count; ++digit) {
        if (buffers->digits[digit] != pi_reference[digit]) {
            return said("cpi's digit %ld is wrong", digit);
        }
    }
    const double root = root_search(flops_steps);
    if (!std::isfinite(root) || std::fabs(root) > 1e-9) {
        std::snprintf(message, sizeof message, "flops ended at %g, not within 1e-9 of 0", root);
        return message;
    }
    return nullptr;
}

}  // namespace

extern "C" const CopyEntry ccbench_copy_entry = {
    runner_abi_version,
    runner_rows,
    {time_inc, time_vinc, time_copy, time_cmin_zero, time_cmin_descending, time_cisort, time_cqsort,
     time_qsort, time_ctsort, time_cpi, time_flops},
    empty_spans,
    check_rows,
};
