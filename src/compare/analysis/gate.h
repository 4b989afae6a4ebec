// The gate of a continuous integration job (--fail-if-slower RATIO): whether any candidate is
// clearly slower than the baseline by more than RATIO in any row. A row counts when its verdict
// is "slower" and the ratio its verdict is judged by (the per-round estimate where the rounds pair
// the builds, else the ratio of medians) exceeds RATIO: both the test and the size of the
// difference must say so, and in the same terms as the verdict. A row whose code is the baseline's byte for byte (apart
// from addresses) never counts: the compiler made the same code, so its difference comes from
// where the code lies or from the machine, and a change of compiler or flags did not cause it.
#pragma once

#include <cstddef>
#include <vector>

#include "comparison.h"

struct GateRow {
    std::size_t candidate = 0;  // index into Comparison::executables
    std::size_t label = 0;
    double ratio = 1;
};

struct GateResult {
    std::vector<GateRow> failing;  // clearly slower beyond the ratio, in code of its own
    std::vector<GateRow> excused;  // clearly slower beyond the ratio, in the baseline's code
};

// The rows in label order, each label's candidates in the order given.
GateResult apply_gate(const Comparison& comparison, double largest_ratio);
