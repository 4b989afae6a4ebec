#include "verdict_legend.h"

#include <cstdio>

#include "paired_verdict.h"
#include "text_layout.h"

namespace {

std::string percent(double fraction) {
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", fraction * 100);
    return text;
}

}  // namespace

std::string verdict_test_title(const CandidateComparison& candidate) {
    const bool paired = candidate.rows[0].verdict_test == VerdictTest::signed_rank;
    return std::string(paired ? "paired" : "unpaired") + ", " +
           verdict_test_text(candidate.rows[0].verdict_test) + " test";
}

std::string verdict_legend(const Comparison& comparison) {
    bool paired = false;
    bool unpaired = false;
    double floor = 0;
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline) {
            continue;
        }
        floor = executable.against_baseline->floor;
        for (const RowComparison& row : executable.against_baseline->rows) {
            (row.verdict_test == VerdictTest::signed_rank ? paired : unpaired) = true;
        }
    }
    const unsigned looks = comparison.session.looks;
    const std::string rows = std::to_string(label_count);
    std::string text =
        "ratio: the candidate's median over the baseline's (below 1: the candidate takes fewer "
        "ticks).";
    if (paired) {
        text += " per round: each round runs both builds side by side; the Hodges-Lehmann "
                "estimate of the rounds' ratios with the interval of the signed-rank test, " +
                format_percent(paired_confidence(looks)) + " for each row so that all " + rows +
                " hold together with " + format_percent(1 - family_error) +
                ". signed-rank: two-sided Wilcoxon signed-rank test of the rounds' log ratios.";
    }
    if (unpaired) {
        text += " rank-sum: two-sided Mann-Whitney U test of the runs, where the runs are not "
                "paired by rounds (a saved baseline).";
    }
    text += " p (Holm): adjusted by Holm's method over the " + rows + " rows";
    if (looks > 1) {
        text += " and multiplied by the " + std::to_string(looks) +
                " looks the stopping rule may take";
    }
    text += ". verdict: faster or slower when p is below " + format_level(family_error) +
            " and the estimate (per round where there is one, else the ratio) differs from 1 by "
            "more than the " +
            percent(floor) +
            " floor, which keeps the chance of any false verdict in a table at " +
            format_percent(family_error) +
            "; no clear difference otherwise, and the interval then bounds the difference that "
            "could have been missed.";
    return text;
}
