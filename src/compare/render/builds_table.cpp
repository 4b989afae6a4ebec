#include "builds_table.h"

#include <algorithm>

#include "label_summary.h"

namespace {

// Whether some executable's code was read: then the letters say which code is the same.
bool code_was_read(const Comparison& comparison) {
    return std::any_of(comparison.executables.begin(), comparison.executables.end(),
                       [](const Executable& executable) {
                           return executable.code && executable.code->read();
                       });
}

}  // namespace

std::vector<std::string> identity_letters(const Comparison& comparison, std::size_t label) {
    std::vector<std::string> letters;
    std::vector<std::size_t> groups;  // the first executable of each letter, in letter order
    for (const Executable& executable : comparison.executables) {
        if (!executable.code || !executable.code->read()) {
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

BuildsCells builds_cells(const Comparison& comparison) {
    BuildsCells cells;
    const bool code = code_was_read(comparison);
    std::vector<std::string> heading = {"label", "fastest", "ratio", "verdict"};
    cells.aligns = {Align::left, Align::left, Align::right, Align::left};
    if (code) {
        cells.first_code_column = heading.size();
        for (const Executable& executable : comparison.executables) {
            heading.push_back(executable.name);
        }
        cells.aligns.resize(heading.size(), Align::left);
    }
    cells.rows.push_back(heading);
    const auto summaries = label_summaries(comparison);
    for (std::size_t label = 0; label < label_count; ++label) {
        const LabelSummary& summary = summaries[label];
        std::vector<std::string> row = {report_labels[label],
                                        comparison.executables[summary.fastest].name};
        if (summary.fastest == 0) {
            row.insert(row.end(), {"-", "the baseline"});
        } else {
            row.push_back(summary.ratio ? format_ratio(*summary.ratio) : "-");
            row.push_back(verdict_text(summary.verdict));
        }
        if (code) {
            const std::vector<std::string> letters = identity_letters(comparison, label);
            row.insert(row.end(), letters.begin(), letters.end());
        }
        cells.rows.push_back(row);
    }
    return cells;
}

std::string builds_legend(bool shows_code) {
    std::string legend =
        "fastest: the build with the smallest median in the row, with its ratio and verdict "
        "against the baseline (with no clear difference it may be no faster at all).";
    if (shows_code) {
        legend +=
            " same code: a letter per distinct machine code of the row, the baseline's a; builds "
            "with the same letter hold the same code byte for byte apart from addresses, so "
            "their figures differ only by noise or by where the code lies.";
    }
    return legend;
}

std::string render_builds_table(const Comparison& comparison) {
    const BuildsCells cells = builds_cells(comparison);
    std::vector<std::pair<std::size_t, std::string>> titles;
    if (cells.first_code_column > 0) {
        titles.push_back({cells.first_code_column, "same code"});
    }
    return "builds: the fastest of each row, and which made the same code\n" +
           lay_out(cells.rows, cells.aligns, titles) +
           wrap(builds_legend(cells.first_code_column > 0), text_width, "", "");
}
