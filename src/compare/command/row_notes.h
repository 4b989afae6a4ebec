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

// "call_direct's loop 0x1bb8-0x1bc7 (15 bytes) crosses a 64-byte line at 0x1bc0": the crossing
// loops of `loops`, joined with "and".
std::string crossing_description(const std::vector<LoopSpan>& loops);

// The line-crossing hint for two executables' loops of one row or function, naming them `first`
// and `second`; empty when both or neither have a crossing loop.
std::string line_hint_text(const std::vector<LoopSpan>& first_loops,
                           const std::vector<LoopSpan>& second_loops, const std::string& first,
                           const std::string& second);
