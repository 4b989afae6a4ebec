// Short names of the executables for headings and column titles.
#pragma once

#include <string>
#include <vector>

#include "comparison_input.h"

// The name of each one's folder when those are distinct and short (build/first/ccbench is
// "first"), otherwise "A", "B", ...
std::vector<std::string> display_names(const std::vector<Program>& programs);
