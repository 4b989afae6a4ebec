// Measuring in the kernel runner: every build's kernels linked into one process and timed in
// alternating blocks over drawn placements, with one whole run of each executable for ccbench's
// own figures beside them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comparison_input.h"
#include "result.h"
#include "runner.h"
#include "runner_settings.h"

struct RunnerMeasureSettings {
    RunnerSettings runner;
    RunSettings run;
    int processor = -1;        // --cpu N; -1: chosen here
    std::uint64_t seed = 0;    // draws the placements and the plan
    std::string cache_folder;  // where runners are kept
    // What follows the blocks, for the plan said before them: the counts (none, in the runner, or
    // whole runs of each executable for --count full) and the sampled runs (0: none).
    bool count = false;
    bool count_whole_runs = false;
    unsigned sampled_runs = 0;
};

// The reason each program run now cannot be measured in the kernel runner: none where every one
// has a kernel archive that is its own (read/kernel_archive.h). Fills each program's archive.
std::vector<RunnerFallback> find_archives(std::vector<Program>& programs);

// Makes the runner of the programs' archives, pins this process to one processor, checks and
// calibrates the runner, draws the plan of blocks and says it on a terminal with everything else
// the comparison will take (whole runs, counts, sampling), runs each executable once whole (its
// figures are ccbench's own, kept as the program's whole_run; a stored build measured again from
// its archive has no executable, so neither whole run nor sampling), measures the blocks, and fills
// each program's runs, layouts (its copies) and reading cost (the empty spans) from its blocks, and
// the session's runner, reading cost, runs and time. Where the runner cannot be made, nothing is
// measured and the result is false, with the reason in the session's runner_fallbacks; a run that
// fails or a copy that does not compute what ccbench computes is a failure.
Result<bool> measure_in_runner(std::vector<Program>& programs,
                               const RunnerMeasureSettings& settings, Session& session);
