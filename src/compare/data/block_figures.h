// A build's blocks in the kernel runner as its figures: the runs a comparison's statistics read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "comparison_input.h"

// A build's blocks as its figures: the runs a comparison's statistics read.
//
// Each copy of a build is one of its placements (a layout, in the comparison's words), and each
// of its runs holds one block of every row of that copy: the first run the first block of each
// row in the order measured, and so on, as many runs as the copy's row with the fewest blocks has.
// A figure is a block's mean ticks per call of the calls no interruption lengthened (a call the
// scheduler interrupted holds another program's slice; the driver tells them apart), its two
// readings included as ccbench's figures include theirs; the reading cost of a run is the mean
// empty span of its blocks. Copy p of one build and copy p of another were measured in the same
// slots, block for block, so run r of the one pairs with run r of the other.
struct RunnerFigures {
    std::vector<Figures> runs;
    std::vector<std::size_t> run_layouts;   // per run, its copy within the build
    std::vector<double> run_reading_costs;  // per run, the mean empty span of its blocks
    ReadingCost reading_cost;               // every block's mean empty span, in the order measured
};

// The figures of the blocks of a build's `copies` copies (each block's copy an index among
// them); blocks of another copy or label are left out. The measurement and a saved or stored
// build compute them alike, so that a build read back is checked against its own blocks.
RunnerFigures block_figures(std::size_t copies, const std::vector<MeasuredBlock>& blocks);

// Checks a build measured in the kernel runner as read back from a file (program.runner set): its
// copies in copy order, each at an offset within a page, its layouts those copies, every block of
// one of its copies and labels with a call, keeping no more calls and ticks than it timed (none:
// a block measured before they were told apart, whose figure is of all its calls), and its runs and
// the copy of each what its blocks give. Its reading costs are then taken from the blocks, which a
// saved comparison keeps exactly where it keeps the costs to ten digits. Returns why it is not
// whole, or "".
std::string restore_block_figures(Program& program);
