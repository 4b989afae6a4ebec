#include "placement.h"

#include <algorithm>
#include <random>

#include "statistics.h"
#include "swap_test.h"

namespace {

// The smallest and the largest of the layout medians there are.
std::pair<double, double> extent(const PlacementFigure& figure) {
    double low = 0;
    double high = 0;
    bool any = false;
    for (const std::optional<double>& value : figure.layout_medians) {
        if (value) {
            // The first median found sets both ends, so once there is one the starting zeros do
            // not count as a measurement.
            low = any ? std::min(low, *value) : *value;
            high = any ? std::max(high, *value) : *value;
            any = true;
        }
    }
    return {low, high};
}

// The sum over the groups of (rank sum)^2 / size: the Kruskal-Wallis H up to constants that
// regrouping leaves alone.
double rank_statistic(const std::vector<double>& ranks, const std::vector<std::size_t>& groups,
                      std::size_t group_count) {
    std::vector<double> sums(group_count, 0);
    std::vector<double> sizes(group_count, 0);
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        sums[groups[i]] += ranks[i];
        sizes[groups[i]] += 1;
    }
    double statistic = 0;
    for (std::size_t g = 0; g < group_count; ++g) {
        // A group index that no value uses has size zero and adds nothing, instead of dividing by
        // zero.
        statistic += sizes[g] > 0 ? sums[g] * sums[g] / sizes[g] : 0;
    }
    return statistic;
}

}  // namespace

double layouts_differ(const std::vector<double>& values, const std::vector<std::size_t>& groups) {
    const std::size_t group_count =
        groups.empty() ? 0 : *std::max_element(groups.begin(), groups.end()) + 1;
    // Too little to tell groups apart: a p-value of 1 never passes for a difference.
    if (values.size() < 3 || group_count < 2) {
        return 1;
    }
    std::vector<double> ranks;  // mid-ranks from 1
    // Ties share the mean of their ranks, and doubling keeps that whole: 5, 7, 7 have the doubled
    // ranks 2, 5, 5, halved here to 1, 2.5, 2.5.
    for (const long doubled : doubled_mid_ranks(values)) {
        ranks.push_back(static_cast<double>(doubled) / 2);
    }
    // Rounding in the sums must not make the observed grouping beat an equal one.
    const double observed = rank_statistic(ranks, groups, group_count) * (1 - 1e-12);
    std::mt19937_64 generator(0x6c61796f757473ULL);  // fixed: the same runs give the same p-value
    std::vector<std::size_t> shuffled = groups;
    // Starts at one for the observed grouping, so the smallest p-value is 1/2001 and not zero.
    std::size_t at_least = 1;
    for (std::size_t draw = 0; draw < placement_permutations; ++draw) {
        // Only swaps indexes, so the group sizes stay the same, and each draw goes on from the
        // order the last one left. Taking the remainder of the raw generator gives the same draws
        // with any standard library, which std::shuffle does not promise.
        for (std::size_t i = shuffled.size(); i > 1; --i) {
            std::swap(shuffled[i - 1], shuffled[generator() % i]);
        }
        if (rank_statistic(ranks, shuffled, group_count) >= observed) {
            ++at_least;
        }
    }
    return static_cast<double>(at_least) / static_cast<double>(placement_permutations + 1);
}

std::array<PlacementFigure, label_count> placement_figures(const Program& program) {
    std::array<PlacementFigure, label_count> figures{};
    const std::size_t layouts = std::max<std::size_t>(program.layouts.size(), 1);
    for (std::size_t label = 0; label < label_count; ++label) {
        std::vector<std::vector<double>> runs(layouts);
        for (std::size_t run = 0; run < program.runs.size(); ++run) {
            const std::size_t layout =
                run < program.run_layouts.size() ? program.run_layouts[run] : 0;
            runs[layout].push_back(static_cast<double>(program.runs[run][label]));
        }
        PlacementFigure& figure = figures[label];
        std::size_t ran = 0;
        for (std::size_t layout = 0; layout < layouts; ++layout) {
            if (runs[layout].empty()) {
                figure.layout_medians.push_back(std::nullopt);
                continue;
            }
            // In the kernel runner a copy's figure is the mean of its quietest third of blocks:
            // noise only ever adds ticks, and the verdict benchmark's self-comparisons and
            // planted differences, re-judged on the same blocks, called 87 of 100 planted 2%
            // rows with no false verdict in 45 this way, 78 with 2 false by the median.
            const double value = program.runner ? low_mean(runs[layout]) : median(runs[layout]);
            figure.layout_medians.push_back(value);
            if (ran == 0 || value < *figure.layout_medians[figure.fastest]) {
                figure.fastest = layout;
            }
            if (ran == 0 || value > *figure.layout_medians[figure.slowest]) {
                figure.slowest = layout;
            }
            ++ran;
        }
        const double fastest = ran > 0 ? *figure.layout_medians[figure.fastest] : 0;
        if (ran >= 2 && fastest > 0) {
            figure.spread = *figure.layout_medians[figure.slowest] / fastest;
            std::vector<double> values;
            for (const Figures& run : program.runs) {
                values.push_back(static_cast<double>(run[label]));
            }
            figure.p_value = layouts_differ(values, program.run_layouts);
        }
    }
    return figures;
}

RowPlacement row_placement(const PlacementFigure& baseline, const PlacementFigure& candidate,
                           double ratio, bool decided, bool faster) {
    RowPlacement row;
    if (!decided || !(ratio > 0) || (!baseline.spread && !candidate.spread)) {
        return row;
    }
    // Only a build whose layouts clearly differ moves by placement; another's spread is noise.
    const auto placed = [](const PlacementFigure& figure) {
        return figure.spread && figure.p_value < placement_level ? *figure.spread : 1.0;
    };
    const double base_spread = placed(baseline);
    const double candidate_spread = placed(candidate);
    row.widest = candidate_spread > base_spread ? 1 : 0;
    row.spread = std::max(base_spread, candidate_spread);
    row.p_value = row.widest == 0 ? baseline.p_value : candidate.p_value;
    // Folded to 1 or more, so that ratios of 0.8 and 1.25 both become 1.25 and can be set against
    // a spread.
    row.difference = ratio >= 1 ? ratio : 1 / ratio;
    const auto [base_low, base_high] = extent(baseline);
    const auto [candidate_low, candidate_high] = extent(candidate);
    // Tested before the spread, which it overrules: with baseline layouts from 100 to 130 and a
    // slower candidate's from 140 to 150, the difference holds although the baseline's spread of
    // 1.3 may exceed the ratio of the overall medians.
    if (faster ? candidate_high < base_low : candidate_low > base_high) {
        row.effect = PlacementEffect::holds;
    } else if (row.spread > row.difference) {
        row.effect = PlacementEffect::larger;
    } else {
        row.effect = PlacementEffect::smaller;
    }
    return row;
}
