// The counting runs of the tool: for a comparison of figures, after the timing rounds, each
// executable run now counted (or found in the cache) and its labels' counts attributed; for
// --disasm, each side's executed instructions laid onto its code.
#pragma once

#include <vector>

#include "code_costs.h"
#include "comparison_input.h"
#include "count_runs.h"
#include "options.h"
#include "result.h"

// The plan every counting run starts from: `mode`, the cache of default_cache_folder(), and as
// many runs at once as this process may use processors.
CountPlan count_plan(CountMode mode);

// Fills the counts of every program run in this session; a loaded program keeps the counts saved
// with it. A program that cannot be counted gets the reason instead, and the comparison goes on.
void count_programs(const Options& options, std::vector<Program>& programs, bool show_progress);

// The executed instructions of each of `codes`' executables, from the counting run of the
// comparison's count column: cached by the executable's content, so that --disasm after a
// comparison of the same builds runs nothing more.
std::vector<Result<CodeCosts>> counted_code(const std::vector<const ProgramCode*>& codes);
