#include "block_figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

double mean_span(const MeasuredBlock& block) {
    return block.empty_spans == 0
               ? 0
               : static_cast<double>(block.empty_ticks) / static_cast<double>(block.empty_spans);
}

// The mean of the calls no interruption lengthened; of all of them for a block saved before they
// were told apart.
std::uint32_t mean_call(const MeasuredBlock& block) {
    const bool kept = block.kept_calls > 0;
    const std::uint64_t calls = kept ? block.kept_calls : block.calls;
    if (calls == 0) {
        return 0;
    }
    const double mean =
        static_cast<double>(kept ? block.kept_ticks : block.ticks) / static_cast<double>(calls);
    return static_cast<std::uint32_t>(
        std::min(std::round(mean), double(std::numeric_limits<std::uint32_t>::max())));
}

}  // namespace

RunnerFigures block_figures(std::size_t copies, const std::vector<MeasuredBlock>& blocks) {
    RunnerFigures figures;
    figures.reading_cost.pairs_per_batch = 0;
    // Per copy and row its blocks in time order.
    std::vector<std::array<std::vector<const MeasuredBlock*>, label_count>> rows(copies);
    for (const MeasuredBlock& block : blocks) {
        if (block.copy >= copies || block.label >= label_count) {
            continue;
        }
        rows[block.copy][block.label].push_back(&block);
        figures.reading_cost.batches.push_back(mean_span(block));
        figures.reading_cost.pairs_per_batch = block.empty_spans;
    }
    for (std::size_t placement = 0; placement < copies; ++placement) {
        std::size_t runs = std::numeric_limits<std::size_t>::max();
        for (const auto& row : rows[placement]) {
            runs = std::min(runs, row.size());
        }
        for (std::size_t run = 0; run < runs; ++run) {
            Figures run_figures{};
            double spans = 0;
            for (std::size_t label = 0; label < label_count; ++label) {
                const MeasuredBlock& block = *rows[placement][label][run];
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

namespace {

// Two costs alike to the ten significant digits a saved comparison writes.
bool alike(double kept, double computed) {
    return std::fabs(kept - computed) <= 1e-9 * std::max(std::fabs(computed), 1.0);
}

bool alike(const std::vector<double>& kept, const std::vector<double>& computed) {
    if (kept.size() != computed.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!alike(kept[i], computed[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string restore_block_figures(Program& program) {
    const RunnerBuild& runner = *program.runner;
    if (runner.copies.empty()) {
        return "it has no copies in the kernel runner";
    }
    if (program.layouts.size() != runner.copies.size()) {
        return "its layouts are not its copies in the kernel runner";
    }
    for (std::size_t copy = 0; copy < runner.copies.size(); ++copy) {
        const RunnerCopy& each = runner.copies[copy];
        if (each.copy != copy || each.offset >= 4096 ||
            program.layouts[copy].offset != each.offset) {
            return "its copy " + std::to_string(copy) +
                   " in the kernel runner is not in its place, at an offset within a page that "
                   "its layout has";
        }
    }
    for (std::size_t index = 0; index < runner.blocks.size(); ++index) {
        const MeasuredBlock& block = runner.blocks[index];
        if (block.copy >= runner.copies.size() || block.label >= label_count || block.calls == 0) {
            return "its block " + std::to_string(index) +
                   " is not of one of its copies and labels with a timed call";
        }
        if (block.kept_calls > block.calls || block.kept_ticks > block.ticks ||
            (block.kept_calls == 0 && block.kept_ticks != 0)) {
            return "its block " + std::to_string(index) +
                   " keeps more calls or ticks than it timed";
        }
    }
    const RunnerFigures figures = block_figures(runner.copies.size(), runner.blocks);
    if (figures.runs != program.runs || figures.run_layouts != program.run_layouts) {
        return "its runs are not what its blocks in the kernel runner give";
    }
    if (!alike(program.run_reading_costs, figures.run_reading_costs) ||
        !alike(program.reading_cost.batches, figures.reading_cost.batches) ||
        program.reading_cost.pairs_per_batch != figures.reading_cost.pairs_per_batch) {
        return "its reading costs are not the empty spans of its blocks in the kernel runner";
    }
    program.run_reading_costs = figures.run_reading_costs;
    program.reading_cost = figures.reading_cost;
    return "";
}
