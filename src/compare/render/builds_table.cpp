#include "builds_table.h"

#include <algorithm>

#include "header.h"
#include "label_summary.h"
#include "tables.h"
#include "text_layout.h"

namespace {

std::string legend(bool code) {
    std::string text =
        "fastest: the build with the smallest median in the row, with its ratio and verdict "
        "against the baseline (with no clear difference it may be no faster at all).";
    if (code) {
        text +=
            " same code: a letter per distinct machine code of the row, the baseline's a; "
            "builds with the same letter hold the same code byte for byte apart from "
            "addresses, so their figures differ only by noise or by where the code lies; - "
            "where the code could not be read.";
    }
    return text;
}

}  // namespace

std::vector<std::string> identity_letters(const Comparison& comparison, std::size_t label) {
    std::vector<std::string> letters;
    std::vector<std::size_t> groups;  // the first executable of each letter, in letter order
    for (const Executable& executable : comparison.executables) {
        if (!code_read(executable.code)) {
            letters.push_back("-");
            continue;
        }
        const std::size_t group = executable.code->label_identity[label];
        auto found = std::find(groups.begin(), groups.end(), group);
        if (found == groups.end()) {
            groups.push_back(group);
            found = groups.end() - 1;
        }
        const auto index = static_cast<std::size_t>(found - groups.begin());
        letters.push_back(index < 26 ? std::string(1, static_cast<char>('a' + index))
                                     : std::to_string(index + 1));
    }
    return letters;
}

Table builds_table(const Comparison& comparison) {
    Table table;
    table.name = "builds";
    table.heading = "Builds";
    table.before = {"builds: the fastest of each row, and which made the same code"};
    table.groups = {{"",
                     {{"label", Align::left},
                      {"fastest", Align::left},
                      {"ratio", Align::right},
                      {"verdict", Align::left}}}};
    const bool code = shows_code(comparison.executables);
    if (code) {
        ColumnGroup same{"same code", {}};
        for (const Executable& executable : comparison.executables) {
            same.columns.push_back({executable.name, Align::left});
        }
        table.groups.push_back(same);
    }
    const auto summaries = label_summaries(comparison);
    for (std::size_t label = 0; label < label_count; ++label) {
        const LabelSummary& summary = summaries[label];
        Row row;
        row.cells = {{report_labels[label], ""},
                     {comparison.executables[summary.fastest].name, ""}};
        // Index 0 is the baseline, which has no ratio or verdict against itself. Both branches add
        // exactly two cells, so the letters that follow land under their own columns.
        if (summary.fastest == 0) {
            row.cells.insert(row.cells.end(), {{"-", ""}, {"the baseline", ""}});
        } else {
            row.cells.push_back({summary.ratio ? format_ratio(*summary.ratio) : "-", ""});
            row.cells.push_back(verdict_cell(summary.verdict));
        }
        if (code) {
            for (const std::string& letter : identity_letters(comparison, label)) {
                row.cells.push_back({letter, "code"});
            }
        }
        table.rows.push_back(row);
    }
    table.after = {legend(code)};
    return table;
}
