// How many rounds to plan, when to stop adding them, and at what level each look may call a
// difference.
//
// The budget comes first: the warm-up's pace says how many rounds the time holds (--max-time, or
// by default the time of default_rounds rounds), and the looks are placed within those rounds.
// The family-wise error over looking more than once is kept by spending it over the looks the
// budget allows: each look tests at its share of family_error (Bonferroni over the rows within
// the look), the shares adding up to one, so that the chance of a false verdict at the look where the
// rounds stop is at most the sum of the chances at every look they could have stopped at:
// family_error (Bonferroni over the looks). The last planned look gets most of it: on a busy
// machine the rounds nearly always go on to it, and an early look is worth having only where every
// row is already clear. A look forced by the clock before the next planned one is the last look
// taken: it spends what the looks before it left. The clock never looks at a p-value, and stopping
// itself looks at the intervals' widths and at whether an interval lies clearly beyond the floor.
#pragma once

#include <cstddef>
#include <vector>

#include "round_settings.h"

// Each planned look comes after twice the rounds of the one before, from the fewest rounds that
// can call a row; a look closer than 1.25 times to the last one (the planned rounds) is left out,
// since so few more rounds would narrow the intervals by a tenth at most.
constexpr double look_growth = 2;
constexpr double last_look_gap = 1.25;
// The share of the error the looks before the last spend between them: at 0.01 of 0.05 an early
// look still calls a clear row (12 rounds suffice for one of eleven), and the last look keeps 0.04,
// which needs about 5% more rounds than the whole 0.05 for the same power.
constexpr double early_looks_share = 0.2;

// The level of a look that spends `share` of the family-wise error, for one row of eleven.
double row_level(double share);

// The fewest rounds with which the swap test of one row of eleven can reach the level of a look
// spending `share`: 2 / 2^n below family_error * share / 11.
unsigned verdict_rounds(double share);

// The budget of a comparison whose warm-up took `warm_up_seconds` and whose round of every
// program takes `round_seconds` at the warm-up's pace, where a program has at most `layouts`
// layouts. With --max-time (settings.max_seconds above 0) the rounds are as many as fit in it, at
// most most_rounds, and none (no looks: no round may start) where not one fits after the warm-up;
// without it default_rounds (or the turns of every layout, if more), whose time, with round_slack
// to spare for rounds slower than the warm-up's, becomes the limit. The first look comes after
// runs_per_layout turns of the layouts drawn.
RoundBudget plan_budget(double warm_up_seconds, double round_seconds, unsigned layouts,
                        const StoppingSettings& settings);

// A row's interval of the candidate's ratio to the baseline.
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
    // Whether `rounds` is a planned look, and the share of the error it spends.
    bool is_look(unsigned rounds) const;
    double look_share(unsigned rounds) const;
    // At the planned look after `rounds`, with every row's interval at that look's level: whether
    // every row is settled.
    bool settled_at_look(unsigned rounds, const std::vector<RatioInterval>& rows);

    StopReason reason() const { return reason_; }
    // The share of the error the look the rounds ended at spends: its planned share where every
    // row settled there, else whatever the looks before it left.
    double spent_share() const { return share_; }

private:
    RoundBudget budget_;
    StoppingSettings settings_;
    StopReason reason_ = StopReason::planned_rounds;
    double share_ = 1;
};
