#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Needs at least one value, since both ends are read from the sorted sample unconditionally.
MedianInterval median_interval(std::vector<double> values, double confidence) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // below[k]: P(Binomial(n, 1/2) < k), built up term by term.
    double term = std::pow(0.5, static_cast<double>(n));  // P(B = 0)
    double below = 0;                                     // P(B < 1) after the first step
    std::size_t chosen = 1;
    double coverage = 0;
    // The bound 2k <= n + 1 keeps the low end from passing the high end. With n = 9 and 95%, k = 1
    // covers 1 - 2/512, k = 2 covers 1 - 20/512 = 0.961 and k = 3 only 0.82, so k = 2 is kept and
    // the interval runs from the 2nd to the 8th value.
    for (std::size_t k = 1; 2 * k <= n + 1; ++k) {
        below += term;  // now P(B < k)
        term = term * static_cast<double>(n - (k - 1)) / static_cast<double>(k);
        const double this_coverage = 1 - 2 * below;
        // k = 1 is taken even when it falls short, so a small sample still gets its full range
        // with the coverage that has.
        if (k == 1 || this_coverage >= confidence) {
            chosen = k;
            coverage = this_coverage;
        }
        // Coverage only falls as k grows, so no later k can reach the confidence again.
        if (this_coverage < confidence) {
            break;
        }
    }
    MedianInterval interval;
    interval.low = values[chosen - 1];
    interval.high = values[n - chosen];
    interval.confidence = std::max(0.0, coverage);
    return interval;
}

namespace {

// P(W <= w) and P(W >= w) for the doubled rank sum W of n items drawn at random from `ranks`.
std::pair<double, double> exact_tails(const std::vector<long>& ranks, std::size_t n, long w) {
    const long largest = std::accumulate(ranks.begin(), ranks.end(), 0L);
    // ways[k][s]: the number of k-item subsets of the ranks seen so far whose doubled sum is s.
    std::vector<std::vector<double>> ways(n + 1,
                                          std::vector<double>(static_cast<std::size_t>(largest) + 1,
                                                              0.0));
    // Doubles hold the counts because only their ratios matter; C(60, 30), about 1.2e17, is past
    // the integers a double holds exactly, but the relative rounding is tiny.
    ways[0][0] = 1;
    for (const long rank : ranks) {
        // k runs downwards so that ways[k - 1] does not yet include this rank; upwards, one rank
        // could be counted several times in the same subset.
        for (std::size_t k = n; k >= 1; --k) {
            std::vector<double>& to = ways[k];
            const std::vector<double>& from = ways[k - 1];
            for (long s = largest; s >= rank; --s) {
                to[static_cast<std::size_t>(s)] += from[static_cast<std::size_t>(s - rank)];
            }
        }
    }
    double total = 0;
    double lower = 0;
    double upper = 0;
    for (long s = 0; s <= largest; ++s) {
        const double count = ways[n][static_cast<std::size_t>(s)];
        total += count;
        if (s <= w) {
            lower += count;
        }
        if (s >= w) {
            upper += count;
        }
    }
    return {lower / total, upper / total};
}

}  // namespace

std::vector<long> doubled_mid_ranks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<long> ranks(values.size());
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start;
        while (end + 1 < order.size() && values[order[end + 1]] == values[order[start]]) {
            ++end;
        }
        for (std::size_t i = start; i <= end; ++i) {
            // start and end are 0-based, hence the two added ones. For {5, 3, 5} the 3 gets 1 + 1
            // = 2 and both fives get 2 + 3 = 5, so the result is {5, 2, 5}.
            ranks[order[i]] = static_cast<long>(start + 1 + end + 1);
        }
        start = end + 1;
    }
    return ranks;
}

MannWhitney mann_whitney(const std::vector<double>& first, const std::vector<double>& second) {
    const std::size_t n = first.size();
    const std::size_t m = second.size();
    std::vector<double> pooled = first;
    pooled.insert(pooled.end(), second.begin(), second.end());
    const std::vector<long> ranks = doubled_mid_ranks(pooled);
    // The first n pooled entries are the first sample, so this sum must come from the unsorted
    // ranks.
    const long w = std::accumulate(ranks.begin(), ranks.begin() + static_cast<long>(n), 0L);
    // Sorted, a tie group's shared rank runs together.
    std::vector<long> sorted_ranks = ranks;
    std::sort(sorted_ranks.begin(), sorted_ranks.end());
    const double nd = static_cast<double>(n);
    const double md = static_cast<double>(m);
    MannWhitney result;
    // Halving undoes the doubled ranks, and n(n + 1)/2 is the smallest rank sum possible. For {1,
    // 2} against {3, 4}, w = 2 + 4 = 6 and u = 3 - 3 = 0.
    result.u = static_cast<double>(w) / 2 - nd * (nd + 1) / 2;
    // With an empty sample there is nothing to compare: u is 0 and the p-value keeps its default
    // of 1.
    if (n == 0 || m == 0) {
        return result;
    }
    if (n + m <= exact_mann_whitney_limit) {
        const auto [lower, upper] = exact_tails(sorted_ranks, n, w);
        // The cap is needed because both tails count w, so twice the smaller one can pass 1 near
        // the centre.
        result.p_value = std::min(1.0, 2 * std::min(lower, upper));
        result.exact = true;
        return result;
    }
    const double total = nd + md;
    double ties = 0;  // sum of t^3 - t over the tie groups
    for (std::size_t start = 0; start < sorted_ranks.size();) {
        std::size_t end = start;
        while (end < sorted_ranks.size() && sorted_ranks[end] == sorted_ranks[start]) {
            ++end;
        }
        // An untied value has t = 1 and adds nothing, so without ties the variance is the plain n
        // m (n + m + 1) / 12.
        const double t = static_cast<double>(end - start);
        ties += t * t * t - t;
        start = end;
    }
    const double variance = nd * md / 12 * ((total + 1) - ties / (total * (total - 1)));
    result.exact = false;
    // When every pooled value is equal the tie term cancels total + 1 and the variance is zero;
    // returning here avoids dividing by it.
    if (variance <= 0) {
        result.p_value = 1;
        return result;
    }
    // The half is the continuity correction for a discrete u; flooring at zero keeps a u next to
    // its mean at p = 1.
    const double distance = std::max(0.0, std::fabs(result.u - nd * md / 2) - 0.5);
    // erfc(z / sqrt(2)) is the two-sided normal tail beyond z.
    result.p_value = std::min(1.0, std::erfc(distance / std::sqrt(variance) / std::sqrt(2.0)));
    return result;
}

double smallest_p_value(std::size_t n, std::size_t m) {
    // C(n + m, n) as a product of ratios, exact enough in double for any sizes used here.
    double combinations = 1;
    // For n = m = 2 the product goes 3/1 = 3, then 3 * 4/2 = 6, giving 2/6.
    for (std::size_t i = 1; i <= n; ++i) {
        combinations = combinations * static_cast<double>(m + i) / static_cast<double>(i);
    }
    return std::min(1.0, 2 / combinations);
}

// Needs at least one value, since the sum is divided by the count; summing logarithms keeps a long
// product from overflowing or underflowing.
double geometric_mean(const std::vector<double>& values) {
    double logarithms = 0;
    for (const double value : values) {
        logarithms += std::log(value);
    }
    return std::exp(logarithms / static_cast<double>(values.size()));
}
