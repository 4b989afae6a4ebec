#include "label_summary.h"

std::array<LabelSummary, label_count> label_summaries(const Comparison& comparison) {
    std::array<LabelSummary, label_count> summaries{};
    for (std::size_t label = 0; label < label_count; ++label) {
        LabelSummary& summary = summaries[label];
        double least = comparison.figures[0][label].median;
        for (const CandidateComparison& candidate : comparison.candidates) {
            const double median = comparison.figures[candidate.candidate][label].median;
            if (median < least) {
                least = median;
                summary.fastest = candidate.candidate;
                summary.ratio = candidate.rows[label].ratio;
                summary.verdict = candidate.rows[label].verdict;
            }
        }
    }
    return summaries;
}
