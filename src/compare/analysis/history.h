// The history of a store: per row, the stored comparisons in time order with what each said of
// it, and where a ratio moved outside what the comparison before it allowed. Plain data, built
// from the stored records; no text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comparison.h"
#include "stored_comparison.h"

// Where an estimate lies against the interval of the previous comparison of the same builds.
enum class Movement { none, up, down };

// One stored comparison's answer for one row, for one candidate against its baseline.
struct HistoryEntry {
    std::int64_t comparison = 0;  // its id in the store
    std::string tag;
    std::string created;  // when the comparison began
    std::string host;
    std::string processor;
    std::string baseline;  // the builds' names
    std::string candidate;
    Instrument instrument = Instrument::whole_runs;  // how its comparison measured them
    std::optional<double> ratio;                     // of medians
    std::optional<Estimate> paired_ratio;  // per round, with its interval, where rounds paired
    // The estimate the verdict was judged by: per round where there is one, else the ratio.
    std::optional<double> estimate;
    std::optional<VerdictTest> verdict_test;  // none for the geometric mean, which has no verdict
    std::optional<Verdict> verdict;
    // Against the previous entry of the same two builds on the same host measured with the same
    // instrument: the estimate above its interval (up), below it (down), or within it, or either
    // has none to compare (none). A ratio measured in whole runs and one measured in the kernel
    // runner are of two instruments: one never moves against the other.
    Movement moved = Movement::none;
};

// One row of the tables, the eleven labels and then the geometric mean.
struct HistoryRow {
    std::string label;                  // the report label, or "geomean"
    std::vector<HistoryEntry> entries;  // in time order
};

// Which stored comparisons the history shows: those with this tag, with a build of this name (or
// SHA-256), made on this machine (its host name or its processor); empty: any.
struct HistoryFilter {
    std::string tag;
    std::string build;
    std::string machine;
};

struct History {
    std::string store;  // the file it was read from, as given
    HistoryFilter filter;
    std::size_t stored = 0;           // comparisons in the store
    std::vector<std::int64_t> shown;  // the ids of those shown, in time order
    // The labels then the geometric mean, each without entries when no comparison is shown.
    std::vector<HistoryRow> rows;
};

// Whether two entries are of one series: the same two builds on the same host measured with the
// same instrument. An entry moves only against the one before it of its own series.
bool same_series(const HistoryEntry& one, const HistoryEntry& other);

// The history of `stored` (in time order, as the store at `store` gives them) that `filter` lets
// through. With a build named, only the pairs of builds it is in.
History history_of(const std::string& store, const std::vector<StoredComparison>& stored,
                   const HistoryFilter& filter);

// How many of the latest comparisons shown the history's page shows in full, in each row's chart
// and table: a page of every one of thousands would weigh tens of megabytes, and its charts would
// be unreadable. The older ones are summed up.
constexpr std::size_t page_comparisons = 100;

// What a row's entries before the latest comparisons come to.
struct OlderEntries {
    std::size_t comparisons = 0;
    std::size_t entries = 0;  // more than comparisons where one has several candidates
    std::string first;        // when the first and the last of them began
    std::string last;
    // Entries of each verdict (the geometric mean's have none), and of each movement.
    std::size_t faster = 0;
    std::size_t slower = 0;
    std::size_t no_clear_difference = 0;
    std::size_t moved_up = 0;
    std::size_t moved_down = 0;
    std::optional<double> lowest;  // of their estimates
    std::optional<double> highest;
};

// The history with each row's entries of its `latest` comparisons alone, and, row by row, what
// the older ones come to (nothing where there are none).
struct LatestHistory {
    History latest;
    std::vector<OlderEntries> older;  // one per row
};
LatestHistory latest_of(const History& history, std::size_t latest);

// What the latest comparison shown says of a row for one of its candidates, and the entry of the
// same series before it that its movement was judged against.
struct LatestEntry {
    HistoryEntry entry;
    std::optional<HistoryEntry> previous;  // none: the first of its series
};

struct RowSummary {
    std::string label;
    std::vector<LatestEntry> latest;  // one per candidate of the latest comparison
};

// The latest comparison shown, row by row, and what changed with it: the rows where one of its
// estimates moved outside the interval of the comparison before it (the tables' "moved").
struct HistorySummary {
    std::int64_t comparison = 0;  // its id; 0 when no comparison is shown
    std::vector<RowSummary> rows;
    std::vector<std::string> moved_up;  // the labels of the rows that moved, in the rows' order
    std::vector<std::string> moved_down;
    // The labels' latest verdicts, entry by entry (the geometric mean has none).
    std::size_t faster = 0;
    std::size_t slower = 0;
    std::size_t no_clear_difference = 0;
};
HistorySummary summary_of(const History& history);
