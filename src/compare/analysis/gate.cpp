#include "gate.h"

GateResult apply_gate(const Comparison& comparison, double largest_ratio) {
    GateResult gate;
    for (std::size_t label = 0; label < label_count; ++label) {
        for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
            const Executable& candidate = comparison.executables[index];
            if (!candidate.against_baseline) {
                continue;
            }
            const RowComparison& row = candidate.against_baseline->rows[label];
            const std::optional<double> ratio = verdict_ratio(row);
            if (row.verdict != Verdict::slower || !ratio || !(*ratio > largest_ratio)) {
                continue;
            }
            const GateRow found{index, label, *ratio};
            const bool same_code = candidate.code && candidate.code->same_labels[label];
            (same_code ? gate.excused : gate.failing).push_back(found);
        }
    }
    return gate;
}
