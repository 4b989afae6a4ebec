/*
 * Finds the fastest build of each row by a running minimum over the medians that starts from the
 * baseline's.
 */
#include "label_summary.h"

std::array<LabelSummary, label_count> label_summaries(const Comparison& comparison) {
    std::array<LabelSummary, label_count> summaries{};
    for (std::size_t label = 0; label < label_count; ++label) {
        LabelSummary& summary = summaries[label];
        double least = comparison.baseline().figures[label].median;
        for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
            const Executable& candidate = comparison.executables[index];
            // Strictly less, so a tie keeps the earlier build: medians 10, 9, 9 give index 1. A
            // candidate without a comparison is skipped, since its ratio is read below.
            if (candidate.against_baseline && candidate.figures[label].median < least) {
                least = candidate.figures[label].median;
                summary.fastest = index;
                summary.ratio = candidate.against_baseline->rows[label].ratio;
                summary.verdict = candidate.against_baseline->rows[label].verdict;
            }
        }
    }
    return summaries;
}
