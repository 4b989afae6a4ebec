/*
 * Estimates the ratio between paired figures, with an interval, from the ratios of pairwise sums.
 * walsh_ratio sorts those ratios and takes their median, and walsh_rank says how far in from each
 * end the bounds lie: by exact counting of signed-rank sums for small n, by the normal
 * approximation above exact_signed_rank_limit.
 */
#include "signed_rank.h"

#include <algorithm>
#include <cmath>

#include "statistics.h"

namespace {

// ways[s]: the number of subsets of the ranks 1..n whose sum is s (every sign assignment is one
// subset, the ranks that get a plus). Doubles hold 2^200 with the relative precision the tails
// need.
std::vector<double> rank_subset_sums(std::size_t n) {
    std::vector<double> ways(n * (n + 1) / 2 + 1, 0.0);
    ways[0] = 1;
    std::size_t reached = 0;
    for (std::size_t rank = 1; rank <= n; ++rank) {
        reached += rank;
        // Runs downwards so that ways[s - rank] does not yet include this rank, which is thus used
        // at most once. For n = 3 the counts are 1, 1, 1, 2, 1, 1, 1.
        for (std::size_t s = reached; s >= rank; --s) {
            ways[s] += ways[s - rank];
        }
    }
    return ways;
}

// The upper standard normal quantile: z with P(Z > z) = tail, by bisection on erfc.
double normal_quantile(double tail) {
    double low = 0;
    double high = 40;
    for (int step = 0; step < 200; ++step) {
        const double middle = (low + high) / 2;
        (std::erfc(middle / std::sqrt(2.0)) / 2 > tail ? low : high) = middle;
    }
    return low;
}

}  // namespace

std::pair<std::size_t, double> walsh_rank(std::size_t n, double confidence) {
    const double nd = static_cast<double>(n);
    if (n > exact_signed_rank_limit) {
        const double spread = std::sqrt(nd * (nd + 1) * (2 * nd + 1) / 24);
        const double z = normal_quantile((1 - confidence) / 2);
        const double k = std::floor(nd * (nd + 1) / 4 - z * spread + 0.5);
        // Ranks count from 1, so a smaller result is raised to 1 before the cast.
        return {static_cast<std::size_t>(std::max(1.0, k)), confidence};
    }
    const std::vector<double> ways = rank_subset_sums(n);
    const double total = std::pow(2.0, nd);
    std::size_t chosen = 1;
    double coverage = 1 - 2 * ways[0] / total;
    double below = 0;  // P(T < k)
    // For n = 6 at 0.95, k = 1 covers 1 - 2/64 = 0.969 and k = 2 only 0.9375, so 1 is chosen.
    // Where even k = 1 falls short, as with n = 3, it is kept and its true coverage of 0.75
    // returned.
    for (std::size_t k = 1; 2 * k <= ways.size(); ++k) {
        below += ways[k - 1] / total;
        const double this_coverage = 1 - 2 * below;
        if (this_coverage < confidence) {
            break;
        }
        chosen = k;
        coverage = this_coverage;
    }
    return {chosen, std::max(0.0, coverage)};
}

std::optional<RatioEstimate> walsh_ratio(const std::vector<double>& baseline,
                                         const std::vector<double>& candidate, double confidence) {
    const std::size_t n = std::min(baseline.size(), candidate.size());
    if (n == 0) {
        return std::nullopt;
    }
    std::vector<double> ratios;
    ratios.reserve(n * (n + 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        // Starting at j = i includes each pair's own ratio: 6 pairs give 21 ratios.
        for (std::size_t j = i; j < n; ++j) {
            const double below = baseline[i] + baseline[j];
            if (!(below > 0)) {
                return std::nullopt;
            }
            ratios.push_back((candidate[i] + candidate[j]) / below);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const auto [k, coverage] = walsh_rank(n, confidence);
    // From rank to index: k = 1 takes the smallest and the largest ratio.
    const std::size_t first = std::min(k, ratios.size()) - 1;
    RatioEstimate estimate;
    estimate.value = median(ratios);
    estimate.low = ratios[first];
    estimate.high = ratios[ratios.size() - 1 - first];
    estimate.confidence = coverage;
    return estimate;
}
