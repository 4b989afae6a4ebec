// The code comparison of a set of executables: each kernel function's parts, sizes, instruction
// counts, vector width and calls, what each label's timed span runs, and which code is the same
// as the baseline's.
#pragma once

#include <string>
#include <vector>

#include "code_comparison.h"
#include "machine_code.h"

// The code of each executable, the baseline first, summarised for the kernels' functions
// (kernel_functions.h) and compared with the baseline's; an executable whose code could not be
// read keeps the reason as its problem.
std::vector<ExecutableCode> summarise_code(const std::vector<Result<ProgramCode>>& programs);

// The executable's functions that the timed span of a label starting at `kernel` runs (their base
// names, `kernel` first): everything it reaches by direct calls, jumps or by taking an address,
// from `kernel` and from `reached_at_run_time` (if not empty), functions of the executable only
// (not the PLT).
std::vector<std::string> functions_run(const ProgramCode& code, const std::string& kernel,
                                       const std::string& reached_at_run_time);

// Whether two sets of parts (indexes into each executable's functions) are the same code: each
// part of the first has one of the same name in the second, with the same code. False when
// either is empty.
bool same_parts(const ProgramCode& first, const std::vector<std::size_t>& first_parts,
                const ProgramCode& second, const std::vector<std::size_t>& second_parts);

// Whether two executables hold the same code for the function `name`: the same parts, each the
// same code. False when either has none.
bool same_function(const ProgramCode& first, const ProgramCode& second, const std::string& name);
