// The paired test of the low-third means against full enumeration of the swaps on small fixed
// rounds, its interval against the test it inverts, and its symmetry in the two builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "swap_test.h"

namespace {

// The mean of the lowest third, by the definition: sort, keep round(n / 3) (at least one).
double mean_of_lowest_third(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t keep = std::max<std::size_t>(1, std::lround(values.size() / 3.0));
    double sum = 0;
    for (std::size_t i = 0; i < keep; ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(keep);
}

// The two-sided p-value by enumerating all 2^n swaps of a round's two values.
double enumerated_p_value(const std::vector<double>& first, const std::vector<double>& second) {
    const std::size_t n = first.size();
    const double measured = std::fabs(mean_of_lowest_third(second) - mean_of_lowest_third(first));
    std::size_t as_large = 0;
    for (unsigned mask = 0; mask < (1U << n); ++mask) {
        std::vector<double> x;
        std::vector<double> y;
        for (std::size_t r = 0; r < n; ++r) {
            const bool swapped = (mask >> r & 1U) != 0;
            x.push_back(swapped ? second[r] : first[r]);
            y.push_back(swapped ? first[r] : second[r]);
        }
        as_large += std::fabs(mean_of_lowest_third(y) - mean_of_lowest_third(x)) >= measured - 1e-9;
    }
    return static_cast<double>(as_large) / static_cast<double>(1U << n);
}

struct Paired {
    std::vector<double> baseline;
    std::vector<double> candidate;
};

// Log figures of a few rounds: the candidate faster, slower, the same, disturbed in one round,
// tied.
const std::vector<Paired> rounds = {
    {{10.00, 10.02, 10.01, 10.30, 10.00, 10.05, 10.02, 10.01, 10.03},
     {10.05, 10.06, 10.07, 10.04, 10.40, 10.05, 10.06, 10.08, 10.05}},
    {{10.00, 10.10, 10.02, 10.04, 10.00, 10.06}, {9.90, 9.95, 10.20, 9.93, 9.91, 9.99}},
    {{10.00, 10.01, 10.02, 10.03, 10.04, 10.05, 10.06, 10.07, 10.08, 10.09, 10.10, 10.11},
     {10.11, 10.10, 10.09, 10.08, 10.07, 10.06, 10.05, 10.04, 10.03, 10.02, 10.01, 10.00}},
    {{10.0, 10.0, 10.0, 10.1, 10.0}, {10.0, 10.0, 10.2, 10.0, 10.0}},
    {{11.0, 11.3, 11.1, 11.0, 11.9, 11.2, 11.0, 11.4, 11.1, 11.0, 11.6, 11.1, 11.2},
     {11.1, 11.1, 11.5, 11.2, 11.1, 11.0, 11.3, 11.2, 11.8, 11.1, 11.1, 11.2, 11.4}},
};

// The test's p-value for the candidate's logs shifted down by `shift`, whatever the confidence of
// its interval.
double p_value_at(const Paired& paired, double shift) {
    std::vector<double> shifted = paired.candidate;
    for (double& value : shifted) {
        value -= shift;
    }
    return swap_test(paired.baseline, shifted, 0.5).p_value;
}

TEST(SwapTest, IsTheEnumeratedPValueAndTheLowThirdMeans) {
    for (const Paired& paired : rounds) {
        const SwapTest test = swap_test(paired.baseline, paired.candidate, 0.9);
        EXPECT_TRUE(test.exact);
        EXPECT_EQ(test.swaps, std::size_t{1} << paired.baseline.size());
        EXPECT_NEAR(test.p_value, enumerated_p_value(paired.baseline, paired.candidate), 1e-12);
        EXPECT_NEAR(test.estimate,
                    mean_of_lowest_third(paired.candidate) - mean_of_lowest_third(paired.baseline),
                    1e-12);
        EXPECT_NEAR(p_value_at(paired, 0), test.p_value, 1e-12);
    }
}

// The interval holds the shifts the test does not reject: the p-value of the candidate shifted
// by an end is above the level, a little beyond it at or below.
TEST(SwapTest, IntervalInvertsTheTest) {
    for (const Paired& paired : rounds) {
        const double confidence = 0.9;
        const SwapTest test = swap_test(paired.baseline, paired.candidate, confidence);
        ASSERT_LE(test.low, test.estimate);
        ASSERT_GE(test.high, test.estimate);
        const double level = 1 - test.confidence;
        EXPECT_GT(p_value_at(paired, test.low), level);
        EXPECT_GT(p_value_at(paired, test.high), level);
        EXPECT_LE(p_value_at(paired, test.low - 3e-4), level);
        EXPECT_LE(p_value_at(paired, test.high + 3e-4), level);
        EXPECT_GT(p_value_at(paired, test.estimate), level);
    }
}

// Naming the builds the other way round gives the reciprocal ratio, the same p-value and the
// mirrored interval: the test favours neither.
TEST(SwapTest, SwappingTheBuildsTurnsTheRatioAndKeepsTheVerdict) {
    for (const Paired& paired : rounds) {
        const SwapTest forward = swap_test(paired.baseline, paired.candidate, 0.95);
        const SwapTest backward = swap_test(paired.candidate, paired.baseline, 0.95);
        EXPECT_NEAR(backward.estimate, -forward.estimate, 1e-12);
        EXPECT_NEAR(backward.p_value, forward.p_value, 1e-12);
        EXPECT_NEAR(backward.low, -forward.high, 1e-6);
        EXPECT_NEAR(backward.high, -forward.low, 1e-6);
    }
}

// Too few rounds for the confidence asked: the interval at the smallest p-value, and the
// confidence it has.
TEST(SwapTest, TooFewRoundsGiveTheConfidenceTheyHave) {
    const SwapTest test = swap_test({10.0, 10.1, 10.0}, {10.2, 10.3, 10.4}, 0.99);
    EXPECT_DOUBLE_EQ(test.confidence, 1 - 2.0 / 8);
    // Enough rounds: one less the largest p-value the swaps can give at or below the level.
    EXPECT_DOUBLE_EQ(swap_test({10.0, 10.1, 10.0, 10.2, 10.3, 10.1, 10.0, 10.2, 10.1},
                               {10.2, 10.3, 10.4, 10.2, 10.5, 10.3, 10.2, 10.1, 10.3}, 0.99)
                         .confidence,
                     1 - 5.0 / 512);
    EXPECT_DOUBLE_EQ(test.p_value, 2.0 / 8);  // every round one way: the smallest there is
    EXPECT_DOUBLE_EQ(smallest_swap_p_value(3), 2.0 / 8);
}

// Above the enumeration limit the swaps are drawn, the same ones every time.
TEST(SwapTest, DrawsSwapsAboveTheLimitTheSameEveryTime) {
    std::vector<double> baseline;
    std::vector<double> same;
    std::vector<double> slower;
    for (std::size_t r = 0; r < 24; ++r) {
        const double noise = 0.05 * std::fabs(std::sin(1.3 * static_cast<double>(r)));
        baseline.push_back(10 + noise);
        same.push_back(10 + 0.05 * std::fabs(std::cos(0.7 * static_cast<double>(r))));
        slower.push_back(10.1 + noise);
    }
    const SwapTest clear = swap_test(baseline, slower, 0.999);
    EXPECT_FALSE(clear.exact);
    EXPECT_EQ(clear.swaps, random_swaps);
    EXPECT_DOUBLE_EQ(clear.p_value, 1 / (random_swaps + 1.0));
    EXPECT_NEAR(clear.estimate, 0.1, 1e-12);
    EXPECT_LT(clear.low, 0.1);
    EXPECT_GT(clear.low, 0.05);
    const SwapTest unclear = swap_test(baseline, same, 0.999);
    EXPECT_GT(unclear.p_value, 0.01);
    EXPECT_EQ(swap_test(baseline, same, 0.999).p_value, unclear.p_value);
    EXPECT_LT(unclear.low, 0);
    EXPECT_GT(unclear.high, 0);
}

TEST(LowMean, IsTheMeanOfTheLowestThird) {
    EXPECT_DOUBLE_EQ(low_mean({5, 1, 4, 2, 3, 6}), 1.5);
    EXPECT_DOUBLE_EQ(low_mean({7, 3}), 3);  // at least one
    EXPECT_DOUBLE_EQ(low_mean({}), 0);
}

}  // namespace
