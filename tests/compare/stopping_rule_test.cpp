// The stopping rule on fixed sequences of rounds: where it looks, when it stops and why.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "paired_verdict.h"
#include "signed_rank.h"
#include "stopping_rule.h"

namespace {

TEST(StoppingRule, LooksAtFixedRoundCountsEachWithItsShareOfTheError) {
    EXPECT_EQ(look_rounds(), (std::vector<unsigned>{12, 18, 27, 40, 60}));
    EXPECT_DOUBLE_EQ(look_level(planned_looks), 0.01);
    EXPECT_DOUBLE_EQ(look_level(1), 0.05);
    // The first look can reach its level: one sign in all twelve rounds of one row of eleven.
    EXPECT_LT(smallest_signed_rank_p_value(first_look_rounds), look_level(planned_looks) / 11);
    EXPECT_GE(smallest_signed_rank_p_value(first_look_rounds - 1), look_level(planned_looks) / 11);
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

// log ratio of a row in a round
using Row = std::function<double(unsigned)>;

struct Outcome {
    unsigned rounds = 0;
    StopReason reason = StopReason::last_look;
    unsigned look = 0;
};

// Runs the rule over rounds of `round_seconds` each, every row's interval at the level of the
// planned looks, as the tool does.
Outcome run_rule(const std::vector<Row>& rows, const StoppingSettings& settings,
                 double round_seconds = 1) {
    StoppingRule rule(settings);
    std::vector<std::vector<double>> logs(rows.size());
    for (unsigned round = 1; round <= 1000; ++round) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            logs[row].push_back(rows[row](round));
        }
        const double seconds = round * round_seconds;
        if (!rule.is_look(round, seconds, round_seconds)) {
            continue;
        }
        std::vector<RatioInterval> intervals;
        for (const std::vector<double>& row : logs) {
            const Estimate ratio = paired_ratio_estimate(row, paired_confidence(planned_looks));
            intervals.push_back({ratio.low, ratio.high});
        }
        const unsigned look = rule.look();
        if (rule.stop_at_look(intervals, seconds, round_seconds)) {
            return {round, rule.reason(), look};
        }
    }
    return {};
}

// Quiet rows: +-0.2% from round to round.
double quiet(unsigned round, double centre) {
    return centre + (round % 2 == 0 ? 0.002 : -0.002) * (1 + 0.01 * round);
}

// Noisy rows: up to +-15%, spread as a disturbed row on a busy shared machine is.
double noisy(unsigned round) {
    return 0.15 * std::sin(2.4 * round);
}

TEST(StoppingRule, StopsAtTheFirstLookWhenEveryRowIsNarrow) {
    const Outcome outcome = run_rule({[](unsigned r) { return quiet(r, 0); },
                                      [](unsigned r) { return quiet(r, 0.005); }},
                                     StoppingSettings{});
    EXPECT_EQ(outcome.rounds, 12u);
    EXPECT_EQ(outcome.reason, StopReason::settled);
    EXPECT_EQ(outcome.look, 0u);
}

// Wide intervals, but wholly beyond the floor: the answer is clear without more rounds.
TEST(StoppingRule, StopsWhenAWideIntervalIsClearlyBeyondTheFloor) {
    const Outcome outcome =
        run_rule({[](unsigned r) { return std::log(1.3) + noisy(r) / 2; },
                  [](unsigned r) { return quiet(r, 0); }},
                 StoppingSettings{});
    EXPECT_EQ(outcome.rounds, 12u);
    EXPECT_EQ(outcome.reason, StopReason::settled);
}

// One noisy row keeps the rounds going to the last look, however settled the others.
TEST(StoppingRule, GoesOnWhileOneRowIsUnclear) {
    const Outcome outcome =
        run_rule({[](unsigned r) { return quiet(r, 0); }, noisy}, StoppingSettings{});
    EXPECT_EQ(outcome.rounds, 60u);
    EXPECT_EQ(outcome.reason, StopReason::last_look);
    EXPECT_EQ(outcome.look, planned_looks - 1);
}

// Every round of one sign: the p-value is as small as it gets, 2 / 2^12, yet the interval
// reaches into the floor and is wide, so the rule does not stop on it.
TEST(StoppingRule, DoesNotStopOnASmallPValueAlone) {
    const Row skewed = [](unsigned r) { return 0.0005 * std::pow(1.5, r % 12); };
    std::vector<double> first;
    for (unsigned r = 1; r <= 12; ++r) {
        first.push_back(skewed(r));
    }
    EXPECT_LT(signed_rank(first).p_value * 11, look_level(planned_looks));
    const Outcome outcome = run_rule({skewed}, StoppingSettings{});
    EXPECT_GT(outcome.rounds, 12u);
}

// The budget: a look at the last round that fits, the minimum of rounds run whatever it says.
TEST(StoppingRule, EndsWithinTheTimeBudget) {
    StoppingSettings settings;
    settings.max_seconds = 100;
    Outcome outcome = run_rule({noisy}, settings, 6);
    EXPECT_EQ(outcome.rounds, 16u);  // 16 rounds of 6 s: 96 s, and a 17th would pass 100
    EXPECT_EQ(outcome.reason, StopReason::time_budget);
    EXPECT_EQ(outcome.look, 1u);     // the second look's share of the error
    settings.max_seconds = 10;
    outcome = run_rule({noisy}, settings, 6);
    EXPECT_EQ(outcome.rounds, first_look_rounds);
    EXPECT_EQ(outcome.reason, StopReason::time_budget);
}

TEST(StoppingRule, SaysWhyItStopped) {
    const StoppingSettings settings;
    EXPECT_EQ(stop_reason_text(StopReason::settled, settings),
              "every row's interval is narrower than 4% or clearly beyond the 1% floor");
    EXPECT_EQ(stop_reason_text(StopReason::time_budget, settings),
              "another round would pass the 120 s of --max-time");
    EXPECT_EQ(stop_reason_text(StopReason::last_look, settings), "the last of 5 planned looks");
    EXPECT_EQ(stop_reason_text(StopReason::fixed_runs, settings), "the rounds asked for with --runs");
}

}  // namespace
