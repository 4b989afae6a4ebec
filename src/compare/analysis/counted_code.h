// Callgrind's count of each executed instruction laid onto an executable's code, as the time
// samples are. Callgrind gives every instruction's address where it ran; a position-independent
// executable runs at an address valgrind chose, so the offset of its object is found first: the
// page-aligned shift under which the most counted addresses are instruction starts of the code.
#pragma once

#include <vector>

#include "callgrind_profile.h"
#include "code_costs.h"
#include "instruction_counts.h"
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

// The counts of `counts` laid onto `code`, from whichever profile they were taken from: a whole
// run's (counted_costs, counted_part_costs with measurement_parts) or the kernel runner's
// (runner_code.h). The whole, as one run of the executable executes it; each label's alone. A
// whole run's profile lies on the code whatever it counts of the rows; without a profile, the
// count's failure.
Result<CodeCosts> code_counts(const ProgramCode& code, const InstructionCounts& counts);
Result<std::vector<CodeCosts>> label_code_counts(const ProgramCode& code,
                                                 const InstructionCounts& counts);
