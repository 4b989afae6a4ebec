#include "stopping_rule.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "comparison.h"
#include "swap_test.h"

namespace {

// The looks from `first` rounds on, each 1.5 times the one before, ending with `rounds`.
std::vector<unsigned> look_schedule(unsigned first, unsigned rounds) {
    std::vector<unsigned> looks;
    for (unsigned next = first; next * last_look_gap <= rounds;
         next = std::max(next + 1, static_cast<unsigned>(std::floor(next * look_growth)))) {
        looks.push_back(next);
    }
    looks.push_back(rounds);
    return looks;
}

}  // namespace

double look_level(unsigned looks) {
    return family_error / static_cast<double>(std::max(1U, looks));
}

unsigned verdict_rounds(unsigned looks) {
    const double level = look_level(looks) / static_cast<double>(label_count);
    unsigned n = 1;
    while (smallest_swap_p_value(n) >= level) {
        ++n;
    }
    return n;
}

RoundBudget plan_budget(double warm_up_seconds, double round_seconds, unsigned layouts,
                        const StoppingSettings& settings) {
    const unsigned all_turns = layouts > 1 ? layouts * runs_per_layout : 0;
    RoundBudget budget;
    budget.round_seconds = round_seconds;
    budget.asked = settings.max_seconds > 0;
    if (budget.asked) {
        const double fit = round_seconds > 0
                               ? std::floor((settings.max_seconds - warm_up_seconds) / round_seconds)
                               : most_rounds;
        budget.rounds = static_cast<unsigned>(std::clamp(fit, 1.0, double{most_rounds}));
        budget.seconds = settings.max_seconds;
    } else {
        budget.rounds = std::max(default_rounds, all_turns);
        budget.seconds = warm_up_seconds + (budget.rounds + 0.5) * round_seconds;
    }
    budget.layouts_found = std::max(1U, layouts);
    budget.layouts = std::clamp(budget.rounds / runs_per_layout, 1U, std::max(1U, layouts));
    const unsigned layout_rounds = budget.layouts > 1 ? budget.layouts * runs_per_layout : 0;
    // More looks lower each look's level, which raises the rounds the first look needs and so
    // leaves room for fewer looks: the fewest looks whose schedule holds no more than them.
    for (unsigned looks = 1;; ++looks) {
        const unsigned first = std::max(verdict_rounds(looks), layout_rounds);
        budget.looks = look_schedule(first, budget.rounds);
        if (budget.looks.size() <= looks) {
            break;
        }
    }
    budget.verdict_rounds = verdict_rounds(static_cast<unsigned>(budget.looks.size()));
    budget.verdict_seconds = warm_up_seconds + budget.verdict_rounds * round_seconds;
    return budget;
}

bool row_settled(const RatioInterval& interval, const StoppingSettings& settings) {
    if (!(interval.low > 0) || !(interval.high >= interval.low)) {
        return false;
    }
    const bool narrow = interval.high / interval.low - 1 < settings.target_width;
    const double beyond = 1 + settings.floor;
    return narrow || interval.low > beyond || interval.high < 1 / beyond;
}

StoppingRule::StoppingRule(RoundBudget budget, StoppingSettings settings)
    : budget_(std::move(budget)), settings_(settings) {}

bool StoppingRule::must_stop(unsigned rounds, double seconds, double round_seconds) {
    if (rounds >= budget_.rounds) {
        reason_ = StopReason::planned_rounds;
        return true;
    }
    if (seconds + round_seconds > budget_.seconds) {
        reason_ = StopReason::time_budget;
        return true;
    }
    return false;
}

bool StoppingRule::is_look(unsigned rounds) const {
    return std::find(budget_.looks.begin(), budget_.looks.end(), rounds) != budget_.looks.end();
}

bool StoppingRule::settled_at_look(const std::vector<RatioInterval>& rows) {
    const bool settled = std::all_of(rows.begin(), rows.end(), [&](const RatioInterval& row) {
        return row_settled(row, settings_);
    });
    if (settled) {
        reason_ = StopReason::settled;
    }
    return settled;
}
