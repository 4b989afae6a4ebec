// The gate of a continuous integration job (--fail-if-slower RATIO): whether any candidate is
// clearly slower than the baseline by more than RATIO in any row. A row counts when its verdict
// is "slower" and the ratio its verdict is judged by (the per-round estimate where the rounds pair
// the builds, else the ratio of medians) exceeds RATIO: both the test and the size of the
// difference must say so, and in the same terms as the verdict. A row whose code is the
// baseline's byte for byte (apart from addresses) never counts: the compiler made the same code,
// so its difference comes from where the code lies or from the machine, and a change of compiler
// or flags did not cause it.
//
// A gate that could not have failed has not passed: where no row fails it but some candidate's
// runs are too few for any of its rows to show a clear difference (a saved baseline of few runs),
// it is undecided. Nor can a gate judge builds measured apart with the machine in two states (a
// saved or stored baseline whose counter reading cost differs from now's as two states of the
// processor do): on a shared host a whole session runs up to twice as slow, so a build measured
// against itself then looks twice as slow, and a slower one may look the same. Such a candidate
// neither fails nor passes: the gate is undecided.
#pragma once

#include <cstddef>
#include <vector>

struct Comparison;

struct GateRow {
    std::size_t candidate = 0;  // index into Comparison::executables
    std::size_t label = 0;
    double ratio = 1;
};

enum class GateOutcome { passed, failed, undecided };

struct GateResult {
    double largest_ratio = 1;  // RATIO
    GateOutcome outcome = GateOutcome::passed;
    std::vector<GateRow> failing;  // clearly slower beyond the ratio, in code of its own
    std::vector<GateRow> excused;  // clearly slower beyond the ratio, in the baseline's code
    // Candidates (indices into Comparison::executables) with code of their own in some row whose
    // runs are too few for any row to show a clear difference: the gate could not fail them.
    std::vector<std::size_t> unjudged;
    // Candidates with code of their own measured apart from the baseline with the machine in
    // another state: none of their rows fails the gate, and none passes it.
    std::vector<std::size_t> across_states;
};

// The gate over every candidate's rows, once the code is attached: the rows in label order, each
// label's candidates in the order given.
GateResult apply_gate(const Comparison& comparison, double largest_ratio);
