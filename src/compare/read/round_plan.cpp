#include "round_plan.h"

RoundPlan::RoundPlan(std::size_t programs, std::uint64_t seed) : programs_(programs), random_(seed) {}

std::vector<PlannedRun> RoundPlan::round(unsigned r) {
    std::uniform_int_distribution<std::size_t> length(0, largest_padding);
    const std::string padding = std::string(padding_variable) + "=" + std::string(length(random_), 'x');
    std::vector<PlannedRun> runs;
    for (std::size_t turn = 0; turn < programs_; ++turn) {
        runs.push_back({(r + turn) % programs_, {padding}});
    }
    return runs;
}

std::vector<PlannedRun> RoundPlan::warm_up() const {
    std::vector<PlannedRun> runs;
    for (std::size_t program = 0; program < programs_; ++program) {
        runs.push_back({program, {}});
    }
    return runs;
}
