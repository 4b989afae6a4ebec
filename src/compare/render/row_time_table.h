// `ccbench-compare --code`'s table of where each row's time goes: per row, each function its span
// runs (each part on a line of its own) with its share of the row's time samples in every
// executable, what lay elsewhere while the row was measured, and the measurement apart.
#pragma once

#include <optional>
#include <vector>

#include "comparison.h"
#include "table_model.h"

// The table with its legend; none where some executable's runs were not sampled.
std::optional<Table> row_time_table(const std::vector<Executable>& executables);
