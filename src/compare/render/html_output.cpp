#include "html_output.h"

#include <algorithm>

#include "chart.h"
#include "code_table.h"
#include "header.h"
#include "hot_spot_page.h"
#include "markup.h"
#include "text_layout.h"

namespace {

// Inline, so that the page is one file. No '<' or '&' in it: the page is also read as XML.
constexpr const char* style_sheet = R"css(
body { font-family: system-ui, sans-serif; color: #222; background: #fff; margin: 2em auto;
       max-width: 72em; padding: 0 1em; line-height: 1.4; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; }
h2 { font-size: 1.2em; margin-top: 1.8em; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { padding: 0.15em 0.7em; text-align: left; vertical-align: top; }
thead th { border-bottom: 1px solid #888; }
tbody tr:nth-child(even) { background: #f0f0f0; }
tr.summary td { border-top: 1px solid #888; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
th.group { text-align: center; border-bottom: 1px solid #ccc; }
table.header th { font-weight: normal; color: #555; padding-left: 0; }
table.header td { font-family: ui-monospace, monospace; overflow-wrap: anywhere; }
td.part { padding-left: 2em; }
table.hot code { white-space: nowrap; }
h3 { font-size: 1em; margin-top: 1.4em; }
td.faster { color: #005a8c; font-weight: bold; }
td.slower { color: #8a5300; font-weight: bold; }
figure { margin: 1em 0; overflow-x: auto; }
figure svg { max-width: 100%; height: auto; }
p.legend { color: #444; max-width: 60em; }
footer { margin-top: 2.5em; color: #666; font-size: 0.9em; }
)css";

std::string escaped(const std::string& text) { return xml_text(text); }

std::string cell(const std::string& text, const std::string& type = "") {
    return "<td" + (type.empty() ? "" : " class=\"" + type + "\"") + ">" + escaped(text) + "</td>";
}

std::string number_cell(const std::string& text) { return cell(text, "number"); }

std::string heading_cell(const std::string& text, const std::string& type = "",
                         std::size_t span = 1) {
    std::string attributes = " scope=\"col\"";
    if (span > 1) {
        attributes = " scope=\"colgroup\" colspan=\"" + std::to_string(span) + "\"";
    }
    if (!type.empty()) {
        attributes += " class=\"" + type + "\"";
    }
    return "<th" + attributes + ">" + escaped(text) + "</th>";
}

std::string paragraph(const std::string& text, const std::string& type = "") {
    return "<p" + (type.empty() ? "" : " class=\"" + type + "\"") + ">" + escaped(text) + "</p>\n";
}

std::string interval(double low, double high, std::string (*format)(double)) {
    return "[" + format(low) + ", " + format(high) + "]";
}

const char* verdict_class(Verdict verdict) {
    switch (verdict) {
        case Verdict::faster: return "faster";
        case Verdict::slower: return "slower";
        case Verdict::no_clear_difference: break;
    }
    return "unclear";
}

std::string header_section(const Comparison& comparison) {
    std::string html = "<table class=\"header\">\n<tbody>\n";
    const auto row = [&](const std::string& key, const std::string& value) {
        html += "<tr><th scope=\"row\">" + escaped(key) + "</th>" + cell(value) + "</tr>\n";
    };
    row("processor", comparison.session.environment.processor);
    for (const Executable& executable : comparison.executables) {
        const Program& program = executable.program;
        row(executable.name + ", " + role_text(executable.role), program.path);
        if (!program.loaded_from.empty()) {
            row("loaded", "from " + program.loaded_from + ", measured " + program.measured_at +
                              " on " + program.processor);
        }
        row("compiler", compiler_description(program.build));
        row("flags", flags_description(program.build));
    }
    html += "</tbody>\n</table>\n";
    if (!comparison.notes.empty()) {
        html += "<h2>Notes</h2>\n<ul>\n";
        for (const std::string& note : comparison.notes) {
            html += "<li>" + escaped(note) + "</li>\n";
        }
        html += "</ul>\n";
    }
    return html;
}

// A group of columns under one title: each executable's, each candidate's, the code's.
struct ColumnGroup {
    std::string title;
    std::vector<std::string> columns;
    std::string last_type = "number";  // the last column's class: a word column is not "number"
};

// The heading rows of a table: the groups' titles, then every column's heading after "label".
std::string group_heading(const std::vector<ColumnGroup>& groups) {
    std::string titles = "<tr>" + heading_cell("");
    std::string columns = "<tr>" + heading_cell("label");
    for (const ColumnGroup& group : groups) {
        titles += heading_cell(group.title, "group", group.columns.size());
        for (std::size_t column = 0; column < group.columns.size(); ++column) {
            columns += heading_cell(group.columns[column],
                                    column + 1 < group.columns.size() ? "number" : group.last_type);
        }
    }
    return "<thead>\n" + titles + "</tr>\n" + columns + "</tr>\n</thead>\n";
}

std::vector<ColumnGroup> column_groups(const Comparison& comparison,
                                       const ColumnGroup& each_program,
                                       const ColumnGroup& each_candidate) {
    std::vector<ColumnGroup> groups;
    for (const Executable& executable : comparison.executables) {
        ColumnGroup group = each_program;
        group.title = column_title(executable);
        groups.push_back(group);
    }
    for (const Executable& candidate : comparison.executables) {
        if (candidate.against_baseline) {
            ColumnGroup group = each_candidate;
            group.title = versus_title(comparison, candidate);
            groups.push_back(group);
        }
    }
    return groups;
}

std::string figures_table(const Comparison& comparison) {
    std::string paired = "per round";
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline) {
            continue;
        }
        for (const RowComparison& row : candidate.against_baseline->rows) {
            if (row.paired_ratio) {
                paired = "per round [" + format_percent(row.paired_ratio->confidence) + "]";
            }
        }
    }
    const bool code = shows_code(comparison.executables);
    const bool placed = measured_over_layouts(comparison);
    ColumnGroup each_program = {"", {"median", "min-max"}};
    if (placed) {
        each_program.columns.push_back("layouts");
    }
    std::vector<ColumnGroup> groups = column_groups(
        comparison, each_program, {"", {"ratio", paired, "p (Holm)", "verdict"}, ""});
    if (code) {
        groups.push_back({"code", {"bytes"}});
    }
    std::string html = "<table class=\"figures\">\n" + group_heading(groups) + "<tbody>\n";
    for (std::size_t label = 0; label < label_count; ++label) {
        html += "<tr>" + cell(report_labels[label]);
        for (const Executable& executable : comparison.executables) {
            const FigureSummary& figure = executable.figures[label];
            html += number_cell(format_ticks(figure.median)) +
                    number_cell(format_ticks(figure.min) + "-" + format_ticks(figure.max));
            if (placed) {
                html += number_cell(format_spread(figure.placement.spread));
            }
        }
        for (const Executable& candidate : comparison.executables) {
            if (!candidate.against_baseline) {
                continue;
            }
            const RowComparison& row = candidate.against_baseline->rows[label];
            html += number_cell(row.ratio ? format_ratio(*row.ratio) : "-");
            html +=
                number_cell(row.paired_ratio ? format_ratio(row.paired_ratio->value) + " " +
                                                   interval(row.paired_ratio->low,
                                                            row.paired_ratio->high, format_ratio)
                                             : "-");
            html += number_cell(format_p(row.adjusted_p_value));
            html += cell(verdict_text(row.verdict), verdict_class(row.verdict));
        }
        if (code) {
            html += number_cell(label_code_text(comparison.executables, label));
        }
        html += "</tr>\n";
    }
    html += "<tr class=\"summary\">" + cell("geomean");
    for (std::size_t index = 0; index < comparison.executables.size(); ++index) {
        html += cell("") + cell("") + (placed ? cell("") : "");
    }
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline) {
            continue;
        }
        const GeometricMean& mean = candidate.against_baseline->geometric_mean;
        html += number_cell(mean.ratio ? format_ratio(*mean.ratio) : "-");
        html += number_cell(mean.paired_ratio ? format_ratio(mean.paired_ratio->value) + " " +
                                                    interval(mean.paired_ratio->low,
                                                             mean.paired_ratio->high, format_ratio)
                                              : "-");
        html += cell("") + cell("");
    }
    if (code) {
        html += cell("");
    }
    return html + "</tr>\n</tbody>\n</table>\n";
}

std::string net_table(const Comparison& comparison) {
    std::string html = "<table class=\"net\">\n" +
                       group_heading(column_groups(comparison, {"", {"net", "interval"}},
                                                   {"", {"net ratio"}})) +
                       "<tbody>\n";
    for (std::size_t label = 0; label < label_count; ++label) {
        html += "<tr>" + cell(report_labels[label]);
        for (const Executable& executable : comparison.executables) {
            const FigureSummary& figure = executable.figures[label];
            html += number_cell(figure.net_above_zero ? format_ticks(figure.net.value) : "~0");
            html += number_cell(interval(figure.net.low, figure.net.high, format_ticks));
        }
        for (const Executable& candidate : comparison.executables) {
            if (!candidate.against_baseline) {
                continue;
            }
            const RowComparison& row = candidate.against_baseline->rows[label];
            html += number_cell(row.net_ratio ? format_ratio(*row.net_ratio) : "-");
        }
        html += "</tr>\n";
    }
    html += "<tr class=\"summary\">" + cell("geomean");
    for (std::size_t index = 0; index < comparison.executables.size(); ++index) {
        html += cell("") + cell("");
    }
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline) {
            continue;
        }
        const GeometricMean& mean = candidate.against_baseline->geometric_mean;
        std::string text = mean.net_ratio ? format_ratio(*mean.net_ratio) : "-";
        if (mean.net_ratio && mean.net_labels < label_count) {
            text += " (" + std::to_string(mean.net_labels) + " of " + std::to_string(label_count) +
                    " labels)";
        }
        html += number_cell(text);
    }
    return html + "</tr>\n</tbody>\n</table>\n";
}

// The sizes of the kernels' functions in each executable, as ccbench-compare --code shows them.
std::string code_section(const Comparison& comparison) {
    const CodeSizeCells cells = code_size_cells(comparison.executables);
    const auto type = [&](std::size_t column) {
        return column < cells.aligns.size() && cells.aligns[column] == Align::right ? "number" : "";
    };
    std::string titles = "<tr>";
    for (std::size_t index = 0; index < cells.titles.size(); ++index) {
        const std::size_t start = cells.titles[index].first;
        const std::size_t end = index + 1 < cells.titles.size() ? cells.titles[index + 1].first
                                                                : cells.aligns.size() - 1;
        if (index == 0) {
            titles += heading_cell("", "", start);
        }
        titles += heading_cell(cells.titles[index].second, "group", end - start);
    }
    titles += heading_cell("") + "</tr>\n";
    std::string html = "<h2>Code of the kernels</h2>\n";
    html += paragraph(
        "Each kernel function's machine code in each executable: bytes (the size its symbol "
        "gives, padding excluded), instructions, and the widest register of its vector "
        "instructions. inlined: no code of its own, the compiler expanded it into its callers. "
        "A function split into parts counts all of them, each part on a line below. code: same "
        "where a candidate's code is the baseline's byte for byte, apart from addresses. The "
        "code column of the figures gives the bytes each row's timed span runs, \"=\" where "
        "they are the baseline's.",
        "legend");
    html += "<table class=\"code\">\n<thead>\n" + titles + "<tr>";
    for (std::size_t column = 0; column < cells.rows[0].size(); ++column) {
        html += heading_cell(cells.rows[0][column], type(column));
    }
    html += "</tr>\n</thead>\n<tbody>\n";
    for (std::size_t row = 1; row < cells.rows.size(); ++row) {
        html += "<tr>";
        for (std::size_t column = 0; column < cells.rows[row].size(); ++column) {
            const std::string& text = cells.rows[row][column];
            // A part of a split function, indented under it in the text, is indented here too.
            if (column == 0 && text.compare(0, 2, "  ") == 0) {
                html += cell(text.substr(2), "part");
            } else {
                html += cell(text, type(column));
            }
        }
        html += "</tr>\n";
    }
    return html + "</tbody>\n</table>\n";
}

}  // namespace

std::string render_html(const Comparison& comparison) {
    std::string candidates;
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.is_baseline()) {
            candidates += (candidates.empty() ? "" : ", ") + candidate.name;
        }
    }
    const std::string title = "ccbench-compare: " + candidates + " against " +
                              comparison.baseline().name + ", " +
                              comparison.session.created;
    std::string html =
        "<!DOCTYPE html>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\"/>\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
        "<title>" +
        escaped(title) + "</title>\n<style>" + style_sheet + "</style>\n</head>\n<body>\n";
    html += "<h1>" + escaped(title) + "</h1>\n";
    html += paragraph(runs_description(comparison) +
                      ". Each figure is the ticks of the time-stamp counter per call of a kernel, "
                      "as ccbench prints it; a ratio below 1 means the candidate takes fewer "
                      "ticks than the baseline.");
    html += header_section(comparison);

    html += "<h2>Chart</h2>\n<figure>\n" + render_svg(comparison) + "</figure>\n";

    html += "<h2>Figures</h2>\n";
    html += figures_table(comparison);
    html += paragraph(
        "median, min-max: of the figures each executable printed in its runs. ratio: the "
        "candidate's median over the baseline's. per round: the median of the ratios of the runs "
        "made in the same round, with its distribution-free interval. p (Holm): two-sided "
        "Mann-Whitney U test of the runs, adjusted by Holm's method over the " +
            std::to_string(label_count) +
            " rows; the verdict is faster or slower when it is below " + format_level(family_error) +
            ", which keeps the chance of any false verdict in a table at " +
            format_percent(family_error) + ". geomean: the geometric mean of the ratios." +
            (measured_over_layouts(comparison)
                 ? " layouts: each round ran one of each build's layouts, drawn at random (seed " +
                       std::to_string(comparison.session.layout_seed) +
                       "): the build as linked and its variants with the code moved; the figure is "
                       "the slowest layout's median over the fastest's, run-to-run noise included; "
                       "a note speaks of placement only where a build's layouts clearly differ "
                       "(Kruskal-Wallis test of its runs by layout, p below 0.05); - with "
                       "one layout."
                 : std::string()),
        "legend");
    html += hot_spots_html(comparison);

    html += "<h2>Net of the counter reading</h2>\n";
    html += paragraph(
        "Every figure includes one serialised reading of the counter. Here each "
        "median is less the median cost of one reading, measured by the tool "
        "itself; the intervals hold with at least " +
            format_percent(net_confidence(comparison)) + ".",
        "legend");
    html += net_table(comparison);
    html += paragraph(
        "~0: the net figure is not clearly above zero (its interval reaches 0), so "
        "the kernel is lost in the reading's noise and no ratio is given.",
        "legend");

    if (shows_code(comparison.executables)) {
        html += code_section(comparison);
    }
    html += "<footer>" +
            escaped("Written by ccbench-compare on " + comparison.session.created +
                    ". The figures are only comparable with figures measured on "
                    "the same machine at the same time.") +
            "</footer>\n</body>\n</html>\n";
    return html;
}
