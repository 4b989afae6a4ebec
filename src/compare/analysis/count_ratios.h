// The exact counts of two executables side by side: per candidate row, its instructions per call
// over the baseline's.
#pragma once

#include "comparison.h"

// Sets each candidate row's count ratio where both it and the baseline were counted.
void attach_count_ratios(Comparison& comparison);
