// The paired test of a comparison: Wilcoxon's signed-rank test of the per-round differences, and
// the Hodges-Lehmann estimate with the interval that inverts the same test.
//
// Why this test: each round runs both builds side by side, so the machine's drift cancels in a
// round's log ratio, and the rounds are the independent units. Under "no difference" the two runs
// of a round are exchangeable (the order turns from round to round), so each log ratio is as
// likely to be positive as negative and its distribution is symmetric about zero: exactly the
// assumption of the signed-rank test. It uses the sizes of the differences as well as their signs,
// which makes it about 1.5 times as efficient as the sign test for noise like this machine's (the
// sign test needs some 50% more rounds for the same power), while staying distribution-free and
// insensitive to the odd disturbed round.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

struct SignedRank {
    // The sum of the ranks of |d| of the positive differences, mid-ranks for ties, zeros ranked
    // with the rest (they are the smallest). Above its null mean, half the sum of the nonzero
    // differences' ranks, the differences tend to be positive.
    double positive_rank_sum = 0;
    std::size_t nonzero = 0;  // the differences that are not zero: those whose sign can turn
    double p_value = 1;
    bool exact = true;  // false: normal approximation
};

// Up to this many nonzero differences the p-value is the exact permutation one (every sign
// assignment equally likely, with the tied mid-ranks as they are); above it the normal
// approximation with tie and continuity corrections, which is within about 0.001 of it there.
constexpr std::size_t exact_signed_rank_limit = 200;

// Two-sided: min(1, 2 min(P(T <= t), P(T >= t))) for the positive rank sum T. A zero difference (a
// round whose ratio is exactly 1) is ranked with the others and has no sign (Pratt's treatment):
// it counts as a round, as it does in the estimate and the interval below, which hold all the
// differences, so that the three treat such a round alike.
SignedRank signed_rank(const std::vector<double>& differences);

// The smallest two-sided p-value the exact test can give with n differences: all of one sign,
// 2 / 2^n.
double smallest_signed_rank_p_value(std::size_t n);

// The Hodges-Lehmann estimate of the centre of the differences (the median of the Walsh averages
// (d_i + d_j) / 2, i <= j) and the interval [W(k), W(M + 1 - k)] of the M sorted Walsh averages,
// with the largest k whose coverage 1 - 2 P(T < k) under the untied null distribution is at least
// the confidence asked for. It holds exactly the centres the signed-rank test would not reject.
// Too few differences for that confidence: the whole range of the Walsh averages and the lower
// coverage it has.
struct ShiftEstimate {
    double value = 0;
    double low = 0;
    double high = 0;
    double confidence = 0;  // the coverage the interval actually has
};
ShiftEstimate hodges_lehmann(const std::vector<double>& differences, double confidence);

// The largest k >= 1 for the interval [W(k), W(M + 1 - k)] of n differences' M Walsh averages,
// and its coverage 1 - 2 P(T < k) under the untied null distribution of the positive rank sum T.
std::pair<std::size_t, double> walsh_rank(std::size_t n, double confidence);

// The ratio of two paired samples' centres that the signed-rank test of candidate - r baseline
// cannot reject, where a value of either may be near zero or below it (a figure net of a reading
// cost as large as itself): for r the sum c_i + c_j - r (b_i + b_j) over the Walsh pairs i <= j
// changes sign at the Walsh ratio (c_i + c_j) / (b_i + b_j), so the estimate is the median of those
// ratios and the interval their k-th from each end, k as for hodges_lehmann. None when some
// b_i + b_j is not above zero: then the ratio is not a monotone function of the test.
std::optional<ShiftEstimate> walsh_ratio(const std::vector<double>& baseline,
                                         const std::vector<double>& candidate, double confidence);
