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
    // With first = 12, rounds = 60 and a growth of 2 the looks are 12, 24, 48 and 60. The next + 1
    // guarantees progress if growth rounds down to the same number. When first is too close to
    // rounds, only the final look remains.
    for (unsigned next = first; next * last_look_gap <= rounds;
         next = std::max(next + 1, static_cast<unsigned>(std::floor(next * look_growth)))) {
        looks.push_back(next);
    }
    looks.push_back(rounds);
    return looks;
}

}  // namespace

// Dividing by all labels gives the strictest level in Holm's procedure, the one the smallest
// p-value must meet.
double row_level(double share) { return family_error * share / static_cast<double>(label_count); }

unsigned verdict_rounds(double share) {
    unsigned n = 1;
    // The share must leave a level above the smallest p-value the swap test can ever give, or this
    // loop does not end. The comparison is strict: a p-value equal to the level needs another
    // round.
    while (smallest_swap_p_value(n) >= row_level(share)) {
        ++n;
    }
    return n;
}

namespace {

// The shares of `looks` looks: the early ones split early_looks_share, the last keeps the rest.
std::vector<double> look_shares(std::size_t looks) {
    if (looks <= 1) {
        return {1.0};
    }
    std::vector<double> shares(looks - 1, early_looks_share / static_cast<double>(looks - 1));
    shares.push_back(1 - early_looks_share);
    return shares;
}

}  // namespace

RoundBudget plan_budget(double warm_up_seconds, double round_seconds, unsigned layouts,
                        const StoppingSettings& settings) {
    const unsigned all_turns = layouts > 1 ? layouts * runs_per_layout : 0;
    RoundBudget budget;
    budget.round_seconds = round_seconds;
    budget.asked = settings.max_seconds > 0;
    if (budget.asked) {
        const double fit =
            round_seconds > 0 ? std::floor((settings.max_seconds - warm_up_seconds) / round_seconds)
                              : most_rounds;
        budget.rounds = static_cast<unsigned>(std::clamp(fit, 0.0, double{most_rounds}));
        budget.seconds = settings.max_seconds;
    } else {
        budget.rounds = std::max(default_rounds, all_turns);
        budget.seconds = warm_up_seconds + budget.rounds * round_seconds * (1 + round_slack);
    }
    budget.layouts_found = std::max(1U, layouts);
    budget.layouts = std::clamp(budget.rounds / runs_per_layout, 1U, std::max(1U, layouts));
    if (budget.rounds == 0) {
        // No round fits: no looks, and the rounds one look needs for the message refusing it.
        budget.verdict_rounds = verdict_rounds(1);
        budget.verdict_seconds = warm_up_seconds + budget.verdict_rounds * round_seconds;
        return budget;
    }
    const unsigned layout_rounds = budget.layouts > 1 ? budget.layouts * runs_per_layout : 0;
    // More looks lower the first look's level, which raises the rounds it needs and so leaves
    // room for fewer looks: the fewest looks whose schedule holds no more than them.
    for (std::size_t looks = 1;; ++looks) {
        const unsigned first = std::max(verdict_rounds(look_shares(looks).front()), layout_rounds);
        budget.looks = look_schedule(first, budget.rounds);
        if (budget.looks.size() <= looks) {
            break;
        }
    }
    budget.shares = look_shares(budget.looks.size());
    budget.verdict_rounds = verdict_rounds(budget.shares.back());
    budget.verdict_seconds = warm_up_seconds + budget.verdict_rounds * round_seconds;
    return budget;
}

bool row_settled(const RatioInterval& interval, const StoppingSettings& settings) {
    // Written as negations so that a NaN end also counts as unsettled; a low end at or below zero
    // cannot be divided by.
    if (!(interval.low > 0) || !(interval.high >= interval.low)) {
        return false;
    }
    const bool narrow = interval.high / interval.low - 1 < settings.target_width;
    const double beyond = 1 + settings.floor;
    // The two sides mirror each other as ratios: a floor of 0.02 means above 1.02 or below 1/1.02,
    // about 0.980.
    return narrow || interval.low > beyond || interval.high < 1 / beyond;
}

StoppingRule::StoppingRule(RoundBudget budget, StoppingSettings settings)
    : budget_(std::move(budget)), settings_(settings) {}

bool StoppingRule::must_stop(unsigned rounds, double seconds, double round_seconds) {
    if (rounds >= budget_.rounds) {
        reason_ = StopReason::planned_rounds;
    } else if (seconds + round_seconds > budget_.seconds) {
        // Stops when the next round would overrun, not once the time is already gone.
        reason_ = StopReason::time_budget;
    } else {
        return false;
    }
    share_ = 1;
    // Only looks strictly before this round have spent their share. With looks 13, 26, 60 and
    // shares 0.1, 0.1, 0.8, a stop at round 20 or at 26 leaves 0.9, and one at 60 leaves 0.8.
    for (std::size_t look = 0; look < budget_.looks.size() && budget_.looks[look] < rounds;
         ++look) {
        share_ -= budget_.shares[look];
    }
    return true;
}

bool StoppingRule::is_look(unsigned rounds) const {
    return std::find(budget_.looks.begin(), budget_.looks.end(), rounds) != budget_.looks.end();
}

double StoppingRule::look_share(unsigned rounds) const {
    for (std::size_t look = 0; look < budget_.looks.size(); ++look) {
        if (budget_.looks[look] == rounds) {
            return budget_.shares[look];
        }
    }
    return 0;
}

bool StoppingRule::settled_at_look(unsigned rounds, const std::vector<RatioInterval>& rows) {
    // An empty list of rows counts as settled. Nothing is recorded unless all rows are, so an
    // unsettled look leaves the reason and share untouched.
    const bool settled = std::all_of(rows.begin(), rows.end(), [&](const RatioInterval& row) {
        return row_settled(row, settings_);
    });
    if (settled) {
        reason_ = StopReason::settled;
        share_ = look_share(rounds);
    }
    return settled;
}
