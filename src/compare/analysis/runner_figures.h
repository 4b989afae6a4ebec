// A kernel runner's blocks as each build's figures: the runs a comparison's statistics read.
//
// Each copy of a build is one of its placements (a layout, in the comparison's words), and each
// of its runs holds one block of every row of that copy: the first run the first block of each
// row in the order measured, and so on, as many runs as the copy's row with the fewest blocks has.
// A figure is a block's mean ticks per call, its two readings included as ccbench's figures
// include theirs; the reading cost of a run is the mean empty span of its blocks. Copy p of one
// build and copy p of another were measured in the same slots, block for block, so run r of the
// one pairs with run r of the other.
#pragma once

#include <cstddef>
#include <vector>

#include "comparison_input.h"
#include "runner_measurement.h"

struct RunnerFigures {
    std::vector<Figures> runs;
    std::vector<std::size_t> run_layouts;   // per run, its copy within the build
    std::vector<double> run_reading_costs;  // per run, the mean empty span of its blocks
    ReadingCost reading_cost;               // every block's mean empty span, in the order measured
};

// The figures of build `build` of `runner` from the blocks of `result`.
RunnerFigures runner_figures(const KernelRunner& runner, const PlanResult& result,
                             std::size_t build);
