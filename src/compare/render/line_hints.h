// The line-crossing hint as text: short loops that cross a 64-byte line in one executable and not
// in another, with their addresses, for the row notes, --code and --disasm.
#pragma once

#include <string>
#include <vector>

#include "code_comparison.h"

// "call_direct 0x1bb8-0x1bc6 (15 bytes) across 0x1bc0": the crossing loops of `loops`, each
// with its first and last byte and the start of the line it runs into, joined with ", ".
std::string crossing_description(const std::vector<LoopSpan>& loops);

// The line-crossing hint for two executables' loops of one row or function, naming them `first`
// and `second` ("a loop of 32 bytes or less crosses a 64-byte line in first and none in second:
// call_direct 0x1bb8-0x1bc6 (15 bytes) across 0x1bc0"); empty when both or neither have one.
std::string line_hint_text(const std::vector<LoopSpan>& first_loops,
                           const std::vector<LoopSpan>& second_loops, const std::string& first,
                           const std::string& second);
