/*
 * Turns a comparison's placement results and short loops into sentences. For each candidate,
 * row_notes first has placement_notes append its notes and then adds the line hints, if the code
 * of both builds is there. Index 0 is the build the candidates are set against, and one index
 * selects both a program's name and its code.
 */
#include "row_notes.h"

#include <algorithm>

#include "line_hints.h"
#include "text_layout.h"

namespace {

std::string times(double value) { return format_ratio(value) + "x"; }

std::string larger_note(const std::string& label, const std::string& name, const RowPlacement& row) {
    return label + ": " + name + "'s figure moves " + times(row.spread) +
           " between placements (its layouts differ, p " + format_p(row.p_value) +
           "), more than the difference between the builds (" + times(row.difference) +
           "); the verdict is about placement, not code";
}

// The notes of one candidate's rows about placement.
void placement_notes(const Comparison& comparison, const CandidateComparison& candidate,
                     const std::vector<std::string>& names, std::vector<std::string>& notes) {
    // Labels whose difference holds are gathered here to share one note after the loop, while a
    // larger effect gets its own note at once.
    std::string holding;
    double widest = 1;
    for (std::size_t label = 0; label < label_count; ++label) {
        const RowPlacement& row = candidate.rows[label].placement;
        if (row.effect == PlacementEffect::larger) {
            // A widest of 0 puts the name of the first build in the note; any other value puts the
            // candidate's.
            const std::size_t program = row.widest == 0 ? 0 : candidate.candidate;
            notes.push_back(larger_note(report_labels[label], names[program], row));
        } else if (row.effect == PlacementEffect::holds) {
            holding += std::string(holding.empty() ? "" : ", ") + report_labels[label];
            // The shared note gives one figure for all its labels, the largest spread: 1.02 and
            // 1.05 give 1.05.
            widest = std::max(widest, row.spread);
        }
    }
    if (!holding.empty()) {
        const bool many = comparison.candidates.size() > 1;
        notes.push_back(
            (many ? names[candidate.candidate] + " against " + names[0] + ": " : std::string()) +
            "the difference holds in every placement in " + holding +
            ": each layout of the faster build is faster than each of the other's (placement "
            "moves these figures by up to " + times(widest) + ")");
    }
}

}  // namespace

std::vector<std::string> row_notes(const Comparison& comparison) {
    std::vector<std::string> notes;
    const std::vector<std::string> names = display_names(comparison.programs);
    const std::vector<ExecutableCode>& code = comparison.code.executables;
    for (const CandidateComparison& candidate : comparison.candidates) {
        placement_notes(comparison, candidate, names, notes);
        const std::size_t index = candidate.candidate;
        // The size test comes first, since the later ones index into code; it also covers an empty
        // list. Skipping here drops only the hints: the placement notes are already added.
        if (code.size() <= index || !code[0].problem.empty() || !code[index].problem.empty()) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            const std::string hint =
                line_hint_text(code[0].labels[label].short_loops, code[index].labels[label].short_loops,
                               names[0], names[index]);
            if (!hint.empty()) {
                notes.push_back(std::string(report_labels[label]) + ": " + hint +
                                " (as linked); where the code lies can make a difference of its "
                                "own");
            }
        }
    }
    return notes;
}
