// The statistics of a comparison: order statistics, the Mann-Whitney U test.
// Free functions over plain vectors; none of them knows what a figure is.
#pragma once

#include <cstddef>
#include <vector>

// The middle value of a non-empty sample (the mean of the two middle values for an even size).
double median(std::vector<double> values);

// An interval for the median of the population a sample came from, from two of its order
// statistics: [x(k), x(n + 1 - k)] with the largest k whose coverage, 1 - 2 P(Binomial(n, 1/2) <
// k), is at least the requested confidence. Distribution-free. A sample too small to reach it (five
// or fewer values for 95%) gets [min, max] and the lower coverage that interval has.
struct MedianInterval {
    double low = 0;
    double high = 0;
    double confidence = 0;  // the coverage the interval actually has
};
MedianInterval median_interval(std::vector<double> values, double confidence);

// Mid-ranks doubled, so that they stay integers, in the order of `values`: a tie group at the
// 1-based sorted positions a to b gets a + b each.
std::vector<long> doubled_mid_ranks(const std::vector<double>& values);

// Two-sided Mann-Whitney U test of two independent samples.
struct MannWhitney {
    // Pairs (x from the first sample, y from the second) with x > y, ties counted one half. Below
    // n m / 2 the first sample tends to be the smaller.
    double u = 0;
    double p_value = 1;
    bool exact = true;  // false: normal approximation
};

// Pooled sizes up to this get the exact permutation distribution of the rank sum (with mid-ranks
// for ties, so ties are exact too); above it, the normal approximation with tie and continuity
// corrections, which is then within about 0.001 of the exact p-value.
constexpr std::size_t exact_mann_whitney_limit = 60;

// The p-value is min(1, 2 min(P(W <= w), P(W >= w))) for the rank sum W of the first sample.
MannWhitney mann_whitney(const std::vector<double>& first, const std::vector<double>& second);

// The smallest two-sided p-value the exact test can give for samples of sizes n and m, without
// ties: complete separation, 2 / C(n + m, n).
double smallest_p_value(std::size_t n, std::size_t m);

// The n-th root of the product of n positive values, computed through logarithms.
double geometric_mean(const std::vector<double>& values);
