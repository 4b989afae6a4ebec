// The counts in the terminal's text: the cells of the figures table's count columns, the legend,
// the notes that read each row's count with its ticks, and the simulated misses.
#pragma once

#include <string>

#include "comparison.h"

// Whether any executable of the comparison was counted: the tables then get their count columns.
bool shows_counts(const Comparison& comparison);

// Instructions per call of one label of one executable, or "-" where it was not counted.
std::string count_cell(const Executable& executable, std::size_t label);

// The count ratio of one candidate row, or "-".
std::string count_ratio_cell(const RowComparison& row);

// The legend of the count columns, each row's reading of count and ticks, and, with --count=full,
// the table of simulated misses per call; empty when nothing was counted.
std::string render_counts(const Comparison& comparison);

// "vinc: 1.00x the instructions, ...": each candidate row's reading, the candidate named where
// there are several.
std::vector<std::string> count_readings(const Comparison& comparison);
