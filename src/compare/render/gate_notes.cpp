#include "gate_notes.h"

#include "text_layout.h"

std::vector<std::string> gate_notes(const GateResult& gate, double largest_ratio,
                                    const Comparison& comparison) {
    // One note per candidate, its excused rows in label order.
    std::vector<std::string> notes;
    for (std::size_t candidate = 1; candidate < comparison.executables.size(); ++candidate) {
        std::vector<std::string> rows;
        for (const GateRow& row : gate.excused) {
            if (row.candidate == candidate) {
                rows.push_back(std::string(report_labels[row.label]) + " (ratio " +
                               format_ratio(row.ratio) + ")");
            }
        }
        if (rows.empty()) {
            continue;
        }
        const bool one = rows.size() == 1;
        notes.push_back("--fail-if-slower " + format_ratio(largest_ratio) + ": " +
                        comparison.executables[candidate].name + " is clearly slower in " + joined(rows, ", ") +
                        ", but its code for " + (one ? "that row" : "those rows") +
                        " is the baseline's byte for byte apart from addresses: the difference "
                        "comes from where the code lies or from the machine, not from what the "
                        "compiler made, so " + (one ? "it does" : "they do") +
                        " not fail the gate");
    }
    return notes;
}
