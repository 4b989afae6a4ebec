// The signed-rank interval of a ratio of paired samples against full enumeration of the sign
// assignments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "signed_rank.h"

namespace {

// The doubled signed-rank statistic of `sizes` under the signs in `mask`, by the definition:
// mid-ranks of |value| among all values, summed over the positive ones.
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

// The two-sided p-value of the signed-rank test by enumerating all 2^n sign assignments of
// differences none of which is zero.
double enumerated_p_value(const std::vector<double>& differences) {
    std::vector<double> sizes;
    unsigned observed = 0;
    for (const double d : differences) {
        observed |= (d > 0 ? 1U : 0U) << sizes.size();
        sizes.push_back(std::fabs(d));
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

// The share of sign assignments of the untied ranks 1..n whose positive sum is below k.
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

TEST(WalshRank, IsTheNarrowestRankThatReachesTheConfidence) {
    for (const std::size_t n : {5, 9, 12}) {
        for (const double confidence : {0.9, 0.95, 0.99}) {
            const auto [k, coverage] = walsh_rank(n, confidence);
            EXPECT_NEAR(coverage, 1 - 2 * untied_below(n, k), 1e-12) << n;
            if (k > 1) {
                EXPECT_GE(coverage, confidence) << n;
            }
            EXPECT_LT(1 - 2 * untied_below(n, k + 1), confidence) << n;
        }
    }
    // Too few values: the whole range, with the coverage it has.
    EXPECT_EQ(walsh_rank(3, 0.95).first, 1u);
    EXPECT_DOUBLE_EQ(walsh_rank(3, 0.95).second, 1 - 2.0 / 8);
}

struct NetRounds {
    std::vector<double> baseline;
    std::vector<double> candidate;
};

// Net figures of a few rounds: clear of zero; a candidate at and below zero in some rounds (a
// kernel lost in the reading's noise); one round exactly in the ratio of the others.
const std::vector<NetRounds> net_rounds = {
    {{5000, 5300, 4900, 5100, 6000, 5050, 4950, 5200, 5150, 5020},
     {3000, 3100, 2800, 3300, 3900, 2950, 3020, 3120, 2990, 3080}},
    {{2500, 2100, 2900, 2300, 2600, 2000, 3100, 2450, 2700},
     {900, -300, 1500, 0, 1200, 600, 2100, 400, 1800}},
    {{1000, 1100, 1050, 990, 1200, 1010, 1030, 1080}, {500, 560, 540, 495, 580, 500, 530, 520}},
};

// The interval inverts the signed-rank test of candidate - r baseline: a ratio strictly between
// two Walsh ratios lies inside it exactly when the enumerated test does not reject it.
TEST(WalshRatio, IsTheIntervalOfTheSignedRankTestOfCandidateLessRTimesBaseline) {
    for (const NetRounds& rounds : net_rounds) {
        const std::optional<RatioEstimate> ratio =
            walsh_ratio(rounds.baseline, rounds.candidate, 0.95);
        ASSERT_TRUE(ratio.has_value());
        const std::size_t n = rounds.baseline.size();
        std::vector<double> walsh;
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i; j < n; ++j) {
                walsh.push_back((rounds.candidate[i] + rounds.candidate[j]) /
                                (rounds.baseline[i] + rounds.baseline[j]));
            }
        }
        std::sort(walsh.begin(), walsh.end());
        EXPECT_DOUBLE_EQ(ratio->value, (walsh[(walsh.size() - 1) / 2] + walsh[walsh.size() / 2]) / 2);
        EXPECT_GE(ratio->confidence, 0.95);
        for (std::size_t i = 0; i + 1 < walsh.size(); ++i) {
            if (walsh[i] == walsh[i + 1]) {
                continue;
            }
            const double r = (walsh[i] + walsh[i + 1]) / 2;
            std::vector<double> differences;
            for (std::size_t round = 0; round < n; ++round) {
                differences.push_back(rounds.candidate[round] - r * rounds.baseline[round]);
            }
            const bool inside = r > ratio->low && r < ratio->high;
            EXPECT_EQ(enumerated_p_value(differences) > 1 - ratio->confidence + 1e-12, inside)
                << "ratio " << r;
        }
    }
}

TEST(WalshRatio, NeedsABaselineAboveZero) {
    EXPECT_FALSE(walsh_ratio({100, -150, 120}, {50, 60, 70}, 0.9).has_value());
    EXPECT_FALSE(walsh_ratio({}, {}, 0.9).has_value());
    const std::optional<RatioEstimate> same = walsh_ratio({100, 200, 300}, {100, 200, 300}, 0.5);
    ASSERT_TRUE(same.has_value());
    EXPECT_DOUBLE_EQ(same->value, 1);
    EXPECT_DOUBLE_EQ(same->low, 1);
    EXPECT_DOUBLE_EQ(same->high, 1);
}

}  // namespace
