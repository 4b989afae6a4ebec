#include "swap_test.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Differences of low-third means closer than this count as equal: far below any difference a
// figure can make (a log of 1e-9 is a billionth of the figure), far above rounding.
constexpr double same_statistic = 1e-9;

// Where the interval's search for an end gives up: e^40, a factor no figure can differ by.
constexpr double farthest_shift = 40;
// How close the search brings an end of the interval: a log of 2e-4, a fiftieth of a percent,
// below the third decimal the ratio is shown with.
constexpr double precision = 2e-4;

// The swaps of a test: every one of them for a few rounds, else the same random ones each time.
class Swaps {
public:
    explicit Swaps(std::size_t rounds)
        : rounds_(rounds), exact_(rounds <= swap_enumeration_limit),
          count_(exact_ ? std::size_t{1} << rounds : random_swaps) {}

    bool exact() const { return exact_; }
    std::size_t count() const { return count_; }

    // Calls `each(swapped)` for every swap, swapped[r] saying whether round r is swapped.
    template <typename Each>
    void for_each(Each each) const {
        std::vector<char> swapped(rounds_, 0);
        std::mt19937_64 random(0x5eed5eedULL);  // fixed: the same rounds give the same answer
        for (std::size_t swap = 0; swap < count_; ++swap) {
            std::uint64_t bits = exact_ ? swap : random();
            for (std::size_t r = 0; r < rounds_; ++r) {
                if (!exact_ && r % 64 == 0 && r > 0) {
                    bits = random();
                }
                swapped[r] = static_cast<char>(bits >> (r % 64) & 1U);
            }
            each(swapped);
        }
    }

private:
    std::size_t rounds_;
    bool exact_;
    std::size_t count_;
};

double low_mean_in_place(std::vector<double>& values, std::size_t keep) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(keep - 1),
                     values.end());
    double sum = 0;
    for (std::size_t i = 0; i < keep; ++i) {
        sum += values[i];
    }
    return sum / static_cast<double>(keep);
}

std::size_t kept(std::size_t n, double share) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(share * static_cast<double>(n))));
}

// The p-value of the shifted test over `swaps`.
double p_value_over(const std::vector<double>& baseline, const std::vector<double>& candidate,
                    double shift, const Swaps& swaps) {
    const std::size_t n = std::min(baseline.size(), candidate.size());
    if (n == 0) {
        return 1;
    }
    const std::size_t keep = kept(n, low_share);
    std::vector<double> shifted(candidate.begin(), candidate.begin() + static_cast<std::ptrdiff_t>(n));
    for (double& value : shifted) {
        value -= shift;
    }
    std::vector<double> first(n);
    std::vector<double> second(n);
    std::copy_n(baseline.begin(), n, first.begin());
    second = shifted;
    const double measured =
        std::fabs(low_mean_in_place(second, keep) - low_mean_in_place(first, keep));
    std::size_t as_large = 0;
    swaps.for_each([&](const std::vector<char>& swapped) {
        for (std::size_t r = 0; r < n; ++r) {
            first[r] = swapped[r] != 0 ? shifted[r] : baseline[r];
            second[r] = swapped[r] != 0 ? baseline[r] : shifted[r];
        }
        const double statistic =
            std::fabs(low_mean_in_place(second, keep) - low_mean_in_place(first, keep));
        as_large += statistic >= measured - same_statistic ? 1 : 0;
    });
    const double count = static_cast<double>(swaps.count());
    // Enumerated, the measured swap is one of the swaps; drawn, it is added to them.
    return swaps.exact() ? static_cast<double>(as_large) / count
                         : (static_cast<double>(as_large) + 1) / (count + 1);
}

// The end of the interval on one side (`direction` +1 or -1) of the estimate: the farthest shift
// the test does not reject at `level`. From a first guess `guess` away, steps of a quarter more
// until one is rejected, then halving the gap to within `precision`.
double interval_end(const std::vector<double>& baseline, const std::vector<double>& candidate,
                    double estimate, double direction, double level, double guess,
                    const Swaps& swaps) {
    const auto rejects = [&](double distance) {
        return p_value_over(baseline, candidate, estimate + direction * distance, swaps) <= level;
    };
    double accepted = 0;
    double rejected = guess;
    if (rejects(guess)) {
        for (double distance = guess * 0.8; distance > precision; distance *= 0.8) {
            if (!rejects(distance)) {
                accepted = distance;
                break;
            }
            rejected = distance;
        }
    } else {
        accepted = guess;
        for (rejected = guess * 1.25; !rejects(rejected); rejected *= 1.25) {
            accepted = rejected;
            if (rejected > farthest_shift) {
                return estimate + direction * farthest_shift;
            }
        }
    }
    while (rejected - accepted > precision) {
        const double middle = (accepted + rejected) / 2;
        (rejects(middle) ? rejected : accepted) = middle;
    }
    return estimate + direction * accepted;
}

// The spread of the statistic over the swaps at the estimate: the interval's half-width is a few
// of these, which is where its search starts.
double swap_spread(const std::vector<double>& baseline, const std::vector<double>& candidate,
                   double estimate, const Swaps& swaps) {
    const std::size_t n = baseline.size();
    const std::size_t keep = kept(n, low_share);
    std::vector<double> first(n);
    std::vector<double> second(n);
    double sum = 0;
    double squares = 0;
    swaps.for_each([&](const std::vector<char>& swapped) {
        for (std::size_t r = 0; r < n; ++r) {
            const double shifted = candidate[r] - estimate;
            first[r] = swapped[r] != 0 ? shifted : baseline[r];
            second[r] = swapped[r] != 0 ? baseline[r] : shifted;
        }
        const double statistic = low_mean_in_place(second, keep) - low_mean_in_place(first, keep);
        sum += statistic;
        squares += statistic * statistic;
    });
    const double count = static_cast<double>(swaps.count());
    return std::sqrt(std::max(0.0, squares / count - (sum / count) * (sum / count)));
}

}  // namespace

double low_mean(std::vector<double> values, double share) {
    if (values.empty()) {
        return 0;
    }
    return low_mean_in_place(values, kept(values.size(), share));
}

double smallest_swap_p_value(std::size_t n) {
    if (n <= swap_enumeration_limit) {
        return std::min(1.0, 2 / std::pow(2.0, static_cast<double>(n)));
    }
    return 1 / (static_cast<double>(random_swaps) + 1);
}

double swap_p_value(const std::vector<double>& baseline, const std::vector<double>& candidate,
                    double shift) {
    const Swaps swaps(std::min(baseline.size(), candidate.size()));
    return p_value_over(baseline, candidate, shift, swaps);
}

SwapTest swap_test(const std::vector<double>& baseline, const std::vector<double>& candidate,
                   double confidence) {
    SwapTest test;
    const std::size_t n = std::min(baseline.size(), candidate.size());
    if (n == 0) {
        return test;
    }
    const std::vector<double> first(baseline.begin(), baseline.begin() + static_cast<std::ptrdiff_t>(n));
    const std::vector<double> second(candidate.begin(), candidate.begin() + static_cast<std::ptrdiff_t>(n));
    const Swaps swaps(n);
    test.exact = swaps.exact();
    test.swaps = swaps.count();
    test.estimate = low_mean(second) - low_mean(first);
    test.p_value = p_value_over(first, second, 0, swaps);
    // Too few rounds for the level asked: the interval that the smallest p-value bounds, with the
    // confidence it has.
    const double smallest = smallest_swap_p_value(n);
    const double level = std::max(1 - confidence, smallest);
    test.confidence = 1 - level;
    // Three spreads: about where a normal statistic reaches the level of a look of eleven rows.
    const double guess = std::max(4 * precision, 3 * swap_spread(first, second, test.estimate, swaps));
    test.low = interval_end(first, second, test.estimate, -1, level, guess, swaps);
    test.high = interval_end(first, second, test.estimate, +1, level, guess, swaps);
    return test;
}
