#include "measured_again_text.h"

#include "control_characters.h"
#include "tables.h"
#include "terminal_output.h"
#include "text_layout.h"

namespace {

std::string ratio_text(const std::optional<double>& ratio) {
    return ratio ? format_ratio(*ratio) : "-";
}

std::string ticks_text(const std::optional<double>& ticks) {
    return ticks ? format_ticks(*ticks) : "-";
}

std::string estimate_text(const std::optional<Estimate>& estimate) {
    return estimate ? format_ratio(estimate->value) + " [" + format_ratio(estimate->low) + ", " +
                          format_ratio(estimate->high) + "]"
                    : "-";
}

Cell verdict_of(const AgainEntry& entry) {
    if (entry.baseline) {
        return {"baseline", ""};
    }
    return entry.verdict ? verdict_cell(*entry.verdict) : Cell{"-", ""};
}

Row entry_row(const AgainEntry& entry) {
    Row row;
    const std::optional<StoredBuild>& stored = entry.stored;
    row.cells = {{stored ? std::to_string(stored->comparison) : "given", ""},
                 {stored && !stored->tag.empty() ? stored->tag : "-", ""},
                 {stored ? stored->created : "-", ""},
                 {entry.name, ""},
                 {ticks_text(entry.then), ""},
                 {entry.baseline && entry.then_ratio ? format_ratio(1)
                                                     : ratio_text(entry.then_ratio),
                  ""},
                 {ticks_text(entry.now), ""},
                 {entry.baseline ? "-" : ratio_text(entry.ratio), ""},
                 {estimate_text(entry.paired_ratio), ""},
                 verdict_of(entry)};
    return row;
}

// The paired estimates' confidence, the same for every candidate's rows.
std::string paired_heading(const MeasuredAgain& again) {
    for (const Executable& executable : again.sitting.executables) {
        if (executable.against_baseline) {
            const std::optional<double> confidence =
                paired_confidence(*executable.against_baseline);
            if (confidence) {
                return "now paired [" + format_confidence(*confidence) + "]";
            }
        }
    }
    return "now paired";
}

}  // namespace

std::vector<Table> measured_again_tables(const MeasuredAgain& again) {
    const std::vector<Column> columns = {{"comparison", Align::right},
                                         {"tag", Align::left},
                                         {"stored", Align::left},
                                         {"build", Align::left},
                                         {"then", Align::right},
                                         {"then ratio", Align::right},
                                         {"now", Align::right},
                                         {"now ratio", Align::right},
                                         {paired_heading(again), Align::right},
                                         {"verdict", Align::left}};
    std::vector<Table> tables;
    for (const AgainRow& row : again.rows) {
        Table table;
        table.name = "measured-again";
        table.heading = row.label;
        table.groups = {{"", columns}};
        for (const AgainEntry& entry : row.entries) {
            table.rows.push_back(entry_row(entry));
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

std::vector<std::string> measured_again_legend(const MeasuredAgain& again) {
    std::vector<std::string> legend = {
        "Each row's builds measured again side by side in one kernel runner in this sitting, the "
        "oldest stored one first as the baseline. comparison: the stored comparison the build "
        "comes from (given: an executable given on the command line); tag: the --tag it was "
        "stored with; stored: when that comparison began; build: its name in the sitting's "
        "headings.",
        "then: the build's median in its stored comparison; then ratio: that over the baseline's, "
        "the stored trend, of medians measured in different sessions, which the machine's state "
        "in each moves as much as the builds do.",
        "now: its median in this sitting; now ratio: the median over the baseline's; now paired: "
        "the sign-flip test's estimate over the pairs of placements with its interval, each "
        "build's copies paired with the baseline's in the same slots, in one state of the machine; "
        "verdict: as the sitting's comparison gives it (faster or slower beyond the floor at the "
        "family-wise 5%, each candidate's rows corrected together); the geometric mean has "
        "none."};
    for (const std::string& left : again.left_out) {
        legend.push_back("Left out: " + left + ".");
    }
    return legend;
}

std::string render_measured_again_text(const MeasuredAgain& again) {
    std::size_t stored = 0;
    for (const AgainEntry& entry : again.rows.front().entries) {
        stored += entry.stored.has_value();
    }
    const std::size_t given = again.rows.front().entries.size() - stored;
    std::string title = "ccbench-compare history of " + again.store +
                        " measured again: " + std::to_string(stored) + " stored build" +
                        (stored == 1 ? "" : "s");
    if (given > 0) {
        title +=
            " and " + std::to_string(given) + " executable" + (given == 1 ? "" : "s") + " given";
    }
    title += ", oldest first, in one sitting";
    std::string text = wrap(escape_control_characters(title), text_width, "", "    ");
    text += render_header(again.sitting);
    for (const Table& table : measured_again_tables(again)) {
        text += "\n" + escape_control_characters(table.heading) + "\n" + text_table(table);
    }
    text += "\n";
    for (const std::string& paragraph : measured_again_legend(again)) {
        text += wrap(escape_control_characters(paragraph), text_width, "", "");
    }
    return text;
}
