#include "table.h"

#include <algorithm>

#include "code_table.h"
#include "header.h"
#include "text_layout.h"

namespace {

std::string interval(double low, double high, std::string (*format)(double)) {
    return "[" + format(low) + ", " + format(high) + "]";
}

std::string runs_phrase(const Comparison& comparison) {
    const std::size_t runs = comparison.baseline().program.runs.size();
    for (const Executable& executable : comparison.executables) {
        if (executable.program.runs.size() != runs) {
            return "each executable's runs";
        }
    }
    return std::to_string(runs) + " runs";
}

// The confidence of the per-round intervals, for the column heading: the same for every row.
std::string paired_heading(const CandidateComparison& candidate) {
    for (const RowComparison& row : candidate.rows) {
        if (row.paired_ratio) {
            return "per round [" + format_percent(row.paired_ratio->confidence) + "]";
        }
    }
    return "per round";
}

std::string figures_table(const Comparison& comparison) {
    std::vector<Align> aligns = {Align::left};
    std::vector<std::pair<std::size_t, std::string>> titles;
    std::vector<std::string> heading = {"label"};
    const bool placed = measured_over_layouts(comparison);
    for (const Executable& executable : comparison.executables) {
        titles.push_back({aligns.size(), column_title(executable)});
        heading.insert(heading.end(), {"median", "min-max"});
        aligns.insert(aligns.end(), {Align::right, Align::right});
        if (placed) {
            heading.push_back("layouts");
            aligns.push_back(Align::right);
        }
    }
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline) {
            continue;
        }
        titles.push_back({aligns.size(), versus_title(comparison, candidate)});
        heading.insert(heading.end(),
                       {"ratio", paired_heading(*candidate.against_baseline), "p (Holm)", "verdict"});
        aligns.insert(aligns.end(), {Align::right, Align::right, Align::right, Align::left});
    }
    const bool code = shows_code(comparison.executables);
    if (code) {
        titles.push_back({aligns.size(), "code"});
        heading.push_back("bytes");
        aligns.push_back(Align::right);
    }
    std::vector<std::vector<std::string>> rows = {heading};
    for (std::size_t label = 0; label < label_count; ++label) {
        std::vector<std::string> row = {report_labels[label]};
        for (const Executable& executable : comparison.executables) {
            const FigureSummary& figure = executable.figures[label];
            row.push_back(format_ticks(figure.median));
            row.push_back(format_ticks(figure.min) + "-" + format_ticks(figure.max));
            if (placed) {
                row.push_back(format_spread(figure.placement.spread));
            }
        }
        for (const Executable& executable : comparison.executables) {
            if (!executable.against_baseline) {
                continue;
            }
            const RowComparison& compared = executable.against_baseline->rows[label];
            row.push_back(compared.ratio ? format_ratio(*compared.ratio) : "-");
            row.push_back(compared.paired_ratio
                              ? format_ratio(compared.paired_ratio->value) + " " +
                                    interval(compared.paired_ratio->low,
                                             compared.paired_ratio->high, format_ratio)
                              : "-");
            row.push_back(format_p(compared.adjusted_p_value));
            row.push_back(verdict_text(compared.verdict));
        }
        if (code) {
            row.push_back(label_code_text(comparison.executables, label));
        }
        rows.push_back(row);
    }
    std::vector<std::string> mean_row = {"geomean"};
    for (std::size_t index = 0; index < comparison.executables.size(); ++index) {
        mean_row.insert(mean_row.end(), {"", ""});
        if (placed) {
            mean_row.push_back("");
        }
    }
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline) {
            continue;
        }
        const GeometricMean& mean = executable.against_baseline->geometric_mean;
        mean_row.push_back(mean.ratio ? format_ratio(*mean.ratio) : "-");
        mean_row.push_back(mean.paired_ratio
                               ? format_ratio(mean.paired_ratio->value) + " " +
                                     interval(mean.paired_ratio->low, mean.paired_ratio->high,
                                              format_ratio)
                               : "-");
        mean_row.insert(mean_row.end(), {"", ""});
    }
    rows.push_back(mean_row);
    return lay_out(rows, aligns, titles);
}

std::string net_table(const Comparison& comparison) {
    std::vector<Align> aligns = {Align::left};
    std::vector<std::pair<std::size_t, std::string>> titles;
    std::vector<std::string> heading = {"label"};
    for (const Executable& executable : comparison.executables) {
        titles.push_back({aligns.size(), column_title(executable)});
        heading.insert(heading.end(), {"net", "interval"});
        aligns.insert(aligns.end(), {Align::right, Align::right});
    }
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline) {
            continue;
        }
        titles.push_back({aligns.size(), versus_title(comparison, candidate)});
        heading.push_back("net ratio");
        aligns.push_back(Align::left);
    }
    std::vector<std::vector<std::string>> rows = {heading};
    for (std::size_t label = 0; label < label_count; ++label) {
        std::vector<std::string> row = {report_labels[label]};
        for (const Executable& executable : comparison.executables) {
            const FigureSummary& figure = executable.figures[label];
            row.push_back(figure.net_above_zero ? format_ticks(figure.net.value) : "~0");
            row.push_back(interval(figure.net.low, figure.net.high, format_ticks));
        }
        for (const Executable& executable : comparison.executables) {
            if (!executable.against_baseline) {
                continue;
            }
            const RowComparison& compared = executable.against_baseline->rows[label];
            row.push_back(compared.net_ratio ? format_ratio(*compared.net_ratio) : "-");
        }
        rows.push_back(row);
    }
    std::vector<std::string> mean_row = {"geomean"};
    for (std::size_t index = 0; index < comparison.executables.size(); ++index) {
        mean_row.insert(mean_row.end(), {"", ""});
    }
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline) {
            continue;
        }
        const GeometricMean& mean = executable.against_baseline->geometric_mean;
        std::string cell = mean.net_ratio ? format_ratio(*mean.net_ratio) : "-";
        if (mean.net_ratio && mean.net_labels < label_count) {
            cell += " (" + std::to_string(mean.net_labels) + " of " + std::to_string(label_count) +
                    " labels)";
        }
        mean_row.push_back(cell);
    }
    rows.push_back(mean_row);
    return lay_out(rows, aligns, titles);
}

std::string costs_phrase(const Comparison& comparison) {
    std::string text;
    std::vector<std::string> seen;
    for (const Executable& executable : comparison.executables) {
        const Estimate& cost = executable.reading_cost;
        const std::string one = format_ticks(cost.value) + " ticks " +
                                interval(cost.low, cost.high, format_ticks);
        if (std::find(seen.begin(), seen.end(), one) == seen.end()) {
            seen.push_back(one);
            text += (text.empty() ? "" : ", or ") + one;
        }
    }
    return text;
}

}  // namespace

std::string render_tables(const Comparison& comparison) {
    std::string text = "\nfigures: ticks per call, median and range of " + runs_phrase(comparison) +
                       "\n";
    text += figures_table(comparison) + "\n";
    text += wrap(
        "ratio: the candidate's median over the baseline's (below 1: the candidate takes fewer "
        "ticks). per round: the median of the ratios of the runs made in the same round, with "
        "its distribution-free interval. p (Holm): two-sided Mann-Whitney U test of the runs, "
        "adjusted by Holm's method over the " +
            std::to_string(label_count) + " rows; the verdict is faster or slower when it is below " +
            format_level(family_error) + ", which keeps the chance of any false verdict in a table at " +
            format_percent(family_error) + ".",
        text_width, "", "");
    if (measured_over_layouts(comparison)) {
        text += wrap("layouts: each round ran one of each build's layouts, drawn at random: the "
                     "build as linked and its variants with the code moved (seed " +
                         std::to_string(comparison.session.layout_seed) +
                         "). The figure is the slowest layout's median over the fastest's, "
                         "run-to-run noise included; a note speaks of placement only where a "
                         "build's layouts clearly differ (Kruskal-Wallis test of its runs "
                         "by layout, p below 0.05); - with one layout.",
                     text_width, "", "");
    }
    if (shows_code(comparison.executables)) {
        text += wrap("code bytes: each executable's machine code for the row, the timed kernel and "
                     "the functions it runs (ccbench-compare --code shows them); = after a "
                     "candidate's: its code is the baseline's, byte for byte apart from addresses, "
                     "so a difference in the row's figures comes from noise or from where the code "
                     "lies, not from the code; - where the code could not be read.",
                     text_width, "", "");
    }
    text += "\n";
    text += wrap("net of the counter reading (an estimate): each median minus the median cost of "
                 "one reading, " +
                     costs_phrase(comparison) + "; intervals hold with at least " +
                     format_percent(net_confidence(comparison)),
                 text_width, "", "");
    text += net_table(comparison) + "\n";
    text += wrap("~0: the net figure is not clearly above zero (its interval reaches 0), so the "
                 "kernel is lost in the reading's noise and no ratio is given.",
                 text_width, "", "");
    return text;
}

std::string render_text(const Comparison& comparison) {
    return render_header(comparison) + render_tables(comparison);
}
