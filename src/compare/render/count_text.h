// The counts in words and cells: the count columns of the figures table, their legend, the notes
// that read each row's count with its ticks, and the simulated misses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comparison.h"
#include "count_with_ticks.h"
#include "table_model.h"

// "same code, same count: the tick difference is not the compiler's", "1.12x the instructions,
// 2.17x the net ticks: the difference is mostly latency", ...
std::string count_note(const CountWithTicks& counted);

// Whether any executable of the comparison was counted: the figures table then has the count
// columns.
bool shows_counts(const Comparison& comparison);

// Instructions per call of one label of one executable, or "-" where it was not counted.
std::string count_cell(const Executable& executable, std::size_t label);

// The count ratio of one candidate row, or "-".
std::string count_ratio_cell(const RowComparison& row);

// Which count columns a legend is for: each executable's instructions per call, each candidate's
// ratio of them, or both in one table.
enum class CountColumns { instrs, ratio, both };

// What the count columns mean, under the table that holds them.
std::string count_legend(CountColumns columns = CountColumns::both);

// "vinc: same count, ...": each candidate row's count with its ticks, the candidate named where
// there are several.
std::vector<std::string> count_with_ticks_notes(const Comparison& comparison);

// Why an executable has no counts, as a note; empty where it has them or none were asked for.
std::string missing_counts_note(const Executable& executable);

// Whether any executable was counted with callgrind's cache and branch simulation (--count=full).
bool shows_simulation(const Comparison& comparison);

// An executable's simulated branch mispredictions, L1 and LL misses per call of one label, or
// three "-" where it was not simulated.
std::vector<std::string> simulated_cells(const Executable& executable, std::size_t label);

// What the simulated figures are: a model's, not this processor's.
std::string simulation_legend();

// Those notes as a list, "Counts with ticks", for the terminal, the page and Markdown.
ListSection counts_list(const Comparison& comparison);
