// What the verdict columns mean, said once for the text table and the page alike: the test each
// candidate's verdicts come from, the interval beside them, the corrections and the floor.
#pragma once

#include <string>

#include "comparison.h"

// The test of a candidate's verdicts, for its column title: "paired, signed-rank test" or
// "unpaired, rank-sum test".
std::string verdict_test_title(const CandidateComparison& candidate);

// The legend of the ratio, per-round, p and verdict columns, as one paragraph.
std::string verdict_legend(const Comparison& comparison);
