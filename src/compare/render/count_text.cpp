#include "count_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text_layout.h"

namespace {

std::string per_call(std::uint64_t total, std::uint64_t calls) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(total) / static_cast<double>(calls));
    return text;
}

bool any_simulated(const Comparison& comparison) {
    return std::any_of(comparison.programs.begin(), comparison.programs.end(),
                       [](const Program& program) {
                           return program.counts.counted && program.counts.simulated;
                       });
}

std::string simulated_table(const Comparison& comparison, const std::vector<std::string>& names) {
    std::vector<Align> aligns = {Align::left};
    std::vector<std::pair<std::size_t, std::string>> titles;
    std::vector<std::vector<std::string>> rows = {{"label"}};
    for (std::size_t index = 0; index < comparison.programs.size(); ++index) {
        titles.push_back({aligns.size(), names[index]});
        rows[0].insert(rows[0].end(), {"branch", "L1", "LL"});
        aligns.insert(aligns.end(), {Align::right, Align::right, Align::right});
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        std::vector<std::string> row = {report_labels[label]};
        for (const Program& program : comparison.programs) {
            const LabelCount& count = program.counts.labels[label];
            const bool shown = program.counts.counted && program.counts.simulated;
            row.push_back(shown ? per_call(count.branch_misses, count.calls) : "-");
            row.push_back(shown ? per_call(count.l1_misses, count.calls) : "-");
            row.push_back(shown ? per_call(count.ll_misses, count.calls) : "-");
        }
        rows.push_back(row);
    }
    return lay_out(rows, aligns, titles);
}

}  // namespace

bool shows_counts(const Comparison& comparison) {
    return std::any_of(comparison.programs.begin(), comparison.programs.end(),
                       [](const Program& program) { return program.counts.counted; });
}

std::string count_cell(const Program& program, std::size_t label) {
    if (!program.counts.counted) {
        return "-";
    }
    return format_ticks(instructions_per_call(program.counts.labels[label]));
}

std::string count_ratio_cell(const RowComparison& row) {
    return row.count_ratio ? format_ratio(*row.count_ratio) : "-";
}

std::string render_counts(const Comparison& comparison, const std::vector<std::string>& names) {
    if (!shows_counts(comparison)) {
        return "";
    }
    std::string text = wrap(
        "instrs: instructions per call of the row's kernel, everything it calls included and "
        "nothing of the measurement around it, counted exactly by valgrind's callgrind (the same "
        "in every run of the same executable); count: the candidate's over the baseline's, beside "
        "the tick ratio.",
        text_width, "", "");
    std::string readings;
    for (const CandidateComparison& candidate : comparison.candidates) {
        for (std::size_t label = 0; label < label_count; ++label) {
            const std::string& note = candidate.rows[label].count_note;
            if (!note.empty()) {
                const std::string name =
                    (comparison.candidates.size() > 1 ? names[candidate.candidate] + " " : "") +
                    report_labels[label];
                readings += wrap(name + ": " + note, text_width, "  - ", "    ");
            }
        }
    }
    if (!readings.empty()) {
        text += "\ncounts with ticks:\n" + readings;
    }
    if (any_simulated(comparison)) {
        text += "\n" + wrap("simulated by callgrind, per call: mispredicted branches, first-level "
                            "(L1) and last-level (LL) cache misses of a model processor, not of "
                            "this one",
                            text_width, "", "") +
                simulated_table(comparison, names);
    }
    return text;
}
