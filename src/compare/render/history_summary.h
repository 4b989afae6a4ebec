// The summary that opens the history's page: what the latest comparison said of each row and what
// moved with it, worded from the analysis' summary (history.h).
#pragma once

#include <string>
#include <vector>

#include "history.h"
#include "table_model.h"

// The latest comparison (its number, tag, time, machine, builds, instrument and verdicts) and the
// rows whose estimate moved with it, in sentences; none when no comparison is shown.
std::vector<std::string> summary_sentences(const HistorySummary& summary);

// A line per row and candidate of the latest comparison: its ratio, its estimate with the
// interval and level, its verdict, whether it moved, and the estimate of the comparison before it
// of the same series that it was judged against.
Table summary_table(const HistorySummary& summary);

// How to read the summary's table.
std::string summary_legend();
