// The summary of each row over all the builds: which is fastest, and whether it is clearly
// faster than the baseline.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "comparison.h"

struct LabelSummary {
    // The build with the smallest median (the first of equals): an index into
    // Comparison::executables, 0 when no candidate is below the baseline.
    std::size_t fastest = 0;
    // A candidate's median over the baseline's, and its verdict against the baseline; for the
    // baseline itself no ratio and no clear difference.
    std::optional<double> ratio;
    Verdict verdict = Verdict::no_clear_difference;
};

std::array<LabelSummary, label_count> label_summaries(const Comparison& comparison);
