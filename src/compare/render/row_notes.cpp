#include "row_notes.h"

#include <algorithm>

#include "line_hints.h"
#include "text_layout.h"

namespace {

std::string times(double value) { return format_ratio(value) + "x"; }

std::string larger_note(const std::string& label, const std::string& name, const RowPlacement& row,
                        bool in_runner) {
    return label + ": " + name + "'s figure moves " + times(row.spread) +
           " between placements (its " + (in_runner ? "copies" : "layouts") + " differ, p " +
           format_p(row.p_value) + "), more than the difference between the builds (" +
           times(row.difference) + "); the verdict is about placement, not code";
}

// The notes of one candidate's rows about placement: only where a build's layouts clearly differ,
// as the legend says; elsewhere their spread is run-to-run noise, not placement.
void placement_notes(const Comparison& comparison, const Executable& candidate,
                     std::vector<std::string>& notes) {
    std::string holding;
    double widest = 1;
    for (std::size_t label = 0; label < label_count; ++label) {
        const RowComparison& compared = candidate.against_baseline->rows[label];
        const RowPlacement& row = compared.placement;
        if (row.effect == PlacementEffect::larger) {
            const std::string& name = row.widest == 0 ? comparison.baseline().name : candidate.name;
            notes.push_back(larger_note(report_labels[label], name, row,
                                        comparison.session.runner.has_value()));
        } else if (compared.holds_over_clear_placements) {
            holding += std::string(holding.empty() ? "" : ", ") + report_labels[label];
            widest = std::max(widest, row.spread);
        }
    }
    if (!holding.empty()) {
        const bool many = comparison.executables.size() > 2;
        notes.push_back((many ? candidate.name + " against " + comparison.baseline().name + ": "
                              : std::string()) +
                        "the difference holds in every placement in " + holding + ": each " +
                        (comparison.session.runner ? "copy" : "layout") +
                        " of the faster build is faster than each of the other's (placement "
                        "moves these figures by up to " +
                        times(widest) + ")");
    }
}

// The row's instructions over the counting run, where the executable's loops were counted too.
std::uint64_t counted_instructions(const Executable& executable, std::size_t label) {
    const InstructionCounts& counts = executable.findings.counts;
    return counts.counted && counts.profile ? counts.labels[label].instructions : 0;
}

}  // namespace

std::vector<std::string> row_notes(const Comparison& comparison) {
    std::vector<std::string> notes;
    const Executable& baseline = comparison.baseline();
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline) {
            continue;
        }
        placement_notes(comparison, candidate, notes);
        // In the kernel runner every copy lies elsewhere than as linked, and the placements
        // themselves say how far that moves a row.
        if (comparison.session.runner || !code_read(baseline.code) || !code_read(candidate.code)) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            const std::string hint =
                line_hint_text(baseline.code->labels[label].short_loops,
                               candidate.code->labels[label].short_loops, baseline.name,
                               candidate.name, counted_instructions(baseline, label),
                               counted_instructions(candidate, label));
            if (!hint.empty()) {
                notes.push_back(std::string(report_labels[label]) + ": " + hint +
                                " (as linked); where the code lies can make a difference of its "
                                "own");
            }
        }
    }
    return notes;
}
