/*
 * Draws one padding length per round and rotates the order of the programs, taking each one's next
 * layout from its own draw. The generator moves on with every call of round, so the paddings
 * depend on the order of calls and not on r.
 */
#include "round_plan.h"

#include <utility>

RoundPlan::RoundPlan(std::size_t programs, std::uint64_t seed, std::vector<LayoutDraw> layouts)
    : programs_(programs), random_(seed), layouts_(std::move(layouts)) {}

std::vector<PlannedRun> RoundPlan::round(unsigned r) {
    std::uniform_int_distribution<std::size_t> length(0, largest_padding);
    const std::size_t bytes = length(random_);
    const std::string padding = std::string(padding_variable) + "=" + std::string(bytes, 'x');
    std::vector<PlannedRun> runs;
    for (std::size_t turn = 0; turn < programs_; ++turn) {
        // With three programs, round 4 runs 1, 2, 0.
        const std::size_t program = (r + turn) % programs_;
        const std::size_t layout = program < layouts_.size() ? layouts_[program].next() : 0;
        runs.push_back({program, layout, {padding}, bytes});
    }
    return runs;
}

std::vector<PlannedRun> RoundPlan::warm_up() const {
    std::vector<PlannedRun> runs;
    for (std::size_t program = 0; program < programs_; ++program) {
        runs.push_back({program, 0, {}});
    }
    return runs;
}
