#include "signed_rank.h"

#include <algorithm>
#include <cmath>

#include "statistics.h"

namespace {

// Doubled mid-ranks (integers) of sorted values: a tie group at the 1-based positions a to b gets
// a + b each.
std::vector<long> doubled_ranks(const std::vector<double>& sorted) {
    std::vector<long> ranks(sorted.size());
    std::size_t start = 0;
    while (start < sorted.size()) {
        std::size_t end = start;
        while (end + 1 < sorted.size() && sorted[end + 1] == sorted[start]) {
            ++end;
        }
        for (std::size_t i = start; i <= end; ++i) {
            ranks[i] = static_cast<long>(start + 1 + end + 1);
        }
        start = end + 1;
    }
    return ranks;
}

// ways[s]: the number of subsets of `ranks` whose sum is s (every sign assignment is one subset,
// the ranks that get a plus). Doubles hold 2^200 with the relative precision the tails need.
std::vector<double> subset_sums(const std::vector<long>& ranks) {
    long largest = 0;
    for (const long rank : ranks) {
        largest += rank;
    }
    std::vector<double> ways(static_cast<std::size_t>(largest) + 1, 0.0);
    ways[0] = 1;
    long reached = 0;
    for (const long rank : ranks) {
        reached += rank;
        for (long s = reached; s >= rank; --s) {
            ways[static_cast<std::size_t>(s)] += ways[static_cast<std::size_t>(s - rank)];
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
        return {static_cast<std::size_t>(std::max(1.0, k)), confidence};
    }
    std::vector<long> ranks(n);
    for (std::size_t i = 0; i < n; ++i) {
        ranks[i] = static_cast<long>(i + 1);
    }
    const std::vector<double> ways = subset_sums(ranks);
    const double total = std::pow(2.0, nd);
    std::size_t chosen = 1;
    double coverage = 1 - 2 * ways[0] / total;
    double below = 0;  // P(T < k)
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

SignedRank signed_rank(const std::vector<double>& differences) {
    std::vector<std::pair<double, int>> sizes;  // |d| and its sign
    for (const double d : differences) {
        sizes.push_back({std::fabs(d), d > 0 ? 1 : d < 0 ? -1 : 0});
    }
    std::sort(sizes.begin(), sizes.end());
    std::vector<double> sorted;
    for (const auto& size : sizes) {
        sorted.push_back(size.first);
    }
    // Zeros take the smallest ranks and carry no sign: the ranks that can turn are the others'.
    const std::vector<long> all_ranks = doubled_ranks(sorted);
    std::vector<long> ranks;
    long doubled_sum = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i].second != 0) {
            ranks.push_back(all_ranks[i]);
            doubled_sum += sizes[i].second > 0 ? all_ranks[i] : 0;
        }
    }
    SignedRank result;
    result.nonzero = ranks.size();
    result.positive_rank_sum = static_cast<double>(doubled_sum) / 2;
    if (result.nonzero == 0) {
        return result;
    }
    if (result.nonzero <= exact_signed_rank_limit) {
        const std::vector<double> ways = subset_sums(ranks);
        double lower = 0;
        double upper = 0;
        double total = 0;
        for (std::size_t s = 0; s < ways.size(); ++s) {
            total += ways[s];
            lower += static_cast<long>(s) <= doubled_sum ? ways[s] : 0;
            upper += static_cast<long>(s) >= doubled_sum ? ways[s] : 0;
        }
        result.p_value = std::min(1.0, 2 * std::min(lower, upper) / total);
        return result;
    }
    // The positive sum is a sum of independent rank-or-nothing terms: its mean is half the sum
    // of the ranks, its variance a quarter of the sum of their squares, ties and zeros included.
    double mean = 0;
    double variance = 0;
    for (const long doubled : ranks) {
        const double rank = static_cast<double>(doubled) / 2;
        mean += rank / 2;
        variance += rank * rank / 4;
    }
    result.exact = false;
    const double distance = std::max(0.0, std::fabs(result.positive_rank_sum - mean) - 0.5);
    result.p_value = variance > 0
                         ? std::min(1.0, std::erfc(distance / std::sqrt(variance) / std::sqrt(2.0)))
                         : 1.0;
    return result;
}

double smallest_signed_rank_p_value(std::size_t n) {
    return std::min(1.0, 2 / std::pow(2.0, static_cast<double>(n)));
}

ShiftEstimate hodges_lehmann(const std::vector<double>& differences, double confidence) {
    ShiftEstimate estimate;
    const std::size_t n = differences.size();
    if (n == 0) {
        return estimate;
    }
    std::vector<double> walsh;
    walsh.reserve(n * (n + 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i; j < n; ++j) {
            walsh.push_back((differences[i] + differences[j]) / 2);
        }
    }
    std::sort(walsh.begin(), walsh.end());
    const auto [k, coverage] = walsh_rank(n, confidence);
    const std::size_t first = std::min(k, walsh.size()) - 1;
    estimate.value = median(walsh);
    estimate.low = walsh[first];
    estimate.high = walsh[walsh.size() - 1 - first];
    estimate.confidence = coverage;
    return estimate;
}

std::optional<ShiftEstimate> walsh_ratio(const std::vector<double>& baseline,
                                         const std::vector<double>& candidate, double confidence) {
    const std::size_t n = std::min(baseline.size(), candidate.size());
    if (n == 0) {
        return std::nullopt;
    }
    std::vector<double> ratios;
    ratios.reserve(n * (n + 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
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
    const std::size_t first = std::min(k, ratios.size()) - 1;
    ShiftEstimate estimate;
    estimate.value = median(ratios);
    estimate.low = ratios[first];
    estimate.high = ratios[ratios.size() - 1 - first];
    estimate.confidence = coverage;
    return estimate;
}
