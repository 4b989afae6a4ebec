#include "gate_notes.h"

#include "text_layout.h"

namespace {

// The rows of one candidate among `rows`, in label order, each with its ratio.
std::vector<std::string> candidate_rows(const std::vector<GateRow>& rows, std::size_t candidate) {
    std::vector<std::string> listed;
    for (const GateRow& row : rows) {
        if (row.candidate == candidate) {
            listed.push_back(std::string(report_labels[row.label]) + " (ratio " +
                             format_ratio(row.ratio) + ")");
        }
    }
    return listed;
}

}  // namespace

std::string gate_outcome_text(const GateResult& gate, const Comparison& comparison) {
    const std::string against =
        " clearly slower than the baseline (" + comparison.baseline().name + ") by more than that";
    switch (gate.outcome) {
        case GateOutcome::passed: return gate_name(gate) + ": passed, no row is" + against;
        case GateOutcome::undecided:
            // A candidate measured in another state may well have rows clearly slower: the gate
            // does not judge them, so it cannot say there are none.
            if (!gate.across_states.empty()) {
                return gate_name(gate) +
                       ": undecided, not passed: " + unjudged_text(gate, comparison);
            }
            return gate_name(gate) + ": undecided, not passed: no row is" + against + ", but " +
                   unjudged_text(gate, comparison);
        case GateOutcome::failed: break;
    }
    std::vector<std::string> candidates;
    for (std::size_t candidate = 1; candidate < comparison.executables.size(); ++candidate) {
        const std::vector<std::string> rows = candidate_rows(gate.failing, candidate);
        if (!rows.empty()) {
            candidates.push_back(comparison.executables[candidate].name + " in " +
                                 joined(rows, ", "));
        }
    }
    const bool one = gate.failing.size() == 1;
    return gate_name(gate) + ": failed, " + std::to_string(gate.failing.size()) +
           (one ? " row is" : " rows are") + against + ": " + joined(candidates, "; ");
}

std::string gate_name(const GateResult& gate) {
    return "--fail-if-slower " + format_ratio(gate.largest_ratio);
}

std::string unjudged_text(const GateResult& gate, const Comparison& comparison) {
    const auto names = [&](const std::vector<std::size_t>& candidates) {
        std::string text;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            text += (i == 0                       ? ""
                     : i + 1 == candidates.size() ? " or "
                                                  : ", ") +
                    comparison.executables[candidates[i]].name;
        }
        return text;
    };
    std::vector<std::string> reasons;
    if (!gate.unjudged.empty()) {
        reasons.push_back("with so few runs no row of " + names(gate.unjudged) +
                          " can show a clear difference, so the gate could not have failed");
    }
    if (!gate.across_states.empty()) {
        reasons.push_back(names(gate.across_states) +
                          " ran apart from the baseline with the machine in another state (the "
                          "counter reading cost differs as two states of the processor do), so "
                          "its differences cannot be told from the machine's and the gate does "
                          "not judge it");
    }
    return joined(reasons, "; and ");
}

std::vector<std::string> gate_notes(const GateResult& gate, const Comparison& comparison) {
    std::vector<std::string> notes = {gate_outcome_text(gate, comparison)};
    for (std::size_t candidate = 1; candidate < comparison.executables.size(); ++candidate) {
        const std::vector<std::string> rows = candidate_rows(gate.excused, candidate);
        if (rows.empty()) {
            continue;
        }
        const bool one = rows.size() == 1;
        notes.push_back(gate_name(gate) + ": " + comparison.executables[candidate].name +
                        " is clearly slower in " + joined(rows, ", ") + ", but its code for " +
                        (one ? "that row" : "those rows") +
                        " is the baseline's byte for byte apart from addresses: the difference "
                        "comes from where the code lies or from the machine, not from what the "
                        "compiler made, so " +
                        (one ? "it does" : "they do") + " not fail the gate");
    }
    return notes;
}
