// How many rounds to plan, when to stop adding them, and at what level each look may call a
// difference.
//
// The budget comes first: the warm-up's pace says how many rounds the time holds (--max-time, or
// by default the time of default_rounds rounds), and the looks are placed within those rounds.
// The family-wise error over looking more than once is kept by spending it over the looks the
// budget allows: look j tests at family_error / looks (Holm over the rows within the look).
// Whatever decides when to stop (the widths, the floor, the clock), the rule takes at most that
// many looks, so the chance of a false verdict at the look where it stops is at most the sum of
// the chances at every look it could have stopped at: family_error (Bonferroni over the looks).
// A look forced by the clock before the next planned one stands in for all the planned looks
// left, so it never adds one. Stopping itself looks at the intervals' widths and at whether an
// interval lies clearly beyond the floor, never at a p-value.
#pragma once

#include <cstddef>
#include <vector>

#include "round_settings.h"

// Each planned look comes after 1.5 times the rounds of the one before, from the fewest rounds
// that can call a row; a look closer than 1.25 times to the last one (the planned rounds) is left
// out, since so few more rounds would narrow the intervals by a tenth at most.
constexpr double look_growth = 1.5;
constexpr double last_look_gap = 1.25;

// The level of one look, for a design of `looks` looks in all (1 for a fixed number of runs).
double look_level(unsigned looks);

// The fewest rounds with which the swap test of one row of eleven can reach the level of one look
// of `looks`: 2 / 2^n below family_error / looks / 11.
unsigned verdict_rounds(unsigned looks);

// The budget of a comparison whose warm-up took `warm_up_seconds` and whose round of every
// program takes `round_seconds` at the warm-up's pace, where a program has at most `layouts`
// layouts. With --max-time (settings.max_seconds above 0) the rounds are as many as fit in it, at
// least one and at most most_rounds; without it default_rounds (or the turns of every layout, if
// more), whose time, with half a round to spare for rounds a little slower than the warm-up's,
// becomes the limit. The first look comes after runs_per_layout turns of the layouts drawn.
RoundBudget plan_budget(double warm_up_seconds, double round_seconds, unsigned layouts,
                        const StoppingSettings& settings);

// A row's interval of the candidate's ratio to the baseline (the shift of the log ratios, taken
// back to a ratio).
struct RatioInterval {
    double low = 0;
    double high = 0;
};

// Whether a row needs no more rounds: its interval is narrower than the target (high / low - 1),
// or it lies wholly beyond the floor on one side (a difference clearly larger than the floor).
bool row_settled(const RatioInterval& interval, const StoppingSettings& settings);

// The sequential rule over a budget: after each round, whether to stop there and why.
class StoppingRule {
public:
    StoppingRule(RoundBudget budget, StoppingSettings settings);

    // Whether, after `rounds` rounds and `seconds` since the warm-up began, with rounds of
    // `round_seconds` (the typical one so far), the rounds end for want of time or planned rounds:
    // then that round is the last look whatever the intervals say.
    bool must_stop(unsigned rounds, double seconds, double round_seconds);
    // Whether `rounds` is a planned look.
    bool is_look(unsigned rounds) const;
    // At a look, with every row's interval at the looks' level: whether every row is settled.
    bool settled_at_look(const std::vector<RatioInterval>& rows);

    StopReason reason() const { return reason_; }
    const RoundBudget& budget() const { return budget_; }

private:
    RoundBudget budget_;
    StoppingSettings settings_;
    StopReason reason_ = StopReason::planned_rounds;
};
