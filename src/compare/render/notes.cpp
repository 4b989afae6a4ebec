#include "notes.h"

#include <cstdio>
#include <set>
#include <utility>

#include "gate_notes.h"
#include "row_notes.h"
#include "text_layout.h"

namespace {

std::string probability(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

std::string reading_cost_note(const Comparison& comparison) {
    const Estimate& cost = comparison.reading_cost;
    std::string note = "one counter reading costs about " + format_ticks(cost.value) +
                       " ticks (interval " + format_ticks(cost.low) + " to " +
                       format_ticks(cost.high) + ", from " +
                       std::to_string(comparison.session.reading_cost.batches.size()) +
                       " batches of " +
                       std::to_string(comparison.session.reading_cost.pairs_per_batch) +
                       " readings); every figure includes it once";
    std::string dominated;
    for (std::size_t label = 0; label < label_count; ++label) {
        if (cost.value > comparison.baseline().figures[label].median / 2) {
            dominated += std::string(dominated.empty() ? "" : ", ") + report_labels[label];
        }
    }
    if (!dominated.empty()) {
        note += ", and it is more than half the baseline's figure in " + dominated +
                ": there the ratios say more about the reading than about the kernel (see the net "
                "figures)";
    }
    return note;
}

// One note for each executable whose code could not be read.
void add_code_notes(const std::vector<Executable>& executables, std::vector<std::string>& notes) {
    for (const Executable& executable : executables) {
        if (executable.code && !executable.code->read()) {
            notes.push_back("no code sizes for " + executable.name + ": " +
                            executable.code->problem);
        }
    }
}

// One note for each layout variant found and not run.
void add_layout_notes(const std::vector<Executable>& executables, std::vector<std::string>& notes) {
    for (const Executable& executable : executables) {
        for (const LeftOutLayout& left : executable.program.left_out_layouts) {
            notes.push_back(left.all ? "the layout variants of " + left.path +
                                           " are not used: " + left.reason
                                     : left.path + " is left out of the layouts: " + left.reason +
                                           "; a variant of an older build? rebuild it");
        }
    }
}

}  // namespace

std::vector<std::string> comparison_notes(const Comparison& comparison) {
    std::vector<std::string> notes;
    const Environment& environment = comparison.session.environment;
    if (environment.virtual_machine) {
        notes.push_back(
            "a virtual machine" +
            (environment.hypervisor.empty() ? std::string()
                                            : " (hypervisor \"" + environment.hypervisor + "\")") +
            ": a trapped CPUID makes each counter reading slow and uneven, and other guests share "
            "the processor");
    }
    for (const std::string& governor : environment.governors) {
        if (governor != "performance") {
            notes.push_back("frequency governor \"" + governor +
                            "\", not \"performance\": the cores' clock can change during a run "
                            "while the counter's rate stays fixed");
        }
    }
    if (!comparison.session.reading_cost.batches.empty()) {
        notes.push_back(reading_cost_note(comparison));
    }
    std::set<std::pair<std::size_t, std::size_t>> too_few;
    for (const Executable& candidate : comparison.executables) {
        const std::size_t n = comparison.baseline().program.runs.size();
        const std::size_t m = candidate.program.runs.size();
        if (candidate.against_baseline && !candidate.against_baseline->can_reach_level &&
            too_few.insert({n, m}).second) {
            notes.push_back(
                "too few runs for the test: with " + std::to_string(n) +
                (n == m ? "" : " and " + std::to_string(m)) +
                " runs the smallest p-value it can give, " + probability(smallest_p_value(n, m)) +
                ", is not below " + probability(family_error) + "/" + std::to_string(label_count) +
                " = " + probability(family_error / label_count) +
                ", so no row can show a clear difference; use --runs " +
                std::to_string(runs_needed()) + " or more");
        }
    }
    for (const Executable& executable : comparison.executables) {
        const Program& program = executable.program;
        if (program.loaded_from.empty()) {
            continue;
        }
        std::string note = program.path + " was loaded from " + program.loaded_from +
                           " (measured " + program.measured_at;
        if (program.processor != environment.processor) {
            note += " on another processor, " + program.processor;
        }
        note += "): its runs did not alternate with the others, so the machine's drift is not "
                "shared and no per-round ratio is given";
        notes.push_back(note);
    }
    add_code_notes(comparison.executables, notes);
    add_layout_notes(comparison.executables, notes);
    const std::vector<std::string> rows = row_notes(comparison);
    notes.insert(notes.end(), rows.begin(), rows.end());
    if (comparison.fail_if_slower) {
        const std::vector<std::string> gate = gate_notes(
            apply_gate(comparison, *comparison.fail_if_slower), *comparison.fail_if_slower,
            comparison);
        notes.insert(notes.end(), gate.begin(), gate.end());
    }
    return notes;
}
