// The words of the tool's progress lines: what each wait of a minute or a few seconds is, how far
// it is and about how long is left, for standard error while it lasts (command/progress.h).
#pragma once

#include <cstddef>
#include <string>

// The waits that show their progress.
enum class Wait {
    whole_runs,       // one whole run of each executable, for ccbench's own figures
    runner_blocks,    // the kernel runner's slots of blocks
    counting_runner,  // callgrind counting each build's copy in the kernel runner
    counting_runs,    // callgrind counting a whole run of each executable
    sampling_runner,  // perf sampling each build's rows in the kernel runner
    sampling_runs,    // perf sampling runs of each executable
    modelling,        // llvm-mca modelling each row's hottest loop of each executable
};

// "ccbench-compare: counting each build's instructions with callgrind in the kernel runner, 1 of
// 2, about 3 s left": the wait, the steps done of `steps` (none shown for a wait of no steps) and
// the seconds left (none shown below 0: longer than its estimate).
std::string progress_line(Wait wait, std::size_t done, std::size_t steps, double seconds_left);
