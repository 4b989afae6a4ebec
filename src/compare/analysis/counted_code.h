// Callgrind's count of each executed instruction laid onto an executable's code, as the time
// samples are. Callgrind gives every instruction's address where it ran; a position-independent
// executable runs at an address valgrind chose, so the offset of its object is found first: the
// page-aligned shift under which the most counted addresses are instruction starts of the code.
#pragma once

#include <vector>

#include "callgrind_file.h"
#include "code_costs.h"
#include "result.h"

// Callgrind's count of executed instructions (its event "Ir") over the whole run, laid onto
// `code`: the object whose addresses fit the code's instructions best is the executable, every
// other object lies outside it. A failure when the profile counts no instructions or no object
// fits: fewer than half of its addresses are instruction starts under any shift.
Result<CodeCosts> counted_costs(const ProgramCode& code, const CallgrindProfile& profile);

// The same for each of `parts` of the profile: each instruction's count in that stretch of the
// run (a label's measurement: measurement_parts in label_counts.h), the executable found among the
// objects of the whole profile, where its addresses are many.
Result<std::vector<CodeCosts>> counted_part_costs(const ProgramCode& code,
                                                  const CallgrindProfile& profile,
                                                  const std::vector<const CallgrindPart*>& parts);
