#include "history_tables.h"

#include "tables.h"
#include "text_layout.h"

namespace {

std::string ratio_text(const std::optional<double>& ratio) {
    return ratio ? format_ratio(*ratio) : "-";
}

std::string estimate_text(const std::optional<Estimate>& estimate) {
    return estimate ? format_ratio(estimate->value) + " [" + format_ratio(estimate->low) + ", " +
                          format_ratio(estimate->high) + "]"
                    : "-";
}

Row entry_row(const HistoryEntry& entry, bool instruments) {
    Row row;
    row.cells = {{std::to_string(entry.comparison), ""},
                 {entry.tag.empty() ? "-" : entry.tag, ""},
                 {entry.created, ""},
                 {entry.host, ""},
                 {entry.candidate + " / " + entry.baseline, ""},
                 {ratio_text(entry.ratio), ""},
                 {estimate_text(entry.paired_ratio), ""},
                 {entry.paired_ratio ? format_confidence(entry.paired_ratio->confidence) : "-", ""},
                 entry.verdict ? verdict_cell(*entry.verdict) : Cell{"-", ""},
                 {movement_text(entry.moved), ""}};
    if (instruments) {
        row.cells.insert(row.cells.begin() + 5, {instrument_text(entry.instrument), ""});
    }
    return row;
}

}  // namespace

const char* instrument_text(Instrument instrument) {
    return instrument == Instrument::kernel_runner ? "runner" : "whole runs";
}

bool shows_instruments(const History& history) {
    for (const HistoryRow& row : history.rows) {
        for (const HistoryEntry& entry : row.entries) {
            if (entry.instrument != Instrument::whole_runs) {
                return true;
            }
        }
    }
    return false;
}

const char* movement_text(Movement movement) {
    switch (movement) {
        case Movement::up: return "up";
        case Movement::down: return "down";
        case Movement::none: break;
    }
    return "";
}

std::string history_title(const History& history) {
    std::string title = "ccbench-compare history of " + history.store + ": " +
                        std::to_string(history.shown.size()) + " of " +
                        std::to_string(history.stored) + " stored comparisons";
    if (!history.rows.empty() && !history.rows.front().entries.empty()) {
        const std::vector<HistoryEntry>& entries = history.rows.front().entries;
        title += ", " + entries.front().created + " to " + entries.back().created;
    }
    std::vector<std::string> filters;
    const HistoryFilter& filter = history.filter;
    if (!filter.tag.empty()) {
        filters.push_back("tag " + filter.tag);
    }
    if (!filter.build.empty()) {
        filters.push_back("build " + filter.build);
    }
    if (!filter.machine.empty()) {
        filters.push_back("machine " + filter.machine);
    }
    return filters.empty() ? title : title + " (" + joined(filters, ", ") + ")";
}

std::vector<Table> history_tables(const History& history) {
    std::vector<Column> columns = {{"comparison", Align::right}, {"tag", Align::left},
                                   {"time", Align::left},        {"machine", Align::left},
                                   {"builds", Align::left},      {"ratio", Align::right},
                                   {"paired", Align::right},     {"level", Align::right},
                                   {"verdict", Align::left},     {"moved", Align::left}};
    // Only where the kernel runner measured some comparison: a history of whole runs alone reads
    // as it always did.
    const bool instruments = shows_instruments(history);
    if (instruments) {
        columns.insert(columns.begin() + 5, {"instrument", Align::left});
    }
    std::vector<Table> tables;
    for (const HistoryRow& row : history.rows) {
        Table table;
        table.name = "history";
        table.heading = row.label;
        table.groups = {{"", columns}};
        for (const HistoryEntry& entry : row.entries) {
            table.rows.push_back(entry_row(entry, instruments));
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

std::vector<std::string> history_legend(const History& history) {
    if (!shows_instruments(history)) {
        return {
            "Each row's stored comparisons in the order they ran. comparison: its number in the "
            "store; tag: the --tag it was stored with; time: when it began; machine: the host it "
            "ran on; builds: the candidate over the baseline, by name.",
            "ratio: the candidate's median over the baseline's. paired: the estimate of the "
            "comparison's paired test of its rounds, with its interval, where the rounds paired "
            "the builds (the test its JSON names); - for a saved baseline. level: the interval's "
            "confidence, the "
            "comparison's own (each row's, so that its rows hold together with 95%). verdict: "
            "as the comparison gave it; the geometric mean has none.",
            "moved: up or down where the estimate (paired where there is one, else the ratio) "
            "lies above or below the interval of the previous comparison of the same two builds "
            "on the same machine: a change that comparison's noise does not account for."};
    }
    return {
        "Each row's stored comparisons in the order they ran. comparison: its number in the "
        "store; tag: the --tag it was stored with; time: when it began; machine: the host it "
        "ran on; builds: the candidate over the baseline, by name; instrument: how it measured "
        "them, in the kernel runner (runner: every build's kernels in one process, a block of "
        "calls at a time over drawn placements) or in whole runs of each executable in turn.",
        "ratio: the candidate's median over the baseline's. paired: the estimate of the "
        "comparison's paired test, of its rounds or, in the kernel runner, of its pairs of "
        "placements, with its interval, where they paired the builds (the test its JSON "
        "names); - for a saved baseline. level: the interval's confidence, the comparison's own "
        "(each row's, so that its rows hold together with 95%). verdict: as the comparison "
        "gave it; the geometric mean has none.",
        "moved: up or down where the estimate (paired where there is one, else the ratio) "
        "lies above or below the interval of the previous comparison of the same two builds "
        "on the same machine with the same instrument: a change that comparison's noise does "
        "not account for. A ratio of the kernel runner never moves against one of whole runs: "
        "the two instruments measure the builds differently."};
}
