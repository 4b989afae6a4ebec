#include "gate_report.h"

#include "gate_notes.h"
#include "text_layout.h"

std::string gate_report_text(const GateResult& gate, const Comparison& comparison) {
    const std::string start = "ccbench-compare: " + gate_name(gate) + ": ";
    switch (gate.outcome) {
        case GateOutcome::passed: return "";
        case GateOutcome::undecided:
            return start + "undecided, not passed: " + unjudged_text(gate, comparison) + "\n";
        case GateOutcome::failed: break;
    }
    std::string text = start + std::to_string(gate.failing.size()) +
                       (gate.failing.size() == 1 ? " row is" : " rows are") +
                       " clearly slower than the baseline (" + comparison.baseline().name +
                       ") by more than that:\n";
    for (const GateRow& row : gate.failing) {
        text += "  " + std::string(report_labels[row.label]) + "  " +
                comparison.executables[row.candidate].name + "  ratio " + format_ratio(row.ratio) +
                "\n";
    }
    return text;
}
