// The counting step of a comparison of figures: after the timing rounds, each executable run now
// is counted (or found in the cache) and its labels' counts attributed.
#pragma once

#include <vector>

#include "comparison_input.h"
#include "options.h"

// Fills the counts of every program run in this session; a loaded program keeps the counts saved
// with it. A program that cannot be counted gets the reason instead, and the comparison goes on.
void count_programs(const Options& options, std::vector<Program>& programs, bool show_progress);
