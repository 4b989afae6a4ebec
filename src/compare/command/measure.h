// Making the runs of a comparison: the processor, the warm-up, the budget planned from its pace,
// and rounds until the fixed count, the planned rounds, the budget's time, or until the stopping
// rule says the answer is clear.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comparison_input.h"
#include "runner.h"
#include "stopping_rule.h"

struct MeasureSettings {
    unsigned fixed_runs = 0;  // --runs N; 0: the budget's rounds, or until the stopping rule stops
    unsigned unpaired_runs = 9;  // rounds where nothing pairs with the baseline
    StoppingSettings stopping;
    RunSettings run;
    int processor = -1;             // --cpu N; -1: chosen here
    std::uint64_t layout_seed = 0;  // draws each program's layout per round
};

// Pins this process to one processor, runs each program once to warm it up (the figures thrown
// away) and, without a fixed number of rounds, plans the budget from that round's time (saying on
// standard error when it cannot hold a verdict's rounds, and on a terminal what it planned), then
// the rounds, each program in one of its layouts per round, drawn from the seed. Fills each
// program's runs and the session's budget, reading cost, looks, stop reason, the share of the
// error its last look spends, run time and pinning. Fails as soon as a run fails.
Status make_runs(std::vector<Program>& programs, const MeasureSettings& settings, Session& session);
