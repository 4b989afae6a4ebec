#include "verdict_legend.h"

#include <cstdio>
#include <optional>

#include "paired_verdict.h"
#include "text_layout.h"
#include "verdict_words.h"

namespace {

std::string percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", fraction * 100);
    return text;
}

}  // namespace

std::string verdict_test_title(const CandidateComparison& candidate) {
    const VerdictTest test = candidate.rows[0].verdict_test;
    const bool paired = test == VerdictTest::low_third_swap || test == VerdictTest::placement_pairs;
    return std::string(paired ? "paired" : "unpaired") + ", " +
           verdict_test_text(candidate.rows[0].verdict_test) + " test";
}

namespace {

// The tests the rows' verdicts of a comparison come from, with the candidates' floor and the
// first paired confidence.
struct LegendTests {
    bool paired = false;
    bool placements = false;
    bool unpaired = false;
    bool unpaired_placements = false;
    double floor = 0;
    std::optional<double> confidence;
};

LegendTests legend_tests(const Comparison& comparison) {
    LegendTests tests;
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline) {
            continue;
        }
        tests.floor = executable.against_baseline->floor;
        if (!tests.confidence) {
            tests.confidence = paired_confidence(*executable.against_baseline);
        }
        for (const RowComparison& row : executable.against_baseline->rows) {
            (row.verdict_test == VerdictTest::low_third_swap       ? tests.paired
             : row.verdict_test == VerdictTest::placement_pairs    ? tests.placements
             : row.verdict_test == VerdictTest::placement_rank_sum ? tests.unpaired_placements
                                                                   : tests.unpaired) = true;
        }
    }
    return tests;
}

// The paired estimate and test of rounds of whole runs.
std::string rounds_text(const std::string& confidence, const std::string& rows) {
    return " In rounds: each round runs both builds, one after the other; the estimate is the "
           "ratio of the builds' low-third means (each the mean of the lowest third of its "
           "runs' log figures: noise only ever adds ticks here, so the low end of the runs is "
           "where the kernel shows), the interval the ratios the swap test does not reject, " +
           confidence + " for each row so that all " + rows + " hold together with at least " +
           format_percent(1 - family_error) +
           ". low-third swap: where the builds do not differ, either run of a round could "
           "have been either build's; p is the share of swaps of runs within rounds (every "
           "swap up to " +
           std::to_string(swap_enumeration_limit) + " rounds, else " +
           std::to_string(random_swaps) +
           " drawn at random) whose difference of low-third means is at least the measured "
           "one.";
}

// The paired estimate and test of the kernel runner's pairs of placements.
std::string placements_text(std::size_t pairs, const std::string& confidence,
                            const std::string& rows) {
    return " In the kernel runner: each copy of the baseline's kernels pairs with the "
           "candidate's copy of the same number, measured in the same slots, block for block; "
           "the estimate is the mean over the " +
           std::to_string(pairs) +
           " pairs of placements of the log ratio of their medians, each less the span's own "
           "cost (the empty spans timed beside the blocks), so that it is the kernel's own "
           "ticks, taken back to a ratio; the interval the ratios the test does not reject, " +
           confidence + " for each row so that all " + rows + " hold together with at least " +
           format_percent(1 - family_error) +
           ". placement sign-flip: where the builds do not differ, either copy of a pair could "
           "have been either build's; p is the share of sign flips of the pairs' log ratios (" +
           std::to_string(random_swaps) + " drawn at random above " +
           std::to_string(swap_enumeration_limit) +
           " pairs) whose mean is at least as far from 0 as the measured one. The unit is the "
           "placement, so a difference that placement alone makes is not taken for the "
           "compiler's.";
}

}  // namespace

std::string verdict_legend(const Comparison& comparison) {
    const LegendTests tests = legend_tests(comparison);
    const bool paired = tests.paired;
    const bool placements = tests.placements;
    const bool unpaired = tests.unpaired;
    const bool unpaired_placements = tests.unpaired_placements;
    const double floor = tests.floor;
    const Session& session = comparison.session;
    const double share = session.look_share;
    const std::string rows = std::to_string(label_count);
    const std::string confidence =
        format_confidence(tests.confidence.value_or(paired_confidence(share)));
    std::string text =
        "ratio: the candidate's ticks over the baseline's (below 1: the candidate takes fewer), "
        "the one ratio of each row, the verdict's estimate";
    text += paired || placements ? ", with its interval." : ": the ratio of their medians.";
    if (paired) {
        text += rounds_text(confidence, rows);
    }
    if (placements) {
        text += placements_text(session.runner ? session.runner->placements : 0, confidence, rows);
    }
    if (unpaired) {
        text +=
            " rank-sum: two-sided Mann-Whitney U test of the runs, where the runs are not "
            "paired by rounds (a saved baseline).";
    }
    if (unpaired_placements) {
        text +=
            " placement rank-sum: two-sided Mann-Whitney U test of the placements, each copy's "
            "median less its median empty span, where the kernel runner measured the builds in "
            "two sessions (a saved baseline): its copies pair with none of the others'. The unit "
            "is the placement, not the block: a copy's blocks share its offset, so a difference "
            "that placement alone makes is not taken for the compiler's.";
    }
    text += " p (Bonferroni): the row's p-value times the " + rows + " rows";
    if (share < 1) {
        text += " and divided by the share of the error the look the rounds ended at spends (" +
                format_level(family_error * share) + " of the " + format_level(family_error) +
                ", the rest kept for the stopping rule's other looks)";
    }
    // Only a paired ratio has an interval: a ratio of medians has none to speak of.
    const bool intervals = paired || placements;
    text +=
        ". verdict: faster or slower when p is below " + format_level(family_error) +
        (intervals ? " (so the row's interval lies clear of 1)" : "") +
        " and the ratio differs from 1 by more than the " + percent(floor) +
        " floor, which keeps the chance of any false verdict in a table at " +
        format_percent(family_error) + "; no clear difference otherwise" +
        (intervals ? ", and the interval then bounds the difference that could have been missed."
                   : ".");
    return text;
}
