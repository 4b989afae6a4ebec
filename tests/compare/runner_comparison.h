// Comparisons measured in the kernel runner, made up here from fixed blocks: what the JSON, the
// store, the history and the renderings hold of a runner's archives, copies, blocks and session.
#pragma once

#include <cstddef>
#include <string>

#include "comparison.h"

// The placements of each build and the blocks of each row of a placement.
constexpr std::size_t runner_placements = 9;
constexpr std::size_t runner_sweeps = 4;

// A build named `name` ("first", "second", ...) in build/<name>/, measured in the kernel runner as
// build `build` of it: its archive, copies at drawn offsets and blocks of every row of every copy
// (build 1 half the ticks of build 0 in "copy" and 2.8 times them in "ctsort", the same
// elsewhere, build 2 at 3/4 of build 1), its runs, copies and reading costs from those blocks,
// ccbench's own figures from a whole run.
Program runner_program(const std::string& name, std::size_t build);

// Callgrind's counts of build `build`'s copy.
InstructionCounts runner_counts(std::size_t build);

// `builds` builds (2 or 3: first, second, third) measured in one kernel runner, the plan and
// session as the runner leaves them; with `loaded_baseline`, the baseline loaded from a saved
// comparison measured in another runner (its blocks pair with none of the others').
Comparison runner_comparison(std::size_t builds = 2, bool loaded_baseline = false);
