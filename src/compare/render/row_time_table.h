// `ccbench-compare --code`'s table of where each row's time goes: per row, each function its span
// runs (each part on a line of its own) with its share of the row's time samples in every
// executable, what lay elsewhere while the row was measured, and the measurement apart.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// The table with its legend, or empty where no executable's runs were sampled.
std::string render_row_times(const std::vector<Executable>& executables);
