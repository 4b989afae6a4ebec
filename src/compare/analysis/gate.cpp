#include "gate.h"

#include "comparison.h"

namespace {

// Whether a candidate's code is the baseline's in every row: then no row of it can fail.
bool same_code_throughout(const Executable& candidate) {
    if (!candidate.code) {
        return false;
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        if (!candidate.code->same_labels[label]) {
            return false;
        }
    }
    return true;
}

}  // namespace

GateResult apply_gate(const Comparison& comparison, double largest_ratio) {
    GateResult gate;
    gate.largest_ratio = largest_ratio;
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
    for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
        const Executable& candidate = comparison.executables[index];
        if (candidate.against_baseline && !candidate.against_baseline->can_reach_level &&
            !same_code_throughout(candidate)) {
            gate.unjudged.push_back(index);
        }
    }
    gate.outcome = !gate.failing.empty()   ? GateOutcome::failed
                   : gate.unjudged.empty() ? GateOutcome::passed
                                           : GateOutcome::undecided;
    return gate;
}
