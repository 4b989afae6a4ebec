#include "tables.h"

#include <algorithm>

#include "baseline_and.h"
#include "build_flags.h"
#include "code_table.h"
#include "count_text.h"
#include "gate_notes.h"
#include "header.h"
#include "kernel_functions.h"
#include "text_layout.h"
#include "verdict_legend.h"
#include "verdict_words.h"

namespace {

std::string interval(double low, double high, std::string (*format)(double)) {
    return "[" + format(low) + ", " + format(high) + "]";
}

// Whether the figures are the kernel runner's, with ccbench's own beside them.
bool from_runner(const Comparison& comparison) { return comparison.session.runner.has_value(); }

std::string runs_phrase(const Comparison& comparison) {
    const std::size_t runs = comparison.baseline().program.runs.size();
    if (from_runner(comparison)) {
        const Program& baseline = comparison.baseline().program;
        for (const Executable& executable : comparison.executables) {
            if (executable.program.runs.size() != runs ||
                executable.program.layouts.size() != baseline.layouts.size()) {
                return "each build's blocks over its placements in the kernel runner; ccbench: "
                       "its own figure, from a whole run";
            }
        }
        return std::to_string(runs) + " blocks over " + std::to_string(baseline.layouts.size()) +
               " placements in the kernel runner; ccbench: its own figure, from a whole run";
    }
    for (const Executable& executable : comparison.executables) {
        if (executable.program.runs.size() != runs) {
            return "each executable's runs";
        }
    }
    return std::to_string(runs) + " runs";
}

// The headline's column: "ratio [99.55%]" where the ratios have intervals, else "ratio".
std::string ratio_heading(const CandidateComparison& candidate) {
    const std::optional<double> confidence = paired_confidence(candidate);
    return confidence ? "ratio [" + format_confidence(*confidence) + "]" : "ratio";
}

std::string estimate_text(const std::optional<Estimate>& estimate) {
    return estimate ? format_ratio(estimate->value) + " " +
                          interval(estimate->low, estimate->high, format_ratio)
                    : "-";
}

std::string ratio_text(const std::optional<double>& ratio) {
    return ratio ? format_ratio(*ratio) : "-";
}

}  // namespace

std::string headline_text(const RowComparison& row) {
    return row.paired_ratio ? estimate_text(row.paired_ratio) : ratio_text(row.ratio);
}

namespace {

// The label column, then a group per executable.
std::vector<ColumnGroup> build_groups(const Comparison& comparison,
                                      const std::vector<Column>& each) {
    // The label group's title is empty: the text renderer then puts no title above that column.
    std::vector<ColumnGroup> result = {{"", {{"label", Align::left}}}};
    for (const Executable& executable : comparison.executables) {
        result.push_back({column_title(executable), each});
    }
    return result;
}

// A group per candidate against the baseline, after `result`'s.
std::vector<ColumnGroup> candidate_groups(std::vector<ColumnGroup> result,
                                          const Comparison& comparison,
                                          const std::vector<Column>& candidate_columns,
                                          bool verdict_columns = false) {
    for (const Executable& candidate : comparison.executables) {
        if (candidate.against_baseline) {
            std::vector<Column> columns = candidate_columns;
            for (Column& column : columns) {
                if (column.heading == "ratio") {
                    column.heading = ratio_heading(*candidate.against_baseline);
                }
            }
            result.push_back(
                {versus_title(comparison, candidate) +
                     (verdict_columns ? " (" + verdict_test_title(*candidate.against_baseline) + ")"
                                      : std::string()),
                 columns});
        }
    }
    return result;
}

Row build_figures_row(const Comparison& comparison, std::size_t label, bool placed, bool counts) {
    Row row;
    row.cells.push_back({report_labels[label], ""});
    for (const Executable& executable : comparison.executables) {
        const FigureSummary& figure = executable.figures[label];
        row.cells.push_back({format_ticks(figure.median), ""});
        row.cells.push_back({format_ticks(figure.min) + "-" + format_ticks(figure.max), ""});
        if (placed) {
            row.cells.push_back({format_spread(figure.placement.spread), ""});
        }
        if (from_runner(comparison)) {
            const std::optional<Figures>& whole = executable.program.whole_run;
            row.cells.push_back({whole ? std::to_string((*whole)[label]) : "-", ""});
            if (executable.then) {
                row.cells.push_back({format_ticks((*executable.then)[label]), ""});
            }
        }
        if (counts) {
            row.cells.push_back({count_cell(executable, label), ""});
        }
    }
    return row;
}

Row verdicts_row(const Comparison& comparison, std::size_t label, bool code, bool counts) {
    Row row;
    row.cells.push_back({report_labels[label], ""});
    for (const Executable& candidate : comparison.executables) {
        if (candidate.against_baseline) {
            const RowComparison& compared = candidate.against_baseline->rows[label];
            if (counts) {
                row.cells.push_back({count_ratio_cell(compared), ""});
            }
            row.cells.push_back({headline_text(compared), ""});
            row.cells.push_back({format_p(compared.adjusted_p_value), ""});
            row.cells.push_back(verdict_cell(compared.verdict));
        }
    }
    if (code) {
        row.cells.push_back({label_code_text(comparison.executables, label), ""});
    }
    return row;
}

// The geometric means under the labels: nothing under the `per_executable` columns of each
// executable, then the cells `of` gives for each candidate's means.
template <typename Of>
Row mean_row(const Comparison& comparison, Of of, std::size_t per_executable) {
    Row row;
    row.summary = true;
    row.cells.push_back({"geomean", ""});
    // The resize pads with empty cells up to the first candidate's column: with 3 executables of 2
    // columns each the row gets 7 cells, and the first mean lands at index 7. With 0 columns per
    // executable only the label cell remains.
    row.cells.resize(1 + per_executable * comparison.executables.size());
    for (const Executable& candidate : comparison.executables) {
        if (candidate.against_baseline) {
            for (const std::string& text : of(candidate.against_baseline->geometric_mean)) {
                row.cells.push_back({text, ""});
            }
        }
    }
    return row;
}

Row verdicts_mean_row(const Comparison& comparison, bool counts) {
    return mean_row(
        comparison,
        [counts](const GeometricMean& mean) {
            std::vector<std::string> cells = {mean.paired_ratio ? estimate_text(mean.paired_ratio)
                                                                : ratio_text(mean.ratio),
                                              "", ""};
            if (counts) {
                cells.insert(cells.begin(), "");
            }
            return cells;
        },
        0);
}

std::string layouts_legend(const Comparison& comparison) {
    if (from_runner(comparison)) {
        return "placements: each build's kernels linked " +
               std::to_string(comparison.session.runner->placements) +
               " times into the kernel runner, each copy at its own offset drawn within a page "
               "(seed " +
               std::to_string(comparison.session.layout_seed) +
               "). The figure is the slowest copy's median over the fastest's; a note speaks of "
               "placement only where a build's copies clearly differ (Kruskal-Wallis test of its "
               "blocks by copy, p below 0.05).";
    }
    return "layouts: each round ran one of each build's layouts, drawn at random: the build as "
           "linked and its variants with the code moved (seed " +
           std::to_string(comparison.session.layout_seed) +
           "). The figure is the slowest layout's median over the fastest's, run-to-run noise "
           "included; a note speaks of placement only where a build's layouts clearly differ "
           "(Kruskal-Wallis test of its runs by layout, p below 0.05); - with one layout.";
}

// Whether a stored build measured again has its figures then beside its figures now.
bool shows_then(const Comparison& comparison) {
    return from_runner(comparison) &&
           std::any_of(comparison.executables.begin(), comparison.executables.end(),
                       [](const Executable& executable) { return executable.then.has_value(); });
}

constexpr const char* then_legend =
    "then: a stored build's median in the comparison it was stored with, beside the kernel "
    "runner's now; its ccbench cell is empty, since it has no executable here to run whole.";

constexpr const char* code_legend =
    "code bytes: each executable's machine code for the row, the timed kernel and the functions "
    "it runs (ccbench-compare --code shows them); = after a candidate's: its code is the "
    "baseline's, byte for byte apart from addresses, so a difference in the row's figures comes "
    "from noise or from where the code lies, not from the code; - where the code could not be "
    "read.";

// `right`'s columns after `left`'s, row by row: `right`'s label column is left out, and a row
// of `left` that ends early is filled to its width first.
Table side_by_side(Table left, const Table& right) {
    // The width has to be taken before `right`'s groups are appended. Taken afterwards it would
    // count the joined columns, and `right`'s cells would be placed beyond their headings.
    const std::size_t width = columns_of(left).size();
    left.groups.insert(left.groups.end(), right.groups.begin() + 1, right.groups.end());
    // The verdicts have one row more than the figures, the geometric mean. The left side gains an
    // empty row for it, which takes its label and its summary flag from the right. With two
    // executables and no optional columns the width is 5, so that row becomes "geomean", four
    // empty cells, then the means.
    left.rows.resize(std::max(left.rows.size(), right.rows.size()));
    for (std::size_t index = 0; index < right.rows.size(); ++index) {
        Row& row = left.rows[index];
        const Row& more = right.rows[index];
        row.summary = row.summary || more.summary;
        if (row.cells.empty()) {
            row.cells.push_back(more.cells.front());
        }
        row.cells.resize(width);
        row.cells.insert(row.cells.end(), more.cells.begin() + 1, more.cells.end());
    }
    return left;
}

std::string costs_phrase(const Comparison& comparison) {
    std::string text;
    std::vector<std::string> seen;
    for (const Executable& executable : comparison.executables) {
        const Estimate& cost = executable.reading_cost;
        const std::string one =
            format_ticks(cost.value) + " ticks " + interval(cost.low, cost.high, format_ticks);
        // Costs are compared as formatted text, so two executables whose costs look the same when
        // printed are named once. Different ones are joined by ", or ".
        if (std::find(seen.begin(), seen.end(), one) == seen.end()) {
            seen.push_back(one);
            text += (text.empty() ? "" : ", or ") + one;
        }
    }
    return text;
}

// What the net table's figures are: per run where each run has its own reading cost, else the
// median less the session's median cost.
std::string net_legend(const Comparison& comparison) {
    bool per_run = true;
    std::optional<double> confidence;
    for (const Executable& executable : comparison.executables) {
        per_run = per_run &&
                  executable.program.run_reading_costs.size() == executable.program.runs.size();
        if (executable.against_baseline) {
            for (const RowComparison& row : executable.against_baseline->rows) {
                if (row.paired_net_ratio && !confidence) {
                    confidence = row.paired_net_ratio->confidence;
                }
            }
        }
    }
    if (!per_run) {
        return "net of the counter reading (an estimate): each median minus the median cost of "
               "one reading, " +
               costs_phrase(comparison) + "; intervals hold with at least " +
               format_percent(net_confidence(comparison));
    }
    if (comparison.session.instrument == Instrument::kernel_runner) {
        // The runner's span: two fenced readings, timed empty right after every block.
        std::string text =
            "net of the counter reading: each block's figure minus the mean of the empty spans "
            "timed right after it, the median of the blocks with its interval (at least " +
            format_percent(net_confidence(comparison)) + ")";
        if (confidence) {
            text +=
                "; net ratio: the mean over the pairs of placements of the log ratio of the "
                "builds' medians, each less the median empty span of the baseline's blocks (" +
                format_ticks(comparison.baseline().reading_cost.value) +
                " ticks), with the interval of the sign-flip test at " +
                format_confidence(*confidence);
        } else {
            text += "; net ratio: of the net medians, where both lie clearly above zero";
        }
        return text;
    }
    std::string text =
        "net of the counter reading: each run's figure minus the cost of one "
        "reading measured right before it, the median of the runs with its "
        "interval (at least " +
        format_percent(net_confidence(comparison)) + ")";
    if (confidence) {
        text +=
            "; net ratio: of the builds' quiet net figures, each build's low-third level less "
            "that of the reading-cost batches (" +
            format_ticks(comparison.quiet_reading_cost) +
            " ticks), with the interval of the swap test at " + format_confidence(*confidence);
    }
    return text;
}

Row net_row(const Comparison& comparison, std::size_t label) {
    Row row;
    row.cells.push_back({report_labels[label], ""});
    for (const Executable& executable : comparison.executables) {
        const FigureSummary& figure = executable.figures[label];
        // The interval is shown even where the figure itself is replaced by "~0", so a reader can
        // see how far it reaches. net_table adds the paragraph explaining the sign.
        row.cells.push_back({figure.net_above_zero ? format_ticks(figure.net.value) : "~0", ""});
        row.cells.push_back({interval(figure.net.low, figure.net.high, format_ticks), ""});
    }
    for (const Executable& candidate : comparison.executables) {
        if (candidate.against_baseline) {
            const RowComparison& compared = candidate.against_baseline->rows[label];
            // The estimate with its interval needs both ratios. A net ratio alone is shown without
            // an interval, and without a net ratio the cell is "-" even if a paired one exists.
            row.cells.push_back({compared.net_ratio && compared.paired_net_ratio
                                     ? estimate_text(compared.paired_net_ratio)
                                     : ratio_text(compared.net_ratio),
                                 ""});
        }
    }
    return row;
}

Row net_mean_row(const Comparison& comparison) {
    // The 2 passed at the end stands for the net and interval columns of each executable, which
    // stay empty in this row.
    return mean_row(
        comparison,
        [](const GeometricMean& mean) {
            std::string cell = ratio_text(mean.net_ratio);
            // A mean over fewer labels than the table lists says so. Were there 8 labels and 5 of
            // them in the mean, the cell would end in " (5 of 8 labels)".
            if (mean.net_ratio && mean.net_labels < label_count) {
                cell += " (" + std::to_string(mean.net_labels) + " of " +
                        std::to_string(label_count) + " labels)";
            }
            return std::vector<std::string>{cell};
        },
        2);
}

}  // namespace

Cell verdict_cell(Verdict verdict) {
    // The mark is the verdict's own text except for no clear difference, which is marked
    // "unclear". Rewording verdict_text therefore changes the marks a page styles by as well.
    return {verdict_text(verdict),
            verdict == Verdict::no_clear_difference ? "unclear" : verdict_text(verdict)};
}

std::vector<Column> columns_of(const Table& table) {
    std::vector<Column> columns;
    for (const ColumnGroup& group : table.groups) {
        columns.insert(columns.end(), group.columns.begin(), group.columns.end());
    }
    return columns;
}

Table build_figures_table(const Comparison& comparison) {
    Table table;
    table.name = "figures";
    table.heading = "Figures";
    table.before = {"figures: ticks per call, median and range of " + runs_phrase(comparison)};
    const bool placed = measured_over_layouts(comparison);
    const bool counts = shows_counts(comparison);
    std::vector<Column> each = {{"median"}, {"min-max"}};
    if (placed) {
        each.push_back({from_runner(comparison) ? "placements" : "layouts"});
    }
    if (from_runner(comparison)) {
        each.push_back({"ccbench"});
    }
    if (counts) {
        each.push_back({"instrs"});
    }
    table.groups = build_groups(comparison, each);
    for (std::size_t index = 0; index < comparison.executables.size(); ++index) {
        if (comparison.executables[index].then && from_runner(comparison)) {
            // A stored build measured again: its figure then, after the runner's now.
            std::vector<Column>& columns = table.groups[index + 1].columns;
            const auto ccbench = std::find_if(columns.begin(), columns.end(), [](const Column& c) {
                return c.heading == "ccbench";
            });
            columns.insert(ccbench + 1, Column{"then"});
        }
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        table.rows.push_back(build_figures_row(comparison, label, placed, counts));
    }
    if (shows_then(comparison)) {
        table.after.push_back(then_legend);
    }
    if (placed) {
        table.after.push_back(layouts_legend(comparison));
    }
    if (counts) {
        table.after.push_back(count_legend(CountColumns::instrs));
    }
    return table;
}

Table verdicts_table(const Comparison& comparison) {
    Table table;
    table.name = "verdicts";
    table.heading = "Verdicts";
    const bool counts = shows_counts(comparison);
    std::vector<Column> candidate = {{"ratio"}, {"p (Bonferroni)"}, {"verdict", Align::left}};
    if (counts) {
        candidate.insert(candidate.begin(), {"count"});
    }
    table.groups = candidate_groups({{"", {{"label", Align::left}}}}, comparison, candidate, true);
    const bool code = shows_code(comparison.executables);
    if (code) {
        table.groups.push_back({"code", {{"bytes"}}});
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        table.rows.push_back(verdicts_row(comparison, label, code, counts));
    }
    table.rows.push_back(verdicts_mean_row(comparison, counts));
    table.after.push_back(verdict_legend(comparison));
    if (counts) {
        table.after.push_back(count_legend(CountColumns::ratio));
    }
    if (code) {
        table.after.push_back(code_legend);
    }
    return table;
}

namespace {

// A candidate's clear rows in the summary, with the line after it naming those that are not;
// true when a verdict among them is about placement.
bool add_clear_rows(Table& table, const Executable& candidate, const std::string& baseline,
                    bool several) {
    bool about_placement = false;
    std::vector<std::string> unclear;
    for (std::size_t label = 0; label < label_count; ++label) {
        const RowComparison& row = candidate.against_baseline->rows[label];
        if (row.verdict == Verdict::no_clear_difference) {
            unclear.push_back(report_labels[label]);
            continue;
        }
        const bool placement = row.placement.effect == PlacementEffect::larger;
        about_placement = about_placement || placement;
        Row line;
        if (several) {
            line.cells.push_back({candidate.name, ""});
        }
        line.cells.push_back({report_labels[label], ""});
        line.cells.push_back({headline_text(row), ""});
        line.cells.push_back(verdict_cell(row.verdict));
        line.cells.push_back({placement ? "about placement (see the notes)" : "", ""});
        table.rows.push_back(line);
    }
    const std::string who = candidate.name + " against " + baseline;
    table.after.push_back(unclear.empty() ? who + ": a clear verdict in every row"
                          : unclear.size() == label_count
                              ? who + ": no clear difference in any row"
                              : who + ": no clear difference in " + joined(unclear, ", "));
    return about_placement;
}

}  // namespace

Table summary_table(const Comparison& comparison) {
    Table table;
    table.name = "summary";
    table.heading = "Verdicts";
    const bool several = comparison.executables.size() > 2;
    std::optional<double> confidence;
    // Too few runs give intervals below the level: they do not hold together with 1 - family_error.
    bool reach_level = true;
    bool about_placement = false;
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline) {
            continue;
        }
        const CandidateComparison& against = *candidate.against_baseline;
        confidence = confidence ? confidence : paired_confidence(against);
        reach_level = reach_level && against.can_reach_level;
        about_placement = add_clear_rows(table, candidate, comparison.baseline().name, several) ||
                          about_placement;
    }
    const std::string candidate = several ? "the candidate" : comparison.executables[1].name;
    table.before = {
        (several ? std::string() : candidate + " against " + comparison.baseline().name + ", ") +
        "each clear row's ratio of ticks, " + candidate + "'s over " + comparison.baseline().name +
        "'s (below 1: " + candidate + " is faster)" +
        (confidence ? ", with its " + format_confidence(*confidence) + " interval" +
                          (reach_level ? " (all " + std::to_string(label_count) +
                                             (several ? " of a candidate" : "") +
                                             " hold together with at least " +
                                             format_percent(1 - family_error) + ")"
                                       : std::string())
                    : std::string()) +
        "; every row is in the tables below"};
    if (!table.rows.empty()) {
        std::vector<Column> columns = {{"label", Align::left},
                                       {confidence
                                            ? "ratio [" + format_confidence(*confidence) + "]"
                                            : "ratio"},
                                       {"verdict", Align::left}};
        if (several) {
            columns.insert(columns.begin(), {"candidate", Align::left});
        }
        if (about_placement) {
            columns.push_back({"", Align::left});
        } else {
            for (Row& row : table.rows) {
                row.cells.pop_back();
            }
        }
        table.groups = {{"", columns}};
    }
    if (comparison.gate) {
        table.after.push_back(gate_outcome_text(*comparison.gate, comparison));
    }
    return table;
}

Table figures_table(const Comparison& comparison) {
    Table table = side_by_side(build_figures_table(comparison), verdicts_table(comparison));
    table.after = {verdict_legend(comparison)};
    if (measured_over_layouts(comparison)) {
        table.after.push_back(layouts_legend(comparison));
    }
    if (shows_then(comparison)) {
        table.after.push_back(then_legend);
    }
    if (shows_code(comparison.executables)) {
        table.after.push_back(code_legend);
    }
    if (shows_counts(comparison)) {
        table.after.push_back(count_legend());
    }
    return table;
}

Table net_table(const Comparison& comparison) {
    Table table;
    table.name = "net";
    table.heading = "Net of the counter reading";
    table.before = {net_legend(comparison)};
    table.groups = candidate_groups(build_groups(comparison, {{"net"}, {"interval"}}), comparison,
                                    {{"net ratio", Align::left}});
    for (std::size_t label = 0; label < label_count; ++label) {
        table.rows.push_back(net_row(comparison, label));
    }
    table.rows.push_back(net_mean_row(comparison));
    // The baseline's figures are searched too, since "~0" can stand in its column as well. The
    // paragraph is added only if some figure needs it.
    const bool lost = std::any_of(comparison.executables.begin(), comparison.executables.end(),
                                  [](const Executable& each) {
                                      return std::any_of(each.figures.begin(), each.figures.end(),
                                                         [](const FigureSummary& figure) {
                                                             return !figure.net_above_zero;
                                                         });
                                  });
    if (lost) {
        table.after = {
            "~0: the net figure is not clearly above zero (its interval reaches 0), so "
            "the kernel is lost in the reading's noise and no ratio is given."};
    }
    return table;
}

// The whole table is built only for its heading and paragraphs, which then stand once around the
// blocks instead of in each. Each block is built anew from the baseline and one candidate, so it
// has just their columns. Index 0 is passed over as the baseline: three executables give two
// blocks, and a single one gives none.
TableSection candidate_blocks(const Comparison& comparison, Table (*build)(const Comparison&)) {
    const Table whole = build(comparison);
    TableSection section{whole.heading, whole.before, {}, whole.after};
    for (std::size_t candidate = 1; candidate < comparison.executables.size(); ++candidate) {
        Table block = build(baseline_and(comparison, candidate));
        block.heading =
            comparison.executables[candidate].name + " against " + comparison.baseline().name;
        block.before.clear();
        block.after.clear();
        section.tables.push_back(std::move(block));
    }
    return section;
}

Table simulated_table(const Comparison& comparison) {
    Table table;
    table.name = "simulated";
    table.heading = "Simulated by callgrind";
    table.before = {simulation_legend()};
    table.groups = {{"", {{"label", Align::left}}}};
    for (const Executable& executable : comparison.executables) {
        // simulated_cells has to return three cells in this order for each executable; a shorter
        // or longer result would shift the cells of the executables after it.
        table.groups.push_back({column_title(executable), {{"branch"}, {"L1"}, {"LL"}}});
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        Row row;
        row.cells.push_back({report_labels[label], ""});
        for (const Executable& executable : comparison.executables) {
            for (const std::string& cell : simulated_cells(executable, label)) {
                row.cells.push_back({cell, ""});
            }
        }
        table.rows.push_back(row);
    }
    return table;
}

std::vector<HeaderEntry> header_entries(const std::vector<Executable>& executables,
                                        const std::string& processor) {
    std::vector<HeaderEntry> entries;
    if (!processor.empty()) {
        entries.push_back({"processor", "", processor});
    }
    for (const Executable& executable : executables) {
        const Program& program = executable.program;
        entries.push_back({executable.name, role_text(executable.role), program.path});
        if (!program.loaded_from.empty()) {
            entries.push_back({"", "loaded",
                               "from " + program.loaded_from + ", measured " + program.measured_at +
                                   " on " + program.processor});
        }
        if (program.stored) {
            const StoredBuild& stored = *program.stored;
            entries.push_back(
                {"", "stored",
                 stored.name + " of " + stored.store + ", comparison " +
                     std::to_string(stored.comparison) +
                     (stored.tag.empty() ? std::string(", no tag") : " (tag " + stored.tag + ")") +
                     ", measured " + stored.created + " on host " + stored.host +
                     "; measured again now from its kernel archive"});
        }
        entries.push_back({"", "compiler", compiler_description(program)});
        entries.push_back({"", "flags", flags_description(program.build)});
        if (program.runner) {
            entries.push_back({"", "kernels", program.runner->archive.path});
        }
    }
    return entries;
}

std::vector<HeaderEntry> header_entries(const Comparison& comparison) {
    // The processor entry is added here even when its text is empty, unlike in the overload for
    // executables. That overload is called below without a processor, so the entry isn't repeated.
    std::vector<HeaderEntry> entries = {
        {"processor", "", comparison.session.environment.processor}};
    for (const std::vector<std::string>& row : rounds_rows(comparison)) {
        entries.push_back({row[0], "", row[1]});
    }
    const std::vector<HeaderEntry> executables = header_entries(comparison.executables);
    entries.insert(entries.end(), executables.begin(), executables.end());
    return entries;
}

// A name "second" with the key "flags" gives "second, flags". If one of the two is empty the other
// stands alone without a comma, and if both are empty so is the result.
std::string header_key(const HeaderEntry& entry) {
    if (entry.name.empty() || entry.key.empty()) {
        return entry.name.empty() ? entry.key : entry.name;
    }
    return entry.name + ", " + entry.key;
}

std::string header_line(const Comparison& comparison) {
    return "ccbench-compare " + comparison.session.created + ": " + runs_description(comparison);
}
