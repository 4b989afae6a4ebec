#include "history_tables.h"

#include <algorithm>

#include "tables.h"
#include "text_layout.h"

namespace {

std::string ratio_text(const std::optional<double>& ratio) {
    return ratio ? format_ratio(*ratio) : "-";
}

bool digits(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

// The columns of a row's table and each entry's cell in them, in order.
struct EntryColumn {
    Column column;
    Cell (*cell)(const HistoryEntry&);
};

Cell tag_cell(const HistoryEntry& entry) { return {entry.tag.empty() ? "-" : entry.tag, "wrap"}; }
Cell paired_cell(const HistoryEntry& entry) { return {estimate_text(entry.paired_ratio), ""}; }
Cell level_cell(const HistoryEntry& entry) {
    return {entry.paired_ratio ? format_confidence(entry.paired_ratio->confidence) : "-", ""};
}
Cell verdict_of(const HistoryEntry& entry) {
    return entry.verdict ? verdict_cell(*entry.verdict) : Cell{"-", ""};
}
Cell moved_cell(const HistoryEntry& entry) {
    return {movement_text(entry.moved), entry.moved == Movement::none ? "" : "moved"};
}

std::vector<EntryColumn> entry_columns(const HistoryColumns& shown) {
    std::vector<EntryColumn> columns = {{{"comparison", Align::right},
                                         [](const HistoryEntry& entry) {
                                             return Cell{std::to_string(entry.comparison), ""};
                                         }},
                                        {{"tag", Align::left}, tag_cell}};
    if (shown.short_time) {
        columns.push_back({{"time", Align::left}, [](const HistoryEntry& entry) {
                               return Cell{short_time(entry.created), ""};
                           }});
    } else {
        columns.push_back({{"time", Align::left}, [](const HistoryEntry& entry) {
                               return Cell{entry.created, ""};
                           }});
    }
    if (shown.machine) {
        columns.push_back({{"machine", Align::left}, [](const HistoryEntry& entry) {
                               return Cell{entry.host, "wrap"};
                           }});
    }
    if (shown.builds) {
        columns.push_back({{"builds", Align::left}, [](const HistoryEntry& entry) {
                               return Cell{builds_text(entry), "wrap"};
                           }});
    }
    if (shown.instrument) {
        columns.push_back({{"instrument", Align::left}, [](const HistoryEntry& entry) {
                               return Cell{instrument_text(entry.instrument), ""};
                           }});
    }
    columns.push_back({{"ratio", Align::right}, [](const HistoryEntry& entry) {
                           return Cell{ratio_text(entry.ratio), ""};
                       }});
    columns.push_back({{"paired", Align::right}, paired_cell});
    if (shown.level) {
        columns.push_back({{"level", Align::right}, level_cell});
    }
    columns.push_back({{"verdict", Align::left}, verdict_of});
    columns.push_back({{"moved", Align::left}, moved_cell});
    return columns;
}

Table entries_table(const std::string& label, const std::vector<HistoryEntry>& entries,
                    const HistoryColumns& shown) {
    const std::vector<EntryColumn> columns = entry_columns(shown);
    Table table;
    table.name = "history";
    table.heading = label;
    table.groups = {{"", {}}};
    for (const EntryColumn& column : columns) {
        table.groups.front().columns.push_back(column.column);
    }
    for (const HistoryEntry& entry : entries) {
        Row line;
        for (const EntryColumn& column : columns) {
            line.cells.push_back(column.cell(entry));
        }
        table.rows.push_back(std::move(line));
    }
    return table;
}

// The level of every interval of `entries` ("99.64%"); empty where two differ or none has one.
// An entry without an interval (a saved baseline's) has no level to differ.
std::string shared_level(const std::vector<HistoryEntry>& entries) {
    std::optional<std::string> shared;
    for (const HistoryEntry& entry : entries) {
        if (!entry.paired_ratio) {
            continue;
        }
        const std::string level = format_confidence(entry.paired_ratio->confidence);
        if (shared && *shared != level) {
            return "";
        }
        shared = level;
    }
    return shared.value_or("");
}

}  // namespace

// An estimate of 1.1 between 1.0 and 1.2 is laid out as value [low, high], each number in the
// digits format_ratio gives.
std::string estimate_text(const std::optional<Estimate>& estimate) {
    return estimate ? format_ratio(estimate->value) + " [" + format_ratio(estimate->low) + ", " +
                          format_ratio(estimate->high) + "]"
                    : "-";
}

std::string builds_text(const HistoryEntry& entry) {
    return entry.candidate + " / " + entry.baseline;
}

std::string short_time(const std::string& created) {
    // 2026-12-26T01:37:22Z, as the store keeps it; anything else is shown whole.
    if (created.size() == 20 && digits(created, 0, 4) && created[4] == '-' &&
        digits(created, 5, 2) && created[7] == '-' && digits(created, 8, 2) && created[10] == 'T' &&
        digits(created, 11, 2) && created[13] == ':' && digits(created, 14, 2) &&
        created[16] == ':' && digits(created, 17, 2) && created[19] == 'Z') {
        return created.substr(0, 10) + " " + created.substr(11, 5);
    }
    return created;
}

std::string series_name(const HistoryEntry& entry) {
    return builds_text(entry) + " on " + entry.host +
           (entry.instrument == Instrument::kernel_runner ? " in the kernel runner" : "");
}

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

// The words serve both the table's last column and the JSON. The switch has no default, so a
// compiler that warns of unhandled enumerators will point here when a movement is added.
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
    // The time span is read from the first row's first and last entries, which relies on entries
    // standing in the order they ran. Both checks are needed before front() and back(); with a
    // single entry the same time appears twice.
    if (!history.rows.empty() && !history.rows.front().entries.empty()) {
        const std::vector<HistoryEntry>& entries = history.rows.front().entries;
        title += ", " + entries.front().created + " to " + entries.back().created;
    }
    // Only filters that are set are listed. A tag a and a build b end the title with "(tag a,
    // build b)"; with none set the brackets are left out too.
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
    // The instrument only where the kernel runner measured some comparison: a history of whole
    // runs alone reads as it always did.
    const HistoryColumns shown{true, true, shows_instruments(history), true, false};
    std::vector<Table> tables;
    for (const HistoryRow& row : history.rows) {
        tables.push_back(entries_table(row.label, row.entries, shown));
    }
    return tables;
}

std::vector<SeriesTable> history_page_tables(const HistoryRow& row) {
    std::vector<std::vector<HistoryEntry>> series;
    for (const HistoryEntry& entry : row.entries) {
        auto found = std::find_if(series.begin(), series.end(), [&](const auto& each) {
            return same_series(each.front(), entry);
        });
        if (found == series.end()) {
            series.push_back({entry});
        } else {
            found->push_back(entry);
        }
    }
    std::vector<SeriesTable> tables;
    for (const std::vector<HistoryEntry>& entries : series) {
        const std::string level = shared_level(entries);
        const HistoryColumns shown{false, false, false, level.empty(), true};
        tables.push_back({series_name(entries.front()), level,
                          entries_table(row.label, entries, shown), entries.size()});
    }
    return tables;
}

std::vector<std::string> history_legend(const History& history) {
    return history_legend(history, {true, true, shows_instruments(history), true, false});
}

std::vector<std::string> history_legend(const History& history, const HistoryColumns& shown) {
    const bool runner = shows_instruments(history);
    std::string columns = "Each row's stored comparisons in the order they ran";
    if (!shown.builds) {
        columns +=
            ", a table for each pair of builds on one machine measured with one instrument, "
            "named above it where the page has several";
        if (runner) {
            columns +=
                " (in the kernel runner: every build's kernels in one process, a block of calls "
                "at a time over drawn placements; else in whole runs of each executable in turn)";
        }
    }
    columns +=
        ". comparison: its number in the store; tag: the --tag it was stored with; time: when it "
        "began";
    if (shown.short_time) {
        columns += ", in UTC to the minute (the text, Markdown and JSON give the second)";
    }
    if (shown.machine) {
        columns += "; machine: the host it ran on";
    }
    if (shown.builds) {
        columns += "; builds: the candidate over the baseline, by name";
    }
    if (shown.instrument) {
        columns +=
            "; instrument: how it measured them, in the kernel runner (runner: every build's "
            "kernels in one process, a block of calls at a time over drawn placements) or in "
            "whole runs of each executable in turn";
    }
    std::string figures =
        "ratio: the candidate's median over the baseline's. paired: the estimate of the "
        "comparison's paired test";
    figures += runner ? ", of its rounds or, in the kernel runner, of its pairs of placements, "
                        "with its interval, where they paired the builds"
                      : " of its rounds, with its interval, where the rounds paired the builds";
    figures +=
        " (the test its JSON names); - for a saved baseline. level: the interval's confidence, "
        "the comparison's own (each row's, so that its rows hold together with 95%)";
    if (!shown.level) {
        figures += ", named above the table instead where all its comparisons have the same";
    }
    figures += ". verdict: as the comparison gave it; the geometric mean has none.";
    std::string moved =
        "moved: up or down where the estimate (paired where there is one, else the ratio) lies "
        "above or below the interval of the previous comparison of the same two builds on the "
        "same machine";
    moved += runner ? " with the same instrument: a change that comparison's noise does not "
                      "account for. A ratio of the kernel runner never moves against one of "
                      "whole runs: the two instruments measure the builds differently."
                    : ": a change that comparison's noise does not account for.";
    return {columns + ".", figures, moved};
}
