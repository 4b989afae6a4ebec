// The counting runs of the tool: the plan every one starts from, and for a comparison of figures,
// after the timing rounds, each executable run now counted (or found in the cache) and its labels'
// counts attributed.
#pragma once

#include <vector>

#include "comparison_input.h"
#include "count_runs.h"
#include "options.h"

// The plan every counting run starts from: `mode`, the cache of default_cache_folder(), and as
// many runs at once as this process may use processors.
CountPlan count_plan(CountMode mode);

// Fills the counts of every program run in this session; a loaded program keeps the counts saved
// with it. A program that cannot be counted gets the reason instead, and the comparison goes on.
void count_programs(const Options& options, std::vector<Program>& programs, bool show_progress);
