// The statistics against values worked out by hand or by full enumeration of the permutations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "statistics.h"

namespace {

// Pins the statistics to figures that can be checked by hand: a test builds small samples, calls
// the function and compares the result with a constant. Most run as value-parameterised suites, in
// which a plain struct holds the input and the expected result, a fixture class ties it to the
// test body, and the instantiation lists the cases. The name field becomes the test's name, so it
// must be unique within its suite. No state passes between tests.
struct MedianCase {
    const char* name;
    std::vector<double> values;
    double median;
};

class Median : public ::testing::TestWithParam<MedianCase> {};

TEST_P(Median, IsTheMiddleOfTheSortedValues) {
    // Exact equality is enough: the expected medians are whole numbers or, for 1 2 3 4, (2 + 3) /
    // 2 = 2.5, which a double holds exactly.
    EXPECT_EQ(median(GetParam().values), GetParam().median);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, Median,
    ::testing::Values(MedianCase{"One", {7}, 7}, MedianCase{"OddUnsorted", {9, 1, 5, 3, 7}, 5},
                      MedianCase{"EvenIsTheMeanOfTheMiddleTwo", {4, 1, 3, 2}, 2.5},
                      MedianCase{"Ties", {2, 2, 1, 2}, 2},
                      MedianCase{"FarOutlierChangesNothing", {1, 2, 3, 4, 1e12}, 3}),
    [](const ::testing::TestParamInfo<MedianCase>& info) { return info.param.name; });

struct IntervalCase {
    const char* name;
    std::size_t n;
    std::size_t k;      // the interval is the k-th smallest to the k-th largest
    double confidence;  // its exact coverage
};

class MedianIntervalOf : public ::testing::TestWithParam<IntervalCase> {};

// Values 10, 20, ..., 10 n in reverse order, so that the k-th smallest is 10 k.
TEST_P(MedianIntervalOf, TakesTheNarrowestOrderStatisticsThatReach95Percent) {
    const IntervalCase& c = GetParam();
    std::vector<double> values;
    // Stops at 1, so the unsigned index does not wrap below zero. In descending order, ends picked
    // without sorting first would come out swapped.
    for (std::size_t i = c.n; i >= 1; --i) {
        values.push_back(10.0 * static_cast<double>(i));
    }
    const MedianInterval interval = median_interval(values, 0.95);
    // With n = 19 and k = 5 the ends are 50 and 10 x (19 + 1 - 5) = 150: as many values are
    // dropped above as below.
    EXPECT_EQ(interval.low, 10.0 * static_cast<double>(c.k));
    EXPECT_EQ(interval.high, 10.0 * static_cast<double>(c.n + 1 - c.k));
    EXPECT_NEAR(interval.confidence, c.confidence, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MedianIntervalOf,
                         ::testing::Values(
                             // Too small for 95%: min to max, with the coverage that has.
                             IntervalCase{"OneValueCoversNothing", 1, 1, 0.0},
                             IntervalCase{"FiveFallShort", 5, 1, 1 - 2.0 / 32},
                             IntervalCase{"SixIsMinToMax", 6, 1, 1 - 2.0 / 64},
                             IntervalCase{"EightIsStillMinToMax", 8, 1, 1 - 2.0 / 256},
                             // 1 - 2 (1 + 9) / 2^9
                             IntervalCase{"NineDropsTheOutermost", 9, 2, 1 - 20.0 / 512},
                             // 1 - 2 (1 + 19 + 171 + 969 + 3876) / 2^19
                             IntervalCase{"Nineteen", 19, 5, 1 - 10072.0 / 524288}),
                         [](const ::testing::TestParamInfo<IntervalCase>& info) {
                             return info.param.name;
                         });

struct TestCase {
    const char* name;
    std::vector<double> first;
    std::vector<double> second;
    // The pairs in which the first sample's value is the larger, a tie counting one half.
    // Interleaved gives 0 + 1 + 2 + 3 = 6 for 1, 3, 5 and 7.
    double u;
    double p_value;
};

class MannWhitneyExact : public ::testing::TestWithParam<TestCase> {};

TEST_P(MannWhitneyExact, GivesTheExactTwoSidedPValue) {
    const TestCase& c = GetParam();
    const MannWhitney result = mann_whitney(c.first, c.second);
    EXPECT_TRUE(result.exact);
    EXPECT_EQ(result.u, c.u);
    EXPECT_NEAR(result.p_value, c.p_value, 1e-12);
}

TEST_P(MannWhitneyExact, IsTheSameWithTheSamplesSwapped) {
    const TestCase& c = GetParam();
    const MannWhitney result = mann_whitney(c.second, c.first);
    // A pair counts for one side or is halved, so the two U values add up to n x m: Interleaved
    // swapped gives 20 - 6 = 14. The two-sided p-value does not depend on which sample comes
    // first.
    EXPECT_EQ(result.u, static_cast<double>(c.first.size() * c.second.size()) - c.u);
    EXPECT_NEAR(result.p_value, c.p_value, 1e-12);
}

// p-values from enumerating every assignment of the pooled mid-ranks to the first sample.
INSTANTIATE_TEST_SUITE_P(
    SmallSamples, MannWhitneyExact,
    ::testing::Values(
        TestCase{"ThreeAgainstThreeSeparated", {1, 2, 3}, {4, 5, 6}, 0, 2.0 / 20},
        TestCase{"FiveAgainstFiveSeparated", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 0, 2.0 / 252},
        TestCase{
            "SixAgainstSixSeparated", {11, 12, 13, 14, 15, 16}, {1, 2, 3, 4, 5, 6}, 36, 2.0 / 924},
        TestCase{"Interleaved", {1, 3, 5, 7}, {2, 4, 6, 8, 10}, 6, 0.4126984126984127},
        TestCase{"Alternating",
                 {10, 20, 30, 40, 50, 60},
                 {15, 25, 35, 45, 55, 65},
                 15,
                 0.6991341991341992},
        // Ties across the samples, counted one half each.
        TestCase{"TiesAcross", {1, 2, 2, 3}, {2, 3, 3, 4, 5}, 3, 0.15873015873015872},
        TestCase{"TiesWithin", {1.5, 2.5, 2.5, 7}, {2.5, 3, 9}, 3, 0.4},
        TestCase{"AllTied", {5, 5, 5}, {5, 5}, 3, 1.0}),
    [](const ::testing::TestParamInfo<TestCase>& info) { return info.param.name; });

// Above the exact limit: the normal approximation, against the exact value (worked out with
// integer counts over all C(62, 31) assignments).
TEST(MannWhitneyApproximation, IsWithinAThousandthOfTheExactValue) {
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> tied_first;
    std::vector<double> tied_second;
    // The first pair of samples is 0 to 30 against 6.5 to 36.5, so nothing ties; the first value
    // is larger when i - j is at least 7, which makes 1 + 2 + ... + 24 = 300 pairs. The remainders
    // of the second pair repeat within and across the samples and so bring in the correction for
    // ties.
    for (int i = 0; i < 31; ++i) {
        first.push_back(i);
        second.push_back(i + 6.5);
        tied_first.push_back(i * 3 % 17);
        tied_second.push_back((i * 5 + 2) % 19);
    }
    const MannWhitney shifted = mann_whitney(first, second);
    EXPECT_FALSE(shifted.exact);
    EXPECT_EQ(shifted.u, 300);
    EXPECT_NEAR(shifted.p_value, 0.01056975129970995, 0.001);
    const MannWhitney tied = mann_whitney(tied_first, tied_second);
    EXPECT_FALSE(tied.exact);
    EXPECT_EQ(tied.u, 418.5);
    EXPECT_NEAR(tied.p_value, 0.3865821954871946, 0.001);
}

TEST(MannWhitneyApproximation, AllTiedIsNoEvidence) {
    // With all eighty values equal the tie-corrected variance of U is zero, and a plain z-score
    // would divide by it. The p-value still has to be exactly 1.
    const MannWhitney result = mann_whitney(std::vector<double>(40, 3), std::vector<double>(40, 3));
    EXPECT_FALSE(result.exact);
    EXPECT_EQ(result.p_value, 1);
}

TEST(SmallestPValue, IsCompleteSeparation) {
    // Complete separation is one of C(n + m, n) equally likely assignments in either direction:
    // C(10, 5) = 252, C(12, 6) = 924, C(7, 3) = 35. One value against one gives 2 / 2 = 1.
    EXPECT_DOUBLE_EQ(smallest_p_value(5, 5), 2.0 / 252);
    EXPECT_DOUBLE_EQ(smallest_p_value(6, 6), 2.0 / 924);
    EXPECT_DOUBLE_EQ(smallest_p_value(9, 9), 2.0 / 48620);
    EXPECT_DOUBLE_EQ(smallest_p_value(3, 4), 2.0 / 35);
    EXPECT_DOUBLE_EQ(smallest_p_value(1, 1), 1.0);
    // Reached by the test itself.
    EXPECT_DOUBLE_EQ(mann_whitney({1, 2, 3}, {4, 5, 6, 7}).p_value, 2.0 / 35);
}

TEST(GeometricMean, IsTheRootOfTheProduct) {
    EXPECT_DOUBLE_EQ(geometric_mean({1, 4}), 2);
    EXPECT_DOUBLE_EQ(geometric_mean({0.5, 2}), 1);
    // The product is 128 and its fourth root about 3.36, where the arithmetic mean would be 5.5.
    EXPECT_NEAR(geometric_mean({2, 2, 2, 16}), std::pow(128.0, 0.25), 1e-12);
}

}  // namespace
