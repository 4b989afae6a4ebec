#include "count_text.h"

#include <algorithm>
#include <cstdio>

#include "text_layout.h"

namespace {

std::string per_call(std::uint64_t total, std::uint64_t calls) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(total) / static_cast<double>(calls));
    return text;
}

bool simulated(const Executable& executable) {
    return executable.program.counts.counted && executable.program.counts.simulated;
}

std::string simulated_table(const Comparison& comparison) {
    std::vector<Align> aligns = {Align::left};
    std::vector<std::pair<std::size_t, std::string>> titles;
    std::vector<std::vector<std::string>> rows = {{"label"}};
    for (const Executable& executable : comparison.executables) {
        titles.push_back({aligns.size(), executable.name});
        rows[0].insert(rows[0].end(), {"branch", "L1", "LL"});
        aligns.insert(aligns.end(), {Align::right, Align::right, Align::right});
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        std::vector<std::string> row = {report_labels[label]};
        for (const Executable& executable : comparison.executables) {
            const LabelCount& count = executable.program.counts.labels[label];
            const bool shown = simulated(executable);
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
    return std::any_of(comparison.executables.begin(), comparison.executables.end(),
                       [](const Executable& executable) { return executable.program.counts.counted; });
}

std::string count_cell(const Executable& executable, std::size_t label) {
    const InstructionCounts& counts = executable.program.counts;
    return counts.counted ? format_ticks(instructions_per_call(counts.labels[label])) : "-";
}

std::string count_ratio_cell(const RowComparison& row) {
    return row.count_ratio ? format_ratio(*row.count_ratio) : "-";
}

std::vector<std::string> count_readings(const Comparison& comparison) {
    const bool several = comparison.executables.size() > 2;
    std::vector<std::string> readings;
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            const std::string& note = executable.against_baseline->rows[label].count_note;
            if (!note.empty()) {
                readings.push_back((several ? executable.name + " " : std::string()) +
                                   report_labels[label] + ": " + note);
            }
        }
    }
    return readings;
}

std::string render_counts(const Comparison& comparison) {
    if (!shows_counts(comparison)) {
        return "";
    }
    std::string text = wrap(
        "instrs: instructions per call of the row's kernel, everything it calls included and "
        "nothing of the measurement around it, counted exactly by valgrind's callgrind (the same "
        "in every run of the same executable); count: the candidate's over the baseline's, beside "
        "the tick ratio.",
        text_width, "", "");
    const std::vector<std::string> readings = count_readings(comparison);
    if (!readings.empty()) {
        text += "\ncounts with ticks:\n";
        for (const std::string& reading : readings) {
            text += wrap(reading, text_width, "  - ", "    ");
        }
    }
    if (std::any_of(comparison.executables.begin(), comparison.executables.end(), simulated)) {
        text += "\n" + wrap("simulated by callgrind, per call: mispredicted branches, first-level "
                            "(L1) and last-level (LL) cache misses of a model processor, not of "
                            "this one",
                            text_width, "", "") +
                simulated_table(comparison);
    }
    return text;
}
