// A history measured again in one sitting (measured_again.h) as text: the sitting's header with
// its notes, then a table per row of each build's figure then and now, the stored trend beside
// the sitting's, and how to read them.
#pragma once

#include <string>
#include <vector>

#include "measured_again.h"
#include "table_model.h"

// One table per row, the labels then the geometric mean, headed by the row.
std::vector<Table> measured_again_tables(const MeasuredAgain& again);

// How to read the tables.
std::vector<std::string> measured_again_legend(const MeasuredAgain& again);

// What --history --measure-again prints.
std::string render_measured_again_text(const MeasuredAgain& again);
