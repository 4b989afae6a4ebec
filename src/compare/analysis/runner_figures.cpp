#include "runner_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double mean_span(const MeasuredBlock& block) {
    return block.empty_spans == 0
               ? 0
               : static_cast<double>(block.empty_ticks) / static_cast<double>(block.empty_spans);
}

std::uint32_t mean_call(const MeasuredBlock& block) {
    if (block.calls == 0) {
        return 0;
    }
    const double mean = static_cast<double>(block.ticks) / static_cast<double>(block.calls);
    return static_cast<std::uint32_t>(
        std::min(std::round(mean), double(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

RunnerFigures runner_figures(const KernelRunner& runner, const PlanResult& result,
                             std::size_t build) {
    RunnerFigures figures;
    figures.reading_cost.pairs_per_batch = 0;
    // The build's copies, in placement order, and per copy and row its blocks in time order.
    std::size_t placements = 0;
    for (const RunnerCopy& copy : runner.copies) {
        if (copy.build == build) {
            placements = std::max(placements, copy.copy + 1);
        }
    }
    std::vector<std::array<std::vector<const MeasuredBlock*>, label_count>> blocks(placements);
    for (const MeasuredBlock& block : result.blocks) {
        if (block.copy >= runner.copies.size() || block.label >= label_count) {
            continue;
        }
        const RunnerCopy& copy = runner.copies[block.copy];
        if (copy.build != build) {
            continue;
        }
        blocks[copy.copy][block.label].push_back(&block);
        figures.reading_cost.batches.push_back(mean_span(block));
        figures.reading_cost.pairs_per_batch = block.empty_spans;
    }
    for (std::size_t placement = 0; placement < placements; ++placement) {
        std::size_t runs = std::numeric_limits<std::size_t>::max();
        for (const auto& row : blocks[placement]) {
            runs = std::min(runs, row.size());
        }
        for (std::size_t run = 0; run < runs; ++run) {
            Figures run_figures{};
            double spans = 0;
            for (std::size_t label = 0; label < label_count; ++label) {
                const MeasuredBlock& block = *blocks[placement][label][run];
                run_figures[label] = mean_call(block);
                spans += mean_span(block);
            }
            figures.runs.push_back(run_figures);
            figures.run_layouts.push_back(placement);
            figures.run_reading_costs.push_back(spans / static_cast<double>(label_count));
        }
    }
    return figures;
}
