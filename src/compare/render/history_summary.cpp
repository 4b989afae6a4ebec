#include "history_summary.h"

#include "history_tables.h"
#include "tables.h"
#include "text_layout.h"

namespace {

// The builds of each candidate of the latest comparison, in order.
std::vector<std::string> latest_builds(const HistorySummary& summary) {
    std::vector<std::string> builds;
    if (!summary.rows.empty()) {
        for (const LatestEntry& latest : summary.rows.front().latest) {
            builds.push_back(builds_text(latest.entry));
        }
    }
    return builds;
}

// What the previous entry of the series showed: its estimate and interval, and its number.
std::string previous_text(const std::optional<HistoryEntry>& previous) {
    if (!previous) {
        return "-";
    }
    const std::string estimate = previous->paired_ratio ? estimate_text(previous->paired_ratio)
                                 : previous->estimate
                                     ? format_ratio(*previous->estimate) + " (no interval)"
                                     : "-";
    return estimate + " in " + std::to_string(previous->comparison);
}

}  // namespace

std::vector<std::string> summary_sentences(const HistorySummary& summary) {
    if (summary.comparison == 0 || summary.rows.empty() || summary.rows.front().latest.empty()) {
        return {};
    }
    const HistoryEntry& latest = summary.rows.front().latest.front().entry;
    std::string what = "The latest comparison, " + std::to_string(summary.comparison);
    if (!latest.tag.empty()) {
        what += " (tag " + latest.tag + ")";
    }
    what += ", began " + latest.created + " on " + latest.host + ": " +
            joined(latest_builds(summary), ", ");
    if (latest.instrument == Instrument::kernel_runner) {
        what += " in the kernel runner";
    }
    what += "; its verdicts " + std::to_string(summary.faster) + " faster, " +
            std::to_string(summary.slower) + " slower, " +
            std::to_string(summary.no_clear_difference) + " no clear difference.";

    bool any_before = false;
    for (const RowSummary& row : summary.rows) {
        for (const LatestEntry& entry : row.latest) {
            any_before = any_before || entry.previous.has_value();
        }
    }
    std::string moved;
    if (!any_before) {
        moved =
            "No comparison of the same builds on the same machine came before it: nothing it "
            "could have moved against.";
    } else if (summary.moved_up.empty() && summary.moved_down.empty()) {
        moved = "Nothing moved outside the interval of the comparison before it.";
    } else {
        std::vector<std::string> ways;
        if (!summary.moved_up.empty()) {
            ways.push_back(joined(summary.moved_up, ", ") + " up");
        }
        if (!summary.moved_down.empty()) {
            ways.push_back(joined(summary.moved_down, ", ") + " down");
        }
        moved =
            "Moved outside the interval of the comparison before it: " + joined(ways, "; ") + ".";
    }
    return {what, moved};
}

Table summary_table(const HistorySummary& summary) {
    // The builds only where the latest comparison has several candidates: the sentences name one.
    const bool builds = latest_builds(summary).size() > 1;
    std::vector<Column> columns = {{"row", Align::left}};
    if (builds) {
        columns.push_back({"builds", Align::left});
    }
    for (const Column& column : std::vector<Column>{{"ratio", Align::right},
                                                    {"paired", Align::right},
                                                    {"level", Align::right},
                                                    {"verdict", Align::left},
                                                    {"moved", Align::left},
                                                    {"previous", Align::right}}) {
        columns.push_back(column);
    }
    Table table;
    table.name = "latest";
    table.groups = {{"", columns}};
    for (const RowSummary& row : summary.rows) {
        for (const LatestEntry& latest : row.latest) {
            const HistoryEntry& entry = latest.entry;
            Row line;
            line.summary = row.label == "geomean";
            line.cells.push_back({row.label, ""});
            if (builds) {
                line.cells.push_back({builds_text(entry), "wrap"});
            }
            line.cells.push_back({entry.ratio ? format_ratio(*entry.ratio) : "-", ""});
            line.cells.push_back({estimate_text(entry.paired_ratio), ""});
            line.cells.push_back(
                {entry.paired_ratio ? format_confidence(entry.paired_ratio->confidence) : "-", ""});
            line.cells.push_back(entry.verdict ? verdict_cell(*entry.verdict) : Cell{"-", ""});
            line.cells.push_back(
                {movement_text(entry.moved), entry.moved == Movement::none ? "" : "moved"});
            line.cells.push_back({previous_text(latest.previous), ""});
            table.rows.push_back(std::move(line));
        }
    }
    return table;
}

std::string summary_legend() {
    return "ratio, paired, level, verdict and moved as in each row's table below; previous: the "
           "estimate and interval of the comparison before it of the same two builds on the same "
           "machine with the same instrument, the one it moved against or not, and that "
           "comparison's number.";
}
