// One candidate of a larger comparison with the baseline, as a comparison of two: what a
// rendering of two builds shows, block by block, for each candidate of several.
#pragma once

#include <cstddef>

#include "comparison.h"

// The baseline and executables[candidate] (1, 2, ...) with everything computed for them and their
// names, the candidate's results unchanged (its verdicts stay those corrected over its own rows);
// the notes are left out, being the whole comparison's.
Comparison baseline_and(const Comparison& comparison, std::size_t candidate);
