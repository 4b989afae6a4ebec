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

// The outcome first, so that a page or a pull request comment says what the job's status says.
std::string outcome_note(const GateResult& gate, const std::string& gate_name,
                         const Comparison& comparison) {
    const std::string against =
        " clearly slower than the baseline (" + comparison.baseline().name + ") by more than that";
    if (gate.failing.empty()) {
        return gate_name + ": passed, no row is" + against;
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
    return gate_name + ": failed, " + std::to_string(gate.failing.size()) +
           (one ? " row is" : " rows are") + against + ": " + joined(candidates, "; ");
}

}  // namespace

std::vector<std::string> gate_notes(const GateResult& gate, double largest_ratio,
                                    const Comparison& comparison) {
    const std::string gate_name = "--fail-if-slower " + format_ratio(largest_ratio);
    std::vector<std::string> notes = {outcome_note(gate, gate_name, comparison)};
    // Then one note per candidate with excused rows, its rows in label order.
    for (std::size_t candidate = 1; candidate < comparison.executables.size(); ++candidate) {
        const std::vector<std::string> rows = candidate_rows(gate.excused, candidate);
        if (rows.empty()) {
            continue;
        }
        const bool one = rows.size() == 1;
        notes.push_back(gate_name + ": " + comparison.executables[candidate].name +
                        " is clearly slower in " + joined(rows, ", ") + ", but its code for " +
                        (one ? "that row" : "those rows") +
                        " is the baseline's byte for byte apart from addresses: the difference "
                        "comes from where the code lies or from the machine, not from what the "
                        "compiler made, so " + (one ? "it does" : "they do") +
                        " not fail the gate");
    }
    return notes;
}
