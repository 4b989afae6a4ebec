// The notes of a comparison's rows about where the code lies: how much placement moves a figure
// against the difference between the builds, and a short loop that crosses a 64-byte line in one
// build and not in the other.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// For every candidate: a note per row whose verdict placement could explain, one for the rows
// whose difference holds in every placement, and one per row with a line-crossing hint.
std::vector<std::string> row_notes(const Comparison& comparison);
