#include "runner_figures.h"

#include <algorithm>

std::vector<MeasuredBlock> build_blocks(const KernelRunner& runner, const PlanResult& result,
                                        std::size_t build) {
    std::vector<MeasuredBlock> blocks;
    for (const MeasuredBlock& block : result.blocks) {
        if (block.copy < runner.copies.size() && runner.copies[block.copy].build == build) {
            MeasuredBlock own = block;
            own.copy = runner.copies[block.copy].copy;
            blocks.push_back(own);
        }
    }
    return blocks;
}

RunnerFigures runner_figures(const KernelRunner& runner, const PlanResult& result,
                             std::size_t build) {
    std::size_t placements = 0;
    for (const RunnerCopy& copy : runner.copies) {
        if (copy.build == build) {
            placements = std::max(placements, copy.copy + 1);
        }
    }
    return block_figures(placements, build_blocks(runner, result, build));
}
