// The line-crossing hint as text: short loops that cross a 64-byte line in one executable and not
// in another, with their addresses, for the row notes, --code and --disasm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_comparison.h"

// "call_direct 0x1bb8-0x1bc6 (15 bytes) across 0x1bc0": the crossing loops of `loops`, each
// with its first and last byte and the start of the line it runs into, joined with ", ". Given
// the row's instructions, the loops the counts show cold are left out and each counted one says
// its share of them ("(15 bytes, 97% of the row's instructions)").
std::string crossing_description(const std::vector<LoopSpan>& loops,
                                 std::uint64_t row_instructions = 0);

// The line-crossing hint for two executables' loops of one row or function, naming them `first`
// and `second` ("a loop of 32 bytes or less crosses a 64-byte line in first and none in second:
// call_direct 0x1bb8-0x1bc6 (15 bytes) across 0x1bc0"); empty when both or neither have one.
// With both rows' instructions counted (0 where not), a loop the counts show cold is no reason
// for the hint, and the hint speaks of "a hot loop".
std::string line_hint_text(const std::vector<LoopSpan>& first_loops,
                           const std::vector<LoopSpan>& second_loops, const std::string& first,
                           const std::string& second, std::uint64_t first_instructions = 0,
                           std::uint64_t second_instructions = 0);
