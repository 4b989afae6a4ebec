// A kernel runner's blocks as each build's figures (block_figures.h says how).
#pragma once

#include <cstddef>

#include "block_figures.h"
#include "runner_measurement.h"

// The blocks of build `build` of `runner` in `result`, each block's copy the copy's index within
// its build (RunnerCopy::copy), as RunnerBuild holds them.
std::vector<MeasuredBlock> build_blocks(const KernelRunner& runner, const PlanResult& result,
                                        std::size_t build);

// The figures of build `build` of `runner` from the blocks of `result`.
RunnerFigures runner_figures(const KernelRunner& runner, const PlanResult& result,
                             std::size_t build);
