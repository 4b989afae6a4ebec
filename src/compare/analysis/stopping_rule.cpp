#include "stopping_rule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "comparison.h"

std::vector<unsigned> look_rounds() {
    std::vector<unsigned> rounds;
    double next = first_look_rounds;
    for (unsigned look = 0; look < planned_looks; ++look) {
        rounds.push_back(static_cast<unsigned>(std::floor(next)));
        next *= 1.5;
    }
    return rounds;
}

double look_level(unsigned looks) {
    return family_error / static_cast<double>(std::max(1U, looks));
}

bool row_settled(const RatioInterval& interval, const StoppingSettings& settings) {
    if (!(interval.low > 0) || !(interval.high >= interval.low)) {
        return false;
    }
    const bool narrow = interval.high / interval.low - 1 < settings.target_width;
    const double beyond = 1 + settings.floor;
    return narrow || interval.low > beyond || interval.high < 1 / beyond;
}

std::string stop_reason_text(StopReason reason, const StoppingSettings& settings) {
    char text[160];
    switch (reason) {
        case StopReason::fixed_runs: return "the rounds asked for with --runs";
        case StopReason::unpaired:
            return "the rounds of a fixed comparison: a saved baseline pairs with no round";
        case StopReason::settled:
            std::snprintf(text, sizeof text,
                          "every row's interval is narrower than %g%% or clearly beyond the %g%% "
                          "floor",
                          settings.target_width * 100, settings.floor * 100);
            return text;
        case StopReason::time_budget:
            std::snprintf(text, sizeof text, "another round would pass the %g s of --max-time",
                          settings.max_seconds);
            return text;
        case StopReason::last_look: break;
    }
    std::snprintf(text, sizeof text, "the last of %u planned looks", planned_looks);
    return text;
}

StoppingRule::StoppingRule(StoppingSettings settings)
    : settings_(settings), rounds_(look_rounds()) {}

bool StoppingRule::budget_spent(double seconds, double round_seconds) const {
    return seconds + round_seconds > settings_.max_seconds;
}

bool StoppingRule::is_look(unsigned rounds, double seconds, double round_seconds) const {
    if (rounds >= rounds_[look_]) {
        return true;
    }
    return rounds >= rounds_.front() && budget_spent(seconds, round_seconds);
}

bool StoppingRule::stop_at_look(const std::vector<RatioInterval>& rows, double seconds,
                                double round_seconds) {
    const bool settled = std::all_of(rows.begin(), rows.end(), [&](const RatioInterval& row) {
        return row_settled(row, settings_);
    });
    if (settled) {
        reason_ = StopReason::settled;
        return true;
    }
    if (look_ + 1 >= rounds_.size()) {
        reason_ = StopReason::last_look;
        return true;
    }
    if (budget_spent(seconds, round_seconds)) {
        reason_ = StopReason::time_budget;
        return true;
    }
    ++look_;
    return false;
}
