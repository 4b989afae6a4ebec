// The history of a store as tables, built once for the terminal, Markdown and the page
// (table_model.h): one per row, each stored comparison a line of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history.h"
#include "table_model.h"

// The line above everything: the store, how many of its comparisons are shown and over what time,
// and the filters.
std::string history_title(const History& history);

// Which columns a row's table has beyond those it always has (comparison, tag, time, ratio,
// paired, verdict, moved), and whether its time is cut to the minute.
struct HistoryColumns {
    bool machine = true;
    bool builds = true;
    bool instrument = false;
    bool level = true;
    bool short_time = false;
};

// One table per row of the history, the labels then the geometric mean, headed by the row, with
// every column: the terminal's and Markdown's. The instrument's column is there where the kernel
// runner measured some comparison.
std::vector<Table> history_tables(const History& history);

// The name of an entry's series (same_series): "second / first on bench-1", and " in the kernel
// runner" where it was measured there.
std::string series_name(const HistoryEntry& entry);

// One series of a row as the page shows it: its entries' table without the machine, builds and
// instrument, which its name says, the time to the minute, and the level only where its
// intervals differ.
struct SeriesTable {
    std::string series;
    std::string level;  // of every interval in it; empty where they differ or none has one
    Table table;
    std::size_t comparisons = 0;
};

// A row's tables on the page, one per series in the order each first appears: columns the page
// says once instead of on every line, so that a table fits a narrow window.
std::vector<SeriesTable> history_page_tables(const HistoryRow& row);

// How to read the tables, with every column; how to read tables of the `shown` columns.
std::vector<std::string> history_legend(const History& history);
std::vector<std::string> history_legend(const History& history, const HistoryColumns& shown);

// A stored time, 2026-12-26T01:37:22Z, to the minute: "2026-12-26 01:37"; any other text whole.
std::string short_time(const std::string& created);

// An estimate with its interval, "1.050 [1.030, 1.070]", or "-".
std::string estimate_text(const std::optional<Estimate>& estimate);

// An entry's builds, the candidate over the baseline: "second / first".
std::string builds_text(const HistoryEntry& entry);

// Whether some entry of the history was measured in the kernel runner: then the tables say each
// entry's instrument.
bool shows_instruments(const History& history);

// What an instrument is called in the "instrument" column: "runner" or "whole runs".
const char* instrument_text(Instrument instrument);

// What a movement is called in the "moved" column: "up", "down" or "".
const char* movement_text(Movement movement);
