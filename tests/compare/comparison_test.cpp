// The comparison computed from runs made up here: verdicts and their direction, the family-wise
// correction, pairing by rounds, net figures, saved baselines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "comparison.h"
#include "notes.h"

namespace {

// figure(round, label)
using FigureOf = std::function<double(std::size_t, std::size_t)>;

Program program(const std::string& path, std::size_t runs, const FigureOf& figure,
                double reading_cost = 1000) {
    Program result;
    result.path = path;
    result.measured_at = "2026-01-01T00:00:00Z";
    result.processor = "Test processor";
    for (std::size_t round = 0; round < runs; ++round) {
        Figures figures{};
        for (std::size_t label = 0; label < label_count; ++label) {
            figures[label] = static_cast<std::uint32_t>(std::lround(figure(round, label)));
        }
        result.runs.push_back(figures);
    }
    result.reading_cost.batches.assign(2 * runs + 1, reading_cost);
    return result;
}

Session session(std::size_t runs, double reading_cost = 1000) {
    Session result;
    result.created = "2026-01-01T00:00:00Z";
    result.environment.processor = "Test processor";
    result.runs = static_cast<unsigned>(runs);
    result.timeout_seconds = 120;
    result.reading_cost.batches.assign(2 * runs + 1, reading_cost);
    return result;
}

// A little noise that differs from round to round and label to label, the same for every program.
double noise(std::size_t round, std::size_t label) {
    return static_cast<double>((round * 7919 + label * 104729) % 1000);
}

bool has_note(const Comparison& comparison, const std::string& start) {
    for (const std::string& note : comparison_notes(comparison)) {
        if (note.compare(0, start.size(), start) == 0) {
            return true;
        }
    }
    return false;
}

TEST(Comparison, DoubleFiguresAreSlowerInEveryRow) {
    const std::size_t runs = 9;
    const Comparison comparison =
        compare(session(runs),
                {program("a", runs,
                         [](std::size_t r, std::size_t l) { return 100000 + noise(r, l); }),
                 program("b", runs,
                         [](std::size_t r, std::size_t l) { return 2 * (100000 + noise(r, l)); })});
    ASSERT_EQ(comparison.executables.size(), 2u);
    const CandidateComparison& candidate = (*comparison.executables[1].against_baseline);
    EXPECT_TRUE(candidate.paired);
    EXPECT_TRUE(candidate.can_reach_level);
    for (const RowComparison& row : candidate.rows) {
        EXPECT_EQ(row.verdict, Verdict::slower);
        EXPECT_EQ(row.test.u, 81);  // every candidate run above every baseline run
        ASSERT_TRUE(row.paired_ratio.has_value());
        EXPECT_NEAR(row.paired_ratio->value, 2, 1e-4);
        // Nine rounds: every candidate run above every baseline run, so only the swap measured and
        // its mirror are as far apart, p = 2 / 2^9; and the interval misses with the largest
        // p-value the swaps can give below 0.05 / 11, 2 / 2^9 again.
        EXPECT_NEAR(row.paired_ratio->confidence, 1 - 2.0 / 512, 1e-12);
        EXPECT_EQ(row.verdict_test, VerdictTest::low_third_swap);
        ASSERT_TRUE(row.paired_test.has_value());
        EXPECT_NEAR(row.paired_test->p_value, 2.0 / 512, 1e-12);
        ASSERT_TRUE(row.net_ratio.has_value());
        EXPECT_GT(*row.net_ratio, 2);  // the same reading cost taken from both
    }
    ASSERT_TRUE(candidate.geometric_mean.ratio.has_value());
    EXPECT_NEAR(*candidate.geometric_mean.ratio, 2, 1e-3);
    ASSERT_TRUE(candidate.geometric_mean.paired_ratio.has_value());
    EXPECT_NEAR(candidate.geometric_mean.paired_ratio->value, 2, 1e-3);
    EXPECT_EQ(candidate.geometric_mean.net_labels, label_count);
}

// Faster only where the figures are lower, slower only where they are higher; identical rows
// are ties throughout and show nothing.
TEST(Comparison, VerdictsFollowTheDirection) {
    const std::size_t runs = 9;
    const Comparison comparison =
        compare(session(runs),
                {program("a", runs,
                         [](std::size_t r, std::size_t l) { return 100000 + noise(r, l); }),
                 program("b", runs, [](std::size_t r, std::size_t l) {
                     const double base = 100000 + noise(r, l);
                     return l == 0 ? base / 2 : l == 2 ? base * 2 : base;
                 })});
    const auto& rows = (*comparison.executables[1].against_baseline).rows;
    EXPECT_EQ(rows[0].verdict, Verdict::faster);
    EXPECT_NEAR(*rows[0].ratio, 0.5, 1e-3);
    EXPECT_EQ(rows[2].verdict, Verdict::slower);
    for (std::size_t label : {1, 3, 4, 5, 6, 7, 8, 9, 10}) {
        EXPECT_EQ(rows[label].verdict, Verdict::no_clear_difference) << report_labels[label];
        EXPECT_EQ(rows[label].adjusted_p_value, 1);
        EXPECT_EQ(*rows[label].ratio, 1);
    }
}

// A row that would count on its own (p < 0.05) but not among eleven: slower in every round but
// the fastest one, where it is a little faster.
TEST(Comparison, CorrectsForTheElevenRows) {
    const std::size_t runs = 11;
    const Comparison comparison =
        compare(session(runs),
                {program("a", runs, [](std::size_t r, std::size_t) { return 100000.0 + 1000 * r; }),
                 program("b", runs, [](std::size_t r, std::size_t l) {
                     return 100000.0 + 1000 * r + (l == 5 ? (r == 0 ? -100 : 3500) : 0);
                 })});
    const RowComparison& row = (*comparison.executables[1].against_baseline).rows[5];
    ASSERT_TRUE(row.paired_test.has_value());
    EXPECT_NEAR(row.paired_test->p_value, 64.0 / 2048, 1e-12);  // enumerated
    EXPECT_NEAR(row.adjusted_p_value, 11 * row.paired_test->p_value, 1e-12);
    EXPECT_EQ(row.verdict, Verdict::no_clear_difference);
}

// The host slows two rounds in three, each run by its own 30% to 100%; the candidate takes 10%
// less. Each build's lowest third is the quiet rounds, and the swap test of their means finds the
// difference and its size; the disturbed rounds, whose runs lie above every quiet one, say nothing
// either way, so the quiet rounds alone must reach the level (twelve of them).
TEST(Comparison, TheQuietRoundsDecide) {
    const std::size_t runs = 36;
    const auto slowed = [](std::size_t r, std::size_t build) {
        return r % 3 == 0 ? 1.0
                          : 1.3 + 0.7 * std::fabs(std::sin(1.7 * static_cast<double>(r) + build));
    };
    const Comparison comparison =
        compare(session(runs), {program("a", runs,
                                        [&](std::size_t r, std::size_t l) {
                                            return (100000.0 + noise(r, l)) * slowed(r, 0);
                                        }),
                                program("b", runs, [&](std::size_t r, std::size_t l) {
                                    return (90000.0 + noise(r, l)) * slowed(r, 1);
                                })});
    for (const RowComparison& row : (*comparison.executables[1].against_baseline).rows) {
        EXPECT_EQ(row.verdict_test, VerdictTest::low_third_swap);
        EXPECT_EQ(row.verdict, Verdict::faster);
        ASSERT_TRUE(row.paired_ratio.has_value());
        EXPECT_NEAR(row.paired_ratio->value, 0.9, 0.01);
        EXPECT_LT(row.paired_ratio->high, 0.95);
        EXPECT_GT(row.paired_ratio->low, 0.85);
    }
}

// Naming the builds the other way round gives every row the reciprocal ratio and interval, the
// same p-values and the mirrored verdict: neither the estimate nor the swaps favour a build.
TEST(Comparison, SwappingTheBuildsGivesTheReciprocalRatioAndTheSameVerdict) {
    const std::size_t runs = 24;
    const auto a = [](std::size_t r, std::size_t l) {
        return (100000 + noise(r, l)) * (r % 4 == 1 ? 1.3 : 1.0);
    };
    const auto b = [](std::size_t r, std::size_t l) {
        return (l % 2 == 0 ? 104000 : 100000) + noise(r + 5, l) * (r % 3 == 2 ? 20 : 1);
    };
    const Comparison forward =
        compare(session(runs), {program("a", runs, a), program("b", runs, b)});
    const Comparison backward =
        compare(session(runs), {program("b", runs, b), program("a", runs, a)});
    const CandidateComparison& there = *forward.executables[1].against_baseline;
    const CandidateComparison& back = *backward.executables[1].against_baseline;
    std::size_t called = 0;
    for (std::size_t label = 0; label < label_count; ++label) {
        const RowComparison& one = there.rows[label];
        const RowComparison& other = back.rows[label];
        ASSERT_TRUE(one.paired_ratio && other.paired_ratio);
        EXPECT_NEAR(std::log(other.paired_ratio->value), -std::log(one.paired_ratio->value), 1e-9);
        EXPECT_NEAR(std::log(other.paired_ratio->low), -std::log(one.paired_ratio->high), 1e-6);
        EXPECT_NEAR(std::log(other.paired_ratio->high), -std::log(one.paired_ratio->low), 1e-6);
        EXPECT_DOUBLE_EQ(other.paired_test->p_value, one.paired_test->p_value);
        EXPECT_DOUBLE_EQ(other.adjusted_p_value, one.adjusted_p_value);
        const Verdict mirrored = one.verdict == Verdict::faster   ? Verdict::slower
                                 : one.verdict == Verdict::slower ? Verdict::faster
                                                                  : Verdict::no_clear_difference;
        EXPECT_EQ(other.verdict, mirrored) << report_labels[label];
        called += one.verdict != Verdict::no_clear_difference ? 1 : 0;
    }
    EXPECT_GT(called, 0u);  // some rows are called, and the others are not
    EXPECT_LT(called, label_count);
}

// A figure no larger than the reading cost has no net figure to speak of, and no net ratio.
TEST(Comparison, NetFiguresThatAreNotClearlyAboveZeroGetNoRatio) {
    const std::size_t runs = 9;
    const double cost = 50000;
    const auto figure = [&](std::size_t r, std::size_t l) {
        return l == 0 ? cost - 500 + noise(r, l) : 150000;
    };
    const Comparison comparison = compare(session(runs, cost), {program("a", runs, figure, cost),
                                                                program("b", runs, figure, cost)});
    EXPECT_EQ(comparison.reading_cost.value, cost);
    const FigureSummary& short_kernel = comparison.executables[0].figures[0];
    EXPECT_FALSE(short_kernel.net_above_zero);
    EXPECT_LE(short_kernel.net.low, 0);
    EXPECT_FALSE((*comparison.executables[1].against_baseline).rows[0].net_ratio.has_value());
    const FigureSummary& long_kernel = comparison.executables[0].figures[1];
    EXPECT_TRUE(long_kernel.net_above_zero);
    EXPECT_EQ(long_kernel.net.value, 100000);
    EXPECT_EQ(long_kernel.net.low, 100000);
    EXPECT_EQ(*(*comparison.executables[1].against_baseline).rows[1].net_ratio, 1);
    EXPECT_EQ((*comparison.executables[1].against_baseline).geometric_mean.net_labels,
              label_count - 1);
    // The gross ratio is still there.
    EXPECT_TRUE((*comparison.executables[1].against_baseline).rows[0].ratio.has_value());
    EXPECT_TRUE(has_note(comparison, "one counter reading costs about 50000 ticks"));
}

// The host adds ticks to two runs in three and to two reading-cost batches in three: the ratio of
// the quiet net figures, each build's low-third level less the batches', is the kernels' own, where
// the gross ratio mixes in the cost; and each run's own net figure is its figure less the batch
// measured right before it.
TEST(Comparison, TheNetRatioIsOfTheQuietLevels) {
    const std::size_t runs = 24;
    const auto disturbed = [](std::size_t k, double phase) {
        return k % 3 == 0 ? 1.0 : 1.3 + 0.5 * std::fabs(std::sin(static_cast<double>(k) + phase));
    };
    Program baseline =
        program("a", runs, [&](std::size_t r, std::size_t) { return 8000 * disturbed(r, 0); });
    Program candidate =
        program("b", runs, [&](std::size_t r, std::size_t) { return 5000 * disturbed(r, 1); });
    Session rounds = session(runs);
    rounds.reading_cost.batches.clear();
    for (std::size_t k = 0; k < 2 * runs; ++k) {
        rounds.reading_cost.batches.push_back(2000 * disturbed(k, 2));
    }
    for (std::size_t r = 0; r < runs; ++r) {
        baseline.run_reading_costs.push_back(rounds.reading_cost.batches[2 * r]);
        candidate.run_reading_costs.push_back(rounds.reading_cost.batches[2 * r + 1]);
    }
    baseline.reading_cost = candidate.reading_cost = rounds.reading_cost;
    const Comparison comparison = compare(rounds, {baseline, candidate});
    EXPECT_NEAR(quiet_cost(rounds.reading_cost), 2000, 1e-6);
    const RowComparison& row = (*comparison.executables[1].against_baseline).rows[2];
    ASSERT_TRUE(row.paired_net_ratio.has_value());
    EXPECT_NEAR(row.paired_net_ratio->value, 0.5, 1e-9);  // (5000 - 2000) / (8000 - 2000)
    EXPECT_LT(row.paired_net_ratio->low, 0.5);
    EXPECT_GT(row.paired_net_ratio->high, 0.5);
    EXPECT_NEAR(*row.net_ratio, 0.5, 1e-9);
    EXPECT_GT(*row.ratio, 0.6);  // the gross figures carry the cost
    // Each build's own net figure: the median of its runs, each less the batch before it.
    EXPECT_EQ(comparison.executables[0].figures[2].net.value, median([&] {
                  std::vector<double> values;
                  for (std::size_t r = 0; r < runs; ++r) {
                      values.push_back(baseline.runs[r][2] - baseline.run_reading_costs[r]);
                  }
                  return values;
              }()));
}

TEST(Comparison, ASavedBaselineIsNotPairedWithTheRunsMadeNow) {
    const std::size_t runs = 9;
    Program saved = program("old/ccbench", 12,
                            [](std::size_t r, std::size_t l) { return 100000 + noise(r, l); });
    saved.loaded_from = "saved.json";
    saved.processor = "Other processor";
    const Comparison comparison =
        compare(session(runs),
                {saved, program("new/ccbench", runs, [](std::size_t r, std::size_t l) {
                     return 300000 + noise(r, l);
                 })});
    const CandidateComparison& candidate = (*comparison.executables[1].against_baseline);
    EXPECT_FALSE(candidate.paired);
    EXPECT_FALSE(candidate.geometric_mean.paired_ratio.has_value());
    for (const RowComparison& row : candidate.rows) {
        EXPECT_FALSE(row.paired_ratio.has_value());
        EXPECT_FALSE(row.paired_test.has_value());
        EXPECT_EQ(row.verdict_test, VerdictTest::rank_sum);
        EXPECT_EQ(row.verdict, Verdict::slower);
        EXPECT_EQ(row.test.u, 108);  // 9 x 12 pairs
    }
    EXPECT_TRUE(has_note(comparison,
                         "old/ccbench was loaded from saved.json (measured 2026-01-01T00:00:00Z on "
                         "another processor, Other processor): its runs did not alternate"));
}

TEST(Comparison, TooFewRunsCannotShowADifference) {
    const std::size_t runs = 5;
    const Comparison comparison =
        compare(session(runs),
                {program("a", runs, [](std::size_t, std::size_t) { return 100000; }),
                 program("b", runs, [](std::size_t, std::size_t) { return 900000; })});
    const CandidateComparison& candidate = (*comparison.executables[1].against_baseline);
    EXPECT_FALSE(candidate.can_reach_level);
    for (const RowComparison& row : candidate.rows) {
        EXPECT_EQ(row.verdict, Verdict::no_clear_difference);
        EXPECT_NEAR(row.test.p_value, 2.0 / 252, 1e-12);
    }
    EXPECT_TRUE(has_note(comparison,
                         "too few runs for the test: with 5 rounds the smallest p-value "
                         "it can give, 0.062, is not below 0.05/11 = 0.0045, so no "
                         "row can show a clear difference; use --runs 9 or more"));
}

TEST(Comparison, ABaselineFigureOfZeroHasNoRatio) {
    const std::size_t runs = 6;
    const Comparison comparison =
        compare(session(runs),
                {program("a", runs, [](std::size_t, std::size_t l) { return l == 3 ? 0 : 5000; }),
                 program("b", runs, [](std::size_t, std::size_t) { return 5000; })});
    const CandidateComparison& candidate = (*comparison.executables[1].against_baseline);
    EXPECT_FALSE(candidate.rows[3].ratio.has_value());
    EXPECT_FALSE(candidate.rows[3].paired_ratio.has_value());
    EXPECT_FALSE(candidate.geometric_mean.ratio.has_value());
    EXPECT_FALSE(candidate.geometric_mean.paired_ratio.has_value());
    EXPECT_EQ(*candidate.rows[4].ratio, 1);
}

TEST(Comparison, EachCandidateFacesTheBaseline) {
    const std::size_t runs = 6;
    const Comparison comparison =
        compare(session(runs),
                {program("a", runs, [](std::size_t, std::size_t) { return 100000; }),
                 program("b", runs, [](std::size_t, std::size_t) { return 200000; }),
                 program("c", runs, [](std::size_t, std::size_t) { return 50000; })});
    ASSERT_EQ(comparison.executables.size(), 3u);
    EXPECT_EQ(comparison.executables[1].role, Role::candidate);
    EXPECT_EQ(*(*comparison.executables[1].against_baseline).rows[0].ratio, 2);
    EXPECT_EQ(comparison.executables[2].role, Role::candidate);
    EXPECT_EQ(*(*comparison.executables[2].against_baseline).rows[0].ratio, 0.5);
}

TEST(RunsNeeded, IsTheFewestThatCanReachTheCorrectedLevel) {
    EXPECT_EQ(runs_needed(), 6u);
    EXPECT_EQ(runs_needed(true), 9u);        // 2 / 2^9 < 0.05 / 11
    EXPECT_EQ(runs_needed(true, 0.2), 12u);  // 2 / 2^12 < 0.05 * 0.2 / 11
}

struct FloorCase {
    double factor;  // the candidate's figures over the baseline's, every round
    double floor;
    Verdict verdict;
};

// Every candidate run lies beyond every baseline run, so every p-value is as small as nine rounds
// allow; the floor alone decides, the same on either side of 1.
TEST(Comparison, TheFloorHoldsBackASmallDifference) {
    const std::size_t runs = 9;
    const std::vector<FloorCase> cases = {
        {1.005, 0.01, Verdict::no_clear_difference},
        {1.005, 0, Verdict::slower},
        {1.02, 0.01, Verdict::slower},
        {1 / 1.02, 0.01, Verdict::faster},
        {1 / 1.005, 0.01, Verdict::no_clear_difference},
        {1.02, 0.025, Verdict::no_clear_difference},
    };
    for (const FloorCase& each : cases) {
        Session with_floor = session(runs);
        with_floor.stopping.floor = each.floor;
        const Comparison comparison =
            compare(with_floor, {program("a", runs,
                                         [](std::size_t r, std::size_t l) {
                                             return 100000 + noise(r, l) / 100;
                                         }),
                                 program("b", runs, [&](std::size_t r, std::size_t l) {
                                     return each.factor * (100000 + noise(r, l) / 100);
                                 })});
        const RowComparison& row = (*comparison.executables[1].against_baseline).rows[0];
        EXPECT_LT(row.adjusted_p_value, 0.05) << each.factor;
        EXPECT_EQ(row.verdict, each.verdict) << each.factor << " floor " << each.floor;
        EXPECT_EQ((*comparison.executables[1].against_baseline).floor, each.floor);
    }
}

// A look that spends a fifth of the error: nine rounds of one sign no longer count, twelve do,
// and each p-value shown is Holm's over the look's share.
TEST(Comparison, EachLookGetsItsShareOfTheError) {
    for (const std::size_t runs : {9, 12}) {
        Session sequential = session(runs);
        sequential.look_share = 0.2;
        const Comparison comparison =
            compare(sequential,
                    {program("a", runs,
                             [](std::size_t r, std::size_t l) { return 100000 + noise(r, l); }),
                     program("b", runs, [](std::size_t r, std::size_t l) {
                         return 2 * (100000 + noise(r, l));
                     })});
        const RowComparison& row = (*comparison.executables[1].against_baseline).rows[0];
        const double p = 2 / std::pow(2.0, static_cast<double>(runs));
        EXPECT_NEAR(row.adjusted_p_value, std::min(1.0, p * 11 * 5), 1e-12);
        EXPECT_EQ(row.verdict, runs == 12 ? Verdict::slower : Verdict::no_clear_difference);
        EXPECT_EQ((*comparison.executables[1].against_baseline).can_reach_level, runs == 12);
    }
}

// A build against itself: every way the ranks of n runs each can fall is equally likely, and a
// row may count only in at most 0.05 / 11 of them; over eleven rows the chance of any verdict is
// then at most 5%, however the rows depend on one another. Also: some arrangements do count.
TEST(SelfComparison, CountsInNoMoreThanItsShareOfTheArrangements) {
    for (std::size_t n : {6, 7}) {
        std::size_t arrangements = 0;
        std::size_t counted = 0;
        for (unsigned mask = 0; mask < (1u << (2 * n)); ++mask) {
            if (static_cast<std::size_t>(__builtin_popcount(mask)) != n) {
                continue;
            }
            std::vector<double> first;
            std::vector<double> second;
            for (std::size_t rank = 0; rank < 2 * n; ++rank) {
                ((mask >> rank) & 1u ? first : second).push_back(static_cast<double>(rank));
            }
            ++arrangements;
            if (mann_whitney(first, second).p_value < family_error / label_count) {
                ++counted;
            }
        }
        EXPECT_GT(counted, 0u) << n;
        EXPECT_LE(static_cast<double>(counted) / static_cast<double>(arrangements),
                  family_error / label_count)
            << n;
    }
}

// The reading-cost batches: one note when they fall into groups far apart (a processor that was
// idle and one that settled), none when they only scatter within a few percent.
struct ReadingGroupsCase {
    const char* name;
    std::vector<double> batches;
    const char* note;  // empty: no note about groups
};

class ReadingGroupsNote : public ::testing::TestWithParam<ReadingGroupsCase> {};

TEST_P(ReadingGroupsNote, SaysWhenTheBatchesFallApart) {
    const ReadingGroupsCase& param = GetParam();
    const std::size_t runs = 9;
    Session made = session(runs);
    made.reading_cost.batches = param.batches;
    const Comparison comparison = compare(
        made,
        {program("a", runs, [](std::size_t r, std::size_t l) { return 100000 + noise(r, l); }),
         program("b", runs, [](std::size_t r, std::size_t l) { return 100000 + noise(r, l); })});
    std::string found;
    for (const std::string& note : comparison_notes(comparison)) {
        if (note.rfind("the reading-cost batches", 0) == 0) {
            found = note;
        }
    }
    EXPECT_EQ(found.substr(0, std::string(param.note).size()), param.note);
    EXPECT_EQ(found.empty(), std::string(param.note).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ReadingGroupsNote,
    ::testing::Values(
        ReadingGroupsCase{"WithinAFewPercent", {2250, 2300, 2200, 2320, 2280}, ""},
        ReadingGroupsCase{"IdleAndSettled",
                          {2250, 3150, 2240, 3400, 2260, 2230},
                          "the reading-cost batches fall into 2 groups, about 2245 (4) and about "
                          "3275 (2) ticks a reading"},
        ReadingGroupsCase{"ThreeStatesAndOneApart",
                          {2000, 2500, 3200, 2010, 2510, 3210, 2020, 2520, 3220, 2030, 6000},
                          "the reading-cost batches fall into 3 groups, about 2015 (4), about 2510 "
                          "(3) and about 3210 (3) ticks a reading, 1 more apart from them"},
        // A loaded machine: a batch now and then interrupted.
        ReadingGroupsCase{"InterruptedNowAndThen",
                          {2250, 2260, 2240, 2255, 2245, 2250, 2265, 2235, 2250, 2260, 2250,
                           2245, 2255, 2250, 2240, 2260, 2250, 2255, 2245, 2250, 3025, 4300},
                          ""}),
    [](const ::testing::TestParamInfo<ReadingGroupsCase>& info) { return info.param.name; });

}  // namespace
