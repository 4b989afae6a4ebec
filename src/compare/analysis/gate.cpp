/*
 * Judges candidates in passes that depend on their order: the first sets aside those measured in
 * another machine state, the second sorts the remaining rows slower than the ratio into failing
 * and excused, and the third lists candidates with too few runs. The outcome is drawn from these
 * lists at the end, where one failing row outweighs every undecided candidate.
 */
#include "gate.h"

#include <algorithm>

#include "comparison.h"
#include "reading_groups.h"

namespace {

// Whether a candidate's code is the baseline's in every row: then no row of it can fail.
bool same_code_throughout(const Executable& candidate) {
    // With no code attached nothing shows the builds to be the same, so the candidate is treated
    // as having code of its own.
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

// Whether a candidate ran apart from the baseline (one of them loaded) in another state of the
// machine.
bool measured_across_states(const Executable& baseline, const Executable& candidate) {
    return candidate.against_baseline && !candidate.against_baseline->paired &&
           other_machine_state(baseline.reading_cost.value, candidate.reading_cost.value);
}

}  // namespace

GateResult apply_gate(const Comparison& comparison, double largest_ratio) {
    GateResult gate;
    gate.largest_ratio = largest_ratio;
    // Candidates start at 1, since the first executable is the baseline.
    for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
        const Executable& candidate = comparison.executables[index];
        // One whose runs are too few is undecided for that alone.
        if (measured_across_states(comparison.baseline(), candidate) &&
            candidate.against_baseline->can_reach_level && !same_code_throughout(candidate)) {
            gate.across_states.push_back(index);
        }
    }
    const auto across = [&](std::size_t index) {
        return std::find(gate.across_states.begin(), gate.across_states.end(), index) !=
               gate.across_states.end();
    };
    for (std::size_t label = 0; label < label_count; ++label) {
        for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
            const Executable& candidate = comparison.executables[index];
            if (!candidate.against_baseline || across(index)) {
                continue;
            }
            const RowComparison& row = candidate.against_baseline->rows[label];
            const std::optional<double> ratio = verdict_ratio(row);
            // The limit itself is allowed: with a largest ratio of 1.05, a slower row at 1.05 is
            // skipped and one at 1.06 is recorded. Writing the test as a negated "greater than"
            // skips a NaN ratio too.
            if (row.verdict != Verdict::slower || !ratio || !(*ratio > largest_ratio)) {
                continue;
            }
            const GateRow found{index, label, *ratio};
            // Sameness is decided per row here, so one candidate can have both excused and failing
            // rows.
            const bool same_code = candidate.code && candidate.code->same_labels[label];
            (same_code ? gate.excused : gate.failing).push_back(found);
        }
    }
    for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
        const Executable& candidate = comparison.executables[index];
        // No candidate is in both lists, because across_states takes only those that can reach the
        // level.
        if (candidate.against_baseline && !candidate.against_baseline->can_reach_level &&
            !same_code_throughout(candidate)) {
            gate.unjudged.push_back(index);
        }
    }
    // Excused rows play no part in the outcome.
    const bool judged = gate.unjudged.empty() && gate.across_states.empty();
    gate.outcome = !gate.failing.empty() ? GateOutcome::failed
                   : judged              ? GateOutcome::passed
                                         : GateOutcome::undecided;
    return gate;
}
