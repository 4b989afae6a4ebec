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
        : rounds_(rounds),
          exact_(rounds <= swap_enumeration_limit),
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
    return std::max<std::size_t>(1, static_cast<std::size_t>(
                                        std::lround(share * static_cast<double>(n))));
}

// The p-value of the test of `first` against `second` (equally long) over `swaps`.
double p_value_of(const std::vector<double>& first, const std::vector<double>& second,
                  const Swaps& swaps, double share) {
    const std::size_t n = first.size();
    if (n == 0) {
        return 1;
    }
    const std::size_t keep = kept(n, share);
    std::vector<double> x = first;
    std::vector<double> y = second;
    const double measured = std::fabs(low_mean_in_place(y, keep) - low_mean_in_place(x, keep));
    std::size_t as_large = 0;
    swaps.for_each([&](const std::vector<char>& swapped) {
        for (std::size_t r = 0; r < n; ++r) {
            x[r] = swapped[r] != 0 ? second[r] : first[r];
            y[r] = swapped[r] != 0 ? first[r] : second[r];
        }
        const double statistic = std::fabs(low_mean_in_place(y, keep) - low_mean_in_place(x, keep));
        as_large += statistic >= measured - same_statistic ? 1 : 0;
    });
    const double count = static_cast<double>(swaps.count());
    // Enumerated, the measured swap is one of the swaps; drawn, it is added to them.
    return swaps.exact() ? static_cast<double>(as_large) / count
                         : (static_cast<double>(as_large) + 1) / (count + 1);
}

// The spread of the statistic over the swaps: the interval's half-width is a few of these, which
// is where its search starts.
double swap_spread(const std::vector<double>& first, const std::vector<double>& second,
                   const Swaps& swaps, double share) {
    const std::size_t n = first.size();
    const std::size_t keep = kept(n, share);
    std::vector<double> x(n);
    std::vector<double> y(n);
    double sum = 0;
    double squares = 0;
    swaps.for_each([&](const std::vector<char>& swapped) {
        for (std::size_t r = 0; r < n; ++r) {
            x[r] = swapped[r] != 0 ? second[r] : first[r];
            y[r] = swapped[r] != 0 ? first[r] : second[r];
        }
        const double statistic = low_mean_in_place(y, keep) - low_mean_in_place(x, keep);
        sum += statistic;
        squares += statistic * statistic;
    });
    const double count = static_cast<double>(swaps.count());
    return std::sqrt(std::max(0.0, squares / count - (sum / count) * (sum / count)));
}

// The end of the interval on one side (`direction` +1 or -1) of the estimate: the farthest
// parameter the test of `first` against `candidate(parameter)` does not reject at `level`. From a
// first guess `guess` away, steps of a quarter more until one is rejected (or a quarter less until
// one is not), then halving the gap to within `precision`.
template <typename Candidate>
double interval_end(const std::vector<double>& first, const Candidate& candidate, double estimate,
                    double direction, double level, double guess, const Swaps& swaps,
                    double share) {
    const auto rejects = [&](double distance) {
        return p_value_of(first, candidate(estimate + direction * distance), swaps, share) <= level;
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

// The test of `first` against `candidate(parameter)`, whose estimate is `estimate` and whose
// p-value is the test at `null`, with the interval of the parameters at `confidence`.
template <typename Candidate>
SwapTest parameter_test(const std::vector<double>& first, const Candidate& candidate,
                        double estimate, double null, double confidence, double share) {
    SwapTest test;
    const std::size_t n = first.size();
    const Swaps swaps(n);
    test.exact = swaps.exact();
    test.swaps = swaps.count();
    test.estimate = estimate;
    test.p_value = p_value_of(first, candidate(null), swaps, share);
    // Too few rounds for the level asked: the interval that the smallest p-value bounds.
    const double level = std::max(1 - confidence, smallest_swap_p_value(n));
    // The p-values come in steps of one swap: the largest step at or below the level is the
    // chance the interval misses, so its confidence is one less that.
    const double steps =
        swaps.exact() ? static_cast<double>(swaps.count()) : static_cast<double>(swaps.count()) + 1;
    test.confidence = 1 - std::floor(level * steps + 1e-9) / steps;
    // Three spreads: about where a normal statistic reaches the level of a look of eleven rows.
    const double guess =
        std::max(4 * precision, 3 * swap_spread(first, candidate(estimate), swaps, share));
    test.low = interval_end(first, candidate, estimate, -1, level, guess, swaps, share);
    test.high = interval_end(first, candidate, estimate, +1, level, guess, swaps, share);
    return test;
}

std::vector<double> first_of(const std::vector<double>& values, std::size_t n) {
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)};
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

SwapTest swap_test(const std::vector<double>& baseline, const std::vector<double>& candidate,
                   double confidence, double share) {
    const std::size_t n = std::min(baseline.size(), candidate.size());
    if (n == 0) {
        return {};
    }
    const std::vector<double> first = first_of(baseline, n);
    const std::vector<double> second = first_of(candidate, n);
    const auto shifted = [&](double shift) {
        std::vector<double> values = second;
        for (double& value : values) {
            value -= shift;
        }
        return values;
    };
    return parameter_test(first, shifted, low_mean(second, share) - low_mean(first, share), 0,
                          confidence, share);
}

double quiet_net(const std::vector<double>& figures, double cost, double share) {
    std::vector<double> logs;
    for (const double figure : figures) {
        logs.push_back(std::log(std::max(figure, 1.0)));
    }
    return std::exp(low_mean(logs, share)) - cost;
}

std::optional<SwapTest> net_ratio_test(const std::vector<double>& baseline,
                                       const std::vector<double>& candidate, double cost,
                                       double confidence, double share) {
    const std::size_t n = std::min(baseline.size(), candidate.size());
    if (n == 0) {
        return std::nullopt;
    }
    const std::vector<double> first = first_of(baseline, n);
    const std::vector<double> second = first_of(candidate, n);
    const double base = quiet_net(first, cost, share);
    const double other = quiet_net(second, cost, share);
    if (!(base > 0) || !(other > 0)) {
        return std::nullopt;
    }
    std::vector<double> first_logs;
    for (const double figure : first) {
        first_logs.push_back(std::log(std::max(figure, 1.0)));
    }
    // Under a net ratio r, a candidate figure g is the baseline's (g - cost) / r + cost.
    const auto as_baseline = [&](double log_ratio) {
        const double ratio = std::exp(log_ratio);
        std::vector<double> logs;
        for (const double figure : second) {
            logs.push_back(std::log(std::max((figure - cost) / ratio + cost, 1.0)));
        }
        return logs;
    };
    return parameter_test(first_logs, as_baseline, std::log(other / base), 0, confidence, share);
}
