// `ccbench-compare --code`'s table of where each row's time goes: per row, each function its span
// runs (each part on a line of its own) with its share of the row's time samples in every
// executable, what lay elsewhere while the row was measured, and the measurement apart.
#pragma once

#include <string>
#include <vector>

#include "hot_spots.h"

// The table with its legend; one line saying why where no executable has samples. `names`: the
// executables' short names, baseline first.
std::string render_row_times(const HotSpots& spots, const std::vector<std::string>& names);
