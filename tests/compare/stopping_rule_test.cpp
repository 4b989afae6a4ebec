// The budget planned from fixed round durations, its looks and their shares of the error, and the
// stopping rule over fixed sequences of rounds: where it looks, when it stops and why.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "paired_verdict.h"
#include "stopping_rule.h"
#include "swap_test.h"

namespace {

struct Planned {
    const char* name;
    double warm_up;      // seconds of the warm-up round
    double round;        // seconds of a round
    unsigned layouts;    // the most layouts a program has
    double max_seconds;  // --max-time; 0 for the default
    unsigned rounds;     // expected: planned rounds
    double seconds;      // the limit
    unsigned drawn;      // layouts drawn
    std::vector<unsigned> looks;
    std::vector<double> shares;
    unsigned verdict_rounds;
};

class Budget : public ::testing::TestWithParam<Planned> {};

TEST_P(Budget, PlansRoundsLooksAndLayoutsFromThePace) {
    const Planned& p = GetParam();
    StoppingSettings settings;
    settings.max_seconds = p.max_seconds;
    const RoundBudget budget = plan_budget(p.warm_up, p.round, p.layouts, settings);
    EXPECT_EQ(budget.rounds, p.rounds);
    EXPECT_DOUBLE_EQ(budget.seconds, p.seconds);
    EXPECT_EQ(budget.asked, p.max_seconds > 0);
    EXPECT_EQ(budget.layouts, p.drawn);
    EXPECT_EQ(budget.looks, p.looks);
    ASSERT_EQ(budget.shares.size(), p.shares.size());
    double total = 0;
    for (std::size_t look = 0; look < p.shares.size(); ++look) {
        EXPECT_DOUBLE_EQ(budget.shares[look], p.shares[look]);
        total += budget.shares[look];
    }
    EXPECT_DOUBLE_EQ(total, 1);  // never more than the family-wise error in all
    EXPECT_EQ(budget.verdict_rounds, p.verdict_rounds);
    EXPECT_DOUBLE_EQ(budget.verdict_seconds, p.warm_up + p.verdict_rounds * p.round);
    EXPECT_EQ(budget.enough(), p.rounds >= p.verdict_rounds);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, Budget,
    ::testing::Values(
        // The default: the planned rounds' time at the warm-up's pace and a quarter more; the first
        // look after three turns of five layouts, with a fifth of the error.
        Planned{"DefaultWithLayouts",
                13,
                13,
                5,
                0,
                default_rounds,
                13 + default_rounds * 13 * 1.25,
                5,
                {15, default_rounds},
                {0.2, 0.8},
                10},
        // Without layouts the first look is the fewest rounds that can call a row at 0.01.
        Planned{"DefaultAlone",
                6,
                6,
                1,
                0,
                default_rounds,
                6 + default_rounds * 6 * 1.25,
                1,
                {12, default_rounds},
                {0.2, 0.8},
                10},
        // --max-time: as many rounds as fit after the warm-up, the limit as asked.
        Planned{"MaxTime", 13, 13, 5, 300, 22, 300, 5, {15, 22}, {0.2, 0.8}, 10},
        // Too few rounds for an early look: one look with the whole error.
        Planned{"OneLook", 13, 13, 5, 200, 14, 200, 4, {14}, {1.0}, 9},
        // Too short for a verdict: the rounds that fit, and the rounds that would be needed.
        Planned{"TooShort", 13, 13, 5, 60, 3, 60, 1, {3}, {1.0}, 9},
        // Just one round after the warm-up.
        Planned{"OneRound", 13, 13, 1, 26, 1, 26, 1, {1}, {1.0}, 9},
        // Long: more looks, each twice the rounds of the one before, the early ones sharing a
        // fifth of the error; at most most_rounds. With the first look's share lower, it needs
        // more rounds: 13 at 0.2 / 3, 14 at 0.05.
        Planned{"Long",
                10,
                10,
                1,
                10 + 100 * 10,
                100,
                1010,
                1,
                {13, 26, 52, 100},
                {0.2 / 3, 0.2 / 3, 0.2 / 3, 0.8},
                10},
        Planned{"Longest",
                1,
                1,
                1,
                86400,
                most_rounds,
                86400,
                1,
                {14, 28, 56, 112, most_rounds},
                {0.05, 0.05, 0.05, 0.05, 0.8},
                10}),
    [](const ::testing::TestParamInfo<Planned>& info) { return info.param.name; });

// Shorter than the warm-up and a round: no round may start, so none is planned, and no look;
// what a verdict would need is still known, for the message that refuses it.
TEST(Budget, HoldsNoRoundWhereNoneFitsAfterTheWarmUp) {
    StoppingSettings settings;
    for (const double max_seconds : {1e-9, 10.0, 25.9}) {
        settings.max_seconds = max_seconds;
        const RoundBudget budget = plan_budget(13, 13, 5, settings);
        EXPECT_EQ(budget.rounds, 0u) << max_seconds;
        EXPECT_TRUE(budget.looks.empty());
        EXPECT_TRUE(budget.shares.empty());
        EXPECT_EQ(budget.layouts, 1u);
        EXPECT_EQ(budget.verdict_rounds, 9u);
        EXPECT_DOUBLE_EQ(budget.verdict_seconds, 13 + 9 * 13);
        EXPECT_FALSE(budget.enough());
    }
}

TEST(Budget, FirstLookCanCallARowAtItsShare) {
    // 2 / 2^12 lies below 0.01 / 11 and 2 / 2^11 does not: twelve rounds for the first look.
    EXPECT_EQ(verdict_rounds(0.2), 12u);
    EXPECT_LT(smallest_swap_p_value(12), row_level(0.2));
    EXPECT_GE(smallest_swap_p_value(11), row_level(0.2));
    EXPECT_EQ(verdict_rounds(1), 9u);
    EXPECT_EQ(verdict_rounds(0.8), 10u);
    EXPECT_DOUBLE_EQ(row_level(1), 0.05 / 11);
}

struct Settling {
    const char* name;
    RatioInterval interval;
    bool settled;
};

class RowSettled : public ::testing::TestWithParam<Settling> {};

TEST_P(RowSettled, IsNarrowOrClearlyBeyondTheFloor) {
    EXPECT_EQ(row_settled(GetParam().interval, StoppingSettings{}), GetParam().settled);
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, RowSettled,
    ::testing::Values(Settling{"Narrow", {0.99, 1.02}, true},
                      Settling{"NarrowAwayFromOne", {1.2, 1.23}, true},
                      Settling{"JustTooWide", {1.0, 1.0401}, false},
                      Settling{"WideAboveTheFloor", {1.011, 1.5}, true},
                      Settling{"WideBelowTheFloor", {0.5, 0.989}, true},
                      Settling{"WideReachingIntoTheFloor", {1.005, 1.5}, false},
                      Settling{"WideAcrossOne", {0.9, 1.1}, false},
                      Settling{"NoInterval", {0, 0}, false}),
    [](const ::testing::TestParamInfo<Settling>& info) { return info.param.name; });

// A row's log figures in round r: (baseline, candidate).
using Row = std::function<std::pair<double, double>(unsigned)>;

struct Outcome {
    unsigned rounds = 0;
    StopReason reason = StopReason::planned_rounds;
    double share = 0;
};

// Runs the rule over rounds of `round_seconds` each, every row's interval at its look's level,
// as the tool does.
Outcome run_rule(const std::vector<Row>& rows, const RoundBudget& budget, double round_seconds) {
    StoppingRule rule(budget, StoppingSettings{});
    std::vector<RoundLogs> logs(rows.size());
    for (unsigned round = 1; round <= most_rounds; ++round) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const auto [baseline, candidate] = rows[row](round);
            logs[row].baseline.push_back(baseline);
            logs[row].candidate.push_back(candidate);
        }
        const double seconds = round_seconds * (round + 1);  // the warm-up was a round too
        if (rule.must_stop(round, seconds, round_seconds)) {
            return {round, rule.reason(), rule.spent_share()};
        }
        if (!rule.is_look(round)) {
            continue;
        }
        std::vector<RatioInterval> intervals;
        for (const RoundLogs& row : logs) {
            const Estimate ratio =
                paired_ratio(row, paired_confidence(rule.look_share(round))).ratio;
            intervals.push_back({ratio.low, ratio.high});
        }
        if (rule.settled_at_look(round, intervals)) {
            return {round, rule.reason(), rule.spent_share()};
        }
    }
    return {};
}

// A quiet row: the candidate 0.2% above or below the baseline, in turn.
Row quiet(double ratio) {
    return [ratio](unsigned r) {
        return std::pair<double, double>{10, 10 + std::log(ratio) + (r % 2 == 0 ? 0.002 : -0.002)};
    };
}

// A noisy row: either build up to 30% slower, in no order, as a disturbed row on a busy shared
// machine is.
std::pair<double, double> noisy(unsigned r) {
    return {10 + 0.15 * (1 + std::sin(2.4 * r)), 10 + 0.15 * (1 + std::cos(1.7 * r))};
}

RoundBudget default_budget(double round_seconds) {
    return plan_budget(round_seconds, round_seconds, 1, StoppingSettings{});
}

TEST(StoppingRule, StopsAtTheFirstLookWhenEveryRowIsNarrow) {
    const Outcome outcome = run_rule({quiet(1), quiet(1.005)}, default_budget(10), 10);
    EXPECT_EQ(outcome.rounds, 12u);
    EXPECT_EQ(outcome.reason, StopReason::settled);
    EXPECT_DOUBLE_EQ(outcome.share, 0.2);  // the first look spent its own share only
}

// Wide, but wholly beyond the floor: the answer is clear without more rounds.
TEST(StoppingRule, StopsWhenAWideIntervalIsClearlyBeyondTheFloor) {
    const Row slower_and_noisy = [](unsigned r) {
        const auto [baseline, candidate] = noisy(r);
        return std::pair<double, double>{baseline / 10 + 10, candidate / 10 + 10 + std::log(1.5)};
    };
    const Outcome outcome = run_rule({slower_and_noisy, quiet(1)}, default_budget(10), 10);
    EXPECT_EQ(outcome.rounds, 12u);
    EXPECT_EQ(outcome.reason, StopReason::settled);
}

// One noisy row keeps the rounds going to the planned rounds, however settled the others; the
// last look spends what the first left.
TEST(StoppingRule, GoesOnToThePlannedRoundsWhileOneRowIsUnclear) {
    const Outcome outcome = run_rule({quiet(1), noisy}, default_budget(10), 10);
    EXPECT_EQ(outcome.rounds, default_rounds);
    EXPECT_EQ(outcome.reason, StopReason::planned_rounds);
    EXPECT_DOUBLE_EQ(outcome.share, 0.8);
}

// Rounds slower than the warm-up's: the rule stops at the last round that fits, so the runs pass
// the limit by less than one round, and that look spends all the error the looks before it left.
TEST(StoppingRule, EndsWithinTheTimeBudget) {
    const RoundBudget budget = default_budget(10);  // limit 10 + 24 * 10 * 1.25 = 310 s
    Outcome outcome = run_rule({noisy}, budget, 14);
    // 21 rounds and the warm-up: 308 s; a 22nd would end at 322 s.
    EXPECT_EQ(outcome.rounds, 21u);
    EXPECT_EQ(outcome.reason, StopReason::time_budget);
    EXPECT_DOUBLE_EQ(outcome.share, 0.8);
    // So slow that the first look never comes: the one look taken spends all of it.
    outcome = run_rule({noisy}, budget, 30);
    EXPECT_EQ(outcome.rounds, 9u);  // 300 s with the warm-up
    EXPECT_EQ(outcome.reason, StopReason::time_budget);
    EXPECT_DOUBLE_EQ(outcome.share, 1);
}

}  // namespace
