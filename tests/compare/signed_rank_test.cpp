// The paired test and its interval against full enumeration of the sign assignments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "signed_rank.h"

namespace {

// The doubled signed-rank statistic of `values` under the signs in `mask`, by the definition:
// mid-ranks of |value| among the nonzero values, summed over the positive ones.
long doubled_positive_sum(const std::vector<double>& sizes, unsigned mask) {
    long sum = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if ((mask >> i & 1U) == 0) {
            continue;
        }
        long below = 0;
        long equal = 0;
        for (const double other : sizes) {
            below += other < sizes[i] ? 1 : 0;
            equal += other == sizes[i] ? 1 : 0;
        }
        sum += 2 * below + equal + 1;  // twice the mid-rank: (below + 1) + (below + equal)
    }
    return sum;
}

// The two-sided p-value by enumerating all 2^n sign assignments of the nonzero |d|.
double enumerated_p_value(const std::vector<double>& differences) {
    std::vector<double> sizes;
    unsigned observed = 0;
    for (const double d : differences) {
        if (d != 0) {
            observed |= (d > 0 ? 1U : 0U) << sizes.size();
            sizes.push_back(std::fabs(d));
        }
    }
    const long t = doubled_positive_sum(sizes, observed);
    double lower = 0;
    double upper = 0;
    const unsigned count = 1U << sizes.size();
    for (unsigned mask = 0; mask < count; ++mask) {
        const long sum = doubled_positive_sum(sizes, mask);
        lower += sum <= t ? 1 : 0;
        upper += sum >= t ? 1 : 0;
    }
    return std::min(1.0, 2 * std::min(lower, upper) / count);
}

class SignedRankExact : public ::testing::TestWithParam<std::vector<double>> {};

TEST_P(SignedRankExact, IsTheEnumeratedTwoSidedPValue) {
    const SignedRank result = signed_rank(GetParam());
    EXPECT_TRUE(result.exact);
    EXPECT_NEAR(result.p_value, enumerated_p_value(GetParam()), 1e-12);
}

TEST_P(SignedRankExact, IsTheSameWithTheSignsTurned) {
    std::vector<double> turned = GetParam();
    for (double& d : turned) {
        d = -d;
    }
    EXPECT_NEAR(signed_rank(turned).p_value, signed_rank(GetParam()).p_value, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Differences, SignedRankExact,
    ::testing::Values(std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
                      std::vector<double>{0.1, -0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9},
                      std::vector<double>{-0.01, 0.03, 0.02, -0.05, 0.04, 0.06, -0.07, 0.08},
                      // ties: mid-ranks, exact with them as they are
                      std::vector<double>{0.5, -0.5, 0.5, 0.5, 0.25, -0.25, 1, 1, 1, -2},
                      // zeros say nothing and are left out
                      std::vector<double>{0, 0, 0.3, 0.1, -0.2, 0.4, 0.5, 0.6, 0},
                      std::vector<double>{0.02, 0.021, 0.019, 0.018, 0.022, 0.017, 0.023, 0.016,
                                          0.024, 0.015, 0.025, -0.001},
                      std::vector<double>{3, -1, 4, -1, 5, -9, 2, 6}));

TEST(SignedRank, AllZeroIsNoEvidence) {
    const SignedRank result = signed_rank({0, 0, 0, 0});
    EXPECT_EQ(result.nonzero, 0u);
    EXPECT_EQ(result.p_value, 1);
}

TEST(SignedRank, SmallestPValueIsAllOfOneSign) {
    for (std::size_t n = 1; n <= 14; ++n) {
        const std::vector<double> all_up(n, 0.01);
        EXPECT_NEAR(signed_rank(all_up).p_value, smallest_signed_rank_p_value(n), 1e-15) << n;
    }
    EXPECT_NEAR(smallest_signed_rank_p_value(9), 2.0 / 512, 1e-15);
    EXPECT_EQ(smallest_signed_rank_p_value(1), 1);
}

// Above the exact limit: the normal approximation, near the exact value of a sample just inside
// the limit with the same pattern.
TEST(SignedRank, ApproximatesAboveTheExactLimit) {
    std::vector<double> differences;
    for (std::size_t i = 0; i < exact_signed_rank_limit; ++i) {
        differences.push_back((static_cast<double>(i % 7) - 2.5) * (1 + 0.001 * static_cast<double>(i)));
    }
    const SignedRank exact = signed_rank(differences);
    differences.push_back(1e-9);  // one more, the smallest, positive
    const SignedRank approximate = signed_rank(differences);
    EXPECT_TRUE(exact.exact);
    EXPECT_FALSE(approximate.exact);
    EXPECT_NEAR(approximate.p_value, exact.p_value, 0.01);
}

// The number of sign assignments of the untied ranks 1..n whose positive sum is below k.
double untied_below(std::size_t n, std::size_t k) {
    std::size_t count = 0;
    for (unsigned mask = 0; mask < (1U << n); ++mask) {
        std::size_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += (mask >> i & 1U) != 0 ? i + 1 : 0;
        }
        count += sum < k ? 1 : 0;
    }
    return static_cast<double>(count) / static_cast<double>(1U << n);
}

// The interval inverts the test: a centre strictly inside it is one the test of d - centre
// would not reject at 1 - coverage, one outside it is; and its coverage is the enumerated one.
TEST(HodgesLehmann, IsTheIntervalOfTheSignedRankTest) {
    std::vector<std::vector<double>> samples = {
        {0.11, 0.52, -0.13, 0.34, 0.95, 0.26, 0.07, 0.48, 0.69, 0.3},
        {},
    };
    // Twelve values with no two Walsh averages alike.
    for (int i = 1; i <= 12; ++i) {
        samples[1].push_back(std::sqrt(static_cast<double>(i) * 1.37) - 1.1);
    }
    for (const std::vector<double>& d : samples) {
        const ShiftEstimate estimate = hodges_lehmann(d, 0.95);
        const std::size_t n = d.size();
        std::vector<double> walsh;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i; j < n; ++j) {
                walsh.push_back((d[i] + d[j]) / 2);
            }
        }
        std::sort(walsh.begin(), walsh.end());
        const std::size_t k = static_cast<std::size_t>(
            std::find(walsh.begin(), walsh.end(), estimate.low) - walsh.begin()) + 1;
        EXPECT_NEAR(estimate.confidence, 1 - 2 * untied_below(n, k), 1e-12);
        EXPECT_GE(estimate.confidence, 0.95);
        EXPECT_LT(1 - 2 * untied_below(n, k + 1), 0.95);  // the narrowest that reaches it
        for (std::size_t i = 0; i + 1 < walsh.size(); ++i) {
            const double centre = (walsh[i] + walsh[i + 1]) / 2;
            std::vector<double> shifted = d;
            for (double& value : shifted) {
                value -= centre;
            }
            const bool inside = centre > estimate.low && centre < estimate.high;
            EXPECT_EQ(signed_rank(shifted).p_value > 1 - estimate.confidence + 1e-12, inside)
                << "centre " << centre;
        }
        EXPECT_DOUBLE_EQ(estimate.value, (walsh[(walsh.size() - 1) / 2] + walsh[walsh.size() / 2]) / 2);
    }
}

// Too few differences for the confidence: the whole range of the Walsh averages, and the
// coverage it has.
TEST(HodgesLehmann, FallsBackToTheWholeRange) {
    const ShiftEstimate estimate = hodges_lehmann({0.3, 0.1, 0.2}, 0.95);
    EXPECT_DOUBLE_EQ(estimate.low, 0.1);
    EXPECT_DOUBLE_EQ(estimate.high, 0.3);
    EXPECT_DOUBLE_EQ(estimate.value, 0.2);
    EXPECT_DOUBLE_EQ(estimate.confidence, 1 - 2.0 / 8);
}

}  // namespace
