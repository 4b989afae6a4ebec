#include "gate_report.h"

#include "text_layout.h"

std::string gate_failure_text(const GateResult& gate, double largest_ratio,
                              const Comparison& comparison) {
    if (gate.failing.empty()) {
        return "";
    }
    std::string text = "ccbench-compare: --fail-if-slower " + format_ratio(largest_ratio) + ": " +
                       std::to_string(gate.failing.size()) +
                       (gate.failing.size() == 1 ? " row is" : " rows are") +
                       " clearly slower than the baseline (" + comparison.baseline().name +
                       ") by more than that:\n";
    for (const GateRow& row : gate.failing) {
        text += "  " + std::string(report_labels[row.label]) + "  " + comparison.executables[row.candidate].name +
                "  ratio " + format_ratio(row.ratio) + "\n";
    }
    return text;
}
