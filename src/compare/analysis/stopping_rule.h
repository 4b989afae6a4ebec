// When to stop adding rounds, and at what level each look may call a difference.
//
// The family-wise error over looking more than once is kept by spending it: the rule may look at
// the rounds at most `planned_looks` times, at fixed round counts, and look j tests at the level
// family_error / planned_looks (Holm over the rows within the look). Whatever decides when to
// stop (the widths, the floor, the clock), the chance of a false verdict at the look where it
// stops is at most the sum of the chances at every look it could have stopped at, so at most
// family_error (Bonferroni over the looks). Stopping itself looks at the intervals' widths and at
// whether an interval lies clearly beyond the floor, never at a p-value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "round_settings.h"

// Rounds before the first look: the fewest with which the signed-rank test can reach the level of
// one look for one row of eleven (2 / 2^n below 0.05 / 5 / 11 needs n = 12).
constexpr unsigned first_look_rounds = 12;
// Each planned look comes after 1.5 times the rounds of the one before: 12, 18, 27, 40, 60.
// Growing geometrically, five looks span a fivefold range of rounds.
constexpr unsigned planned_looks = 5;
// The round counts of the planned looks, in order.
std::vector<unsigned> look_rounds();

// The level of one look, for a design of `looks` looks in all (1 for a fixed number of runs).
double look_level(unsigned looks);

// A row's interval of the candidate's ratio to the baseline (the shift of the log ratios, taken
// back to a ratio).
struct RatioInterval {
    double low = 0;
    double high = 0;
};

// Whether a row needs no more rounds: its interval is narrower than the target (high / low - 1),
// or it lies wholly beyond the floor on one side (a difference clearly larger than the floor).
bool row_settled(const RatioInterval& interval, const StoppingSettings& settings);

// Why the rounds ended, for the header.
std::string stop_reason_text(StopReason reason, const StoppingSettings& settings);

// The sequential rule: which look the rounds are at, and whether to stop there.
class StoppingRule {
public:
    explicit StoppingRule(StoppingSettings settings);

    // Whether rounds done (after `seconds` of runs, the slowest round so far taking
    // `round_seconds`) is a look: a planned count, or the last count before the budget runs out.
    bool is_look(unsigned rounds, double seconds, double round_seconds) const;
    // Called at a look, with every row's interval at that look's level: whether to stop. Moves on
    // to the next look otherwise.
    bool stop_at_look(const std::vector<RatioInterval>& rows, double seconds, double round_seconds);

    unsigned look() const { return look_; }  // 0-based index of the current look
    StopReason reason() const { return reason_; }
    const StoppingSettings& settings() const { return settings_; }

private:
    bool budget_spent(double seconds, double round_seconds) const;

    StoppingSettings settings_;
    std::vector<unsigned> rounds_;
    unsigned look_ = 0;
    StopReason reason_ = StopReason::last_look;
};
