// The signed-rank test's interval of a ratio of two paired samples: the net ratio of the rounds,
// where each run's figure is net of the reading cost measured right before it.
//
// Why this test for the net figures. A net figure subtracts a cost that can be as large as the
// kernel's own ticks ("copy" nets some 2,000 of 15,000 on a busy machine), so a round's net figure
// can come out near zero or below it, and neither its log nor the low end of the runs (the runs
// whose batch happened to be high) says much. The signed-rank test of candidate - r baseline
// needs neither: the ratios r it does not reject are an interval, like the Hodges-Lehmann interval
// of a shift, exact under the paired design whatever the noise, and a round whose two net figures
// stand in the ratio r exactly counts in it as any other round.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// Up to this many rounds the interval's rank comes from the exact null distribution of the
// signed-rank statistic; above it from the normal approximation, within about 0.001 of it there.
constexpr std::size_t exact_signed_rank_limit = 200;

// The largest k >= 1 for the interval [W(k), W(M + 1 - k)] of n values' M sorted Walsh
// statistics, and its coverage 1 - 2 P(T < k) under the untied null distribution of the positive
// rank sum T; with too few values for the confidence, k = 1 and the lower coverage that has.
std::pair<std::size_t, double> walsh_rank(std::size_t n, double confidence);

struct RatioEstimate {
    double value = 0;
    double low = 0;
    double high = 0;
    double confidence = 0;  // the coverage the interval actually has
};

// The ratio of two paired samples' centres that the signed-rank test of candidate - r baseline
// does not reject: for r the sum c_i + c_j - r (b_i + b_j) over the Walsh pairs i <= j changes
// sign at the Walsh ratio (c_i + c_j) / (b_i + b_j), so the estimate is the median of those ratios
// and the interval their k-th from each end, k from walsh_rank. None when some b_i + b_j is not
// above zero: then the baseline is lost in the noise and the test no longer orders the ratios.
std::optional<RatioEstimate> walsh_ratio(const std::vector<double>& baseline,
                                         const std::vector<double>& candidate, double confidence);
