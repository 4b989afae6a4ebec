// What a candidate row's exact count says together with its ticks: the same work or not, and
// where a clear tick difference comes from.
#pragma once

#include <cstddef>
#include <optional>

#include "comparison.h"

// A count within this fraction of the baseline's is the same work: a couple of instructions per
// hundred cannot move the ticks beyond the 2-8% they vary by within one comparison.
constexpr double same_work = 0.02;
// The count explains a tick difference when its ratio is at least two thirds of the tick ratio's
// on a logarithmic scale (1.5x the instructions behind 1.8x the ticks), and at most one and a half
// times it; below, the rest of the difference is time per instruction (latency).
constexpr double explained_share = 2.0 / 3.0;

enum class CountMeaning {
    // No clear tick difference, and
    same_code_no_tick_difference,   // the same code and count
    same_count_no_tick_difference,  // the same count, other code
    same_work_no_tick_difference,   // a count within same_work
    work_difference_unseen,         // a count that differs more: the difference does not show
    // A clear tick difference, and
    not_the_compiler,            // the same code and count: not the compiler's difference
    same_count_tick_difference,  // the same count: it lies in how the work runs, or noise
    same_work_tick_difference,   // a count within same_work: the same
    latency_against_work,        // the count differs the other way: latency, not work
    mostly_latency,              // the count explains less than explained_share of it
    mostly_instructions,         // the count explains it
    ticks_less_than_work,        // the count differs more: the work overlaps with the rest
};

// One row of one candidate.
struct CountWithTicks {
    // The candidate's median ticks over the baseline's: net of the counter reading where both
    // net figures are clearly above zero, since the reading is no instruction of the kernel's.
    double tick_ratio = 1;
    bool net = false;  // tick_ratio is the net ratio
    Verdict verdict = Verdict::no_clear_difference;
    double count_ratio = 1;   // the candidate's instructions per call over the baseline's
    bool same_count = false;  // exactly the same instructions per call
    bool same_code = false;   // the same code, byte for byte apart from addresses
    CountMeaning meaning = CountMeaning::same_code_no_tick_difference;  // count_meaning's
};

// What the figures of `counted` say together (its `meaning` aside).
CountMeaning count_meaning(const CountWithTicks& counted);

// What a candidate's row's count says with its ticks, with its meaning, where it has a count ratio
// and a tick ratio.
std::optional<CountWithTicks> count_with_ticks(const Comparison& comparison,
                                               const Executable& candidate, std::size_t label);
