// A history measured again in one sitting: stored builds (and executables given beside them)
// measured side by side in one kernel runner, the oldest the baseline, and for each row what the
// sitting says of every build next to what the store said of it then. Plain data, no text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comparison.h"

// One build's line of a row.
struct AgainEntry {
    std::string name;                   // its name in the sitting's headings
    std::optional<StoredBuild> stored;  // where it was stored; none for an executable given
    // Its median in its stored comparison, and that over the baseline's (of medians of two
    // sessions, which the machine's drift between them moves too).
    std::optional<double> then;
    std::optional<double> then_ratio;
    // Its median now, and its comparison with the baseline in the sitting: the ratio of medians,
    // the paired estimate with its interval, the verdict. None where it was not measured now (a
    // stored build whose archive no longer links keeps only its stored numbers).
    std::optional<double> now;
    std::optional<double> ratio;
    std::optional<Estimate> paired_ratio;
    std::optional<Verdict> verdict;
    bool baseline = false;
};

// One row of the tables: the eleven labels, then the geometric mean (which has no figure and no
// verdict, only ratios).
struct AgainRow {
    std::string label;
    std::vector<AgainEntry> entries;  // the sitting's order: the oldest stored build first
};

struct MeasuredAgain {
    std::string store;
    Comparison sitting;
    std::vector<AgainRow> rows;
    // Stored comparisons chosen whose build could not be measured again, and why, in one clause
    // each: they are left out of the sitting.
    std::vector<std::string> left_out;
};

// The rows of `sitting`, whose executables' stored origins are `origins` (one per executable;
// none for an executable given), the first one the baseline.
MeasuredAgain measured_again(const std::string& store, Comparison sitting,
                             const std::vector<std::optional<StoredBuild>>& origins);
