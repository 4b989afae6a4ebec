#include "gate.h"

namespace {

bool same_code_as_baseline(const Comparison& comparison, std::size_t candidate,
                           std::size_t label) {
    const auto& same = comparison.code.same_labels;
    return candidate < same.size() && same[candidate][label];
}

}  // namespace

GateResult apply_gate(const Comparison& comparison, double largest_ratio) {
    GateResult gate;
    for (std::size_t label = 0; label < label_count; ++label) {
        for (const CandidateComparison& candidate : comparison.candidates) {
            const RowComparison& row = candidate.rows[label];
            if (row.verdict != Verdict::slower || !row.ratio || !(*row.ratio > largest_ratio)) {
                continue;
            }
            const GateRow found{candidate.candidate, label, *row.ratio};
            if (same_code_as_baseline(comparison, candidate.candidate, label)) {
                gate.excused.push_back(found);
            } else {
                gate.failing.push_back(found);
            }
        }
    }
    return gate;
}
