// Callgrind's count of each executed instruction laid onto an executable's code, as the time
// samples are. Callgrind gives every instruction's address where it ran; a position-independent
// executable runs at an address valgrind chose, so the offset of its object is found first: the
// page-aligned shift under which the most counted addresses are instruction starts of the code.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "callgrind_file.h"
#include "code_costs.h"

// Counts by object and address, as callgrind_file.h's instruction_costs gives them.
using ObjectCosts = std::map<std::string, std::map<std::uint64_t, Costs>>;

// Lays `event` (an index into each address's costs) of `counts` onto `code`: the object whose
// addresses fit the code's instructions best is the executable, every other object lies outside
// it. False, with `problem`, when no object fits: fewer than half of its addresses are
// instruction starts under any shift.
bool lay_counts(const ProgramCode& code, const ObjectCosts& counts, std::size_t event,
                CodeCosts& costs, std::string& problem);
