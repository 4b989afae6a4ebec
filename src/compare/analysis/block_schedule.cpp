#include "block_schedule.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// A span's two readings, about 52 ticks where rdtsc is not trapped: what an empty span is planned
// to cost.
constexpr double empty_span_ticks = 60;

// Where a (build, placement) lies among the runner's copies; copies.size() where none.
std::vector<std::vector<std::size_t>> copy_index(const std::vector<RunnerCopy>& copies,
                                                 std::size_t builds, std::size_t pairs) {
    std::vector<std::vector<std::size_t>> index(builds,
                                                std::vector<std::size_t>(pairs, copies.size()));
    for (std::size_t at = 0; at < copies.size(); ++at) {
        const RunnerCopy& copy = copies[at];
        if (copy.build < builds && copy.copy < pairs) {
            index[copy.build][copy.copy] = at;
        }
    }
    return index;
}

}  // namespace

std::size_t runner_builds(const std::vector<RunnerCopy>& copies) {
    std::size_t builds = 0;
    for (const RunnerCopy& copy : copies) {
        builds = std::max(builds, copy.build + 1);
    }
    return builds;
}

std::size_t runner_pairs(const std::vector<RunnerCopy>& copies) {
    const std::size_t builds = runner_builds(copies);
    std::vector<std::size_t> per_build(builds, 0);
    for (const RunnerCopy& copy : copies) {
        ++per_build[copy.build];
    }
    return builds == 0 ? 0 : *std::min_element(per_build.begin(), per_build.end());
}

std::uint64_t planted_spin_ticks(const std::vector<PlantedFactor>& plant, std::size_t label,
                                 double ticks_per_call) {
    for (const PlantedFactor& planted : plant) {
        if (planted.label == label && planted.factor > 1 && ticks_per_call > 0) {
            return static_cast<std::uint64_t>(std::llround((planted.factor - 1) * ticks_per_call));
        }
    }
    return 0;
}

double planned_seconds(const BlockPlan& plan) {
    double seconds = 0;
    for (const PlannedSlot& slot : plan.slots) {
        seconds += slot.expected_seconds;
    }
    return seconds;
}

BlockPlan draw_block_plan(const std::vector<RunnerCopy>& copies,
                          const RunnerCalibration& calibration, std::size_t sweeps, double seconds,
                          std::uint64_t seed, const std::vector<PlantedFactor>& plant) {
    BlockPlan plan;
    plan.empty_spans = empty_spans_per_block;
    const std::size_t builds = runner_builds(copies);
    const std::size_t pairs = runner_pairs(copies);
    if (builds == 0 || pairs == 0 || sweeps == 0 ||
        calibration.ticks_per_call.size() != copies.size() ||
        calibration.block_ticks_per_call.size() != copies.size() ||
        calibration.entry_ticks.size() != copies.size() || !(calibration.ticks_per_second > 0)) {
        return plan;
    }
    const std::vector<std::vector<std::size_t>> index = copy_index(copies, builds, pairs);
    const double blocks = static_cast<double>(sweeps * label_count * pairs * builds);
    // Every block the same time, whatever its row's calls cost: its warm-up, its timed calls with
    // everything the runner does around them, its two entries' preparation and its empty spans.
    const double block_ticks = seconds / blocks * calibration.ticks_per_second;
    const double empty_ticks = empty_span_ticks * empty_spans_per_block;

    std::mt19937_64 random(seed);
    std::vector<std::pair<std::size_t, std::size_t>> cells;  // (label, pair)
    for (std::size_t label = 0; label < label_count; ++label) {
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            cells.emplace_back(label, pair);
        }
    }
    // Each cell's builds in an order drawn once, turned by one place every sweep: a block at the
    // head of a slot runs a few percent apart from one after it (qsort's moved 3 to 6% when one
    // build always went first), and turning the order gives every build each place alike.
    std::vector<std::vector<std::size_t>> orders;
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        std::vector<std::size_t> order(builds);
        for (std::size_t build = 0; build < builds; ++build) {
            order[build] = build;
        }
        std::shuffle(order.begin(), order.end(), random);
        orders.push_back(order);
    }
    double longest_block = 0;  // seconds
    std::vector<std::size_t> drawn(cells.size());
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        drawn[cell] = cell;
    }
    for (std::size_t sweep = 0; sweep < sweeps; ++sweep) {
        std::shuffle(drawn.begin(), drawn.end(), random);
        for (const std::size_t cell : drawn) {
            const auto [label, pair] = cells[cell];
            PlannedSlot slot;
            std::vector<std::size_t> order = orders[cell];
            std::rotate(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(sweep % builds),
                        order.end());
            double slot_ticks = 0;
            for (const std::size_t build : order) {
                const std::size_t copy = index[build][pair];
                const double per_call =
                    std::max(1.0, calibration.block_ticks_per_call[copy][label]);
                // The warm-up's entry and the timed calls' each prepare the row's input.
                const double fixed = 2 * calibration.entry_ticks[copy][label] + empty_ticks;
                const double all_calls =
                    std::max(1.0, std::floor((block_ticks - fixed) / per_call));
                PlannedBlock block;
                block.label = label;
                block.copy = copy;
                block.warm_up_calls =
                    static_cast<std::uint32_t>(std::ceil(all_calls * warm_up_share));
                block.calls = static_cast<std::uint32_t>(
                    std::max(1.0, all_calls - static_cast<double>(block.warm_up_calls)));
                if (build + 1 == builds) {
                    // Of the kernel's own span, which the block's figure holds.
                    block.spin_ticks =
                        planted_spin_ticks(plant, label, calibration.ticks_per_call[copy][label]);
                }
                const double ticks = (per_call + static_cast<double>(block.spin_ticks)) *
                                         static_cast<double>(block.warm_up_calls + block.calls) +
                                     fixed;
                longest_block = std::max(longest_block, ticks / calibration.ticks_per_second);
                slot_ticks += ticks;
                slot.blocks.push_back(block);
            }
            slot.expected_seconds = slot_ticks / calibration.ticks_per_second;
            plan.slots.push_back(std::move(slot));
        }
    }
    plan.deadline_seconds = planned_seconds(plan) + longest_block;
    return plan;
}
