#include "placement.h"

#include <algorithm>

#include "statistics.h"

namespace {

// The smallest and the largest of the layout medians there are.
std::pair<double, double> extent(const PlacementFigure& figure) {
    double low = 0;
    double high = 0;
    bool any = false;
    for (const std::optional<double>& value : figure.layout_medians) {
        if (value) {
            low = any ? std::min(low, *value) : *value;
            high = any ? std::max(high, *value) : *value;
            any = true;
        }
    }
    return {low, high};
}

}  // namespace

std::array<PlacementFigure, label_count> placement_figures(const Program& program) {
    std::array<PlacementFigure, label_count> figures{};
    const std::size_t layouts = std::max<std::size_t>(program.layouts.size(), 1);
    for (std::size_t label = 0; label < label_count; ++label) {
        std::vector<std::vector<double>> runs(layouts);
        for (std::size_t run = 0; run < program.runs.size(); ++run) {
            const std::size_t layout = run < program.run_layouts.size() ? program.run_layouts[run] : 0;
            runs[layout].push_back(static_cast<double>(program.runs[run][label]));
        }
        PlacementFigure& figure = figures[label];
        std::size_t ran = 0;
        for (std::size_t layout = 0; layout < layouts; ++layout) {
            if (runs[layout].empty()) {
                figure.layout_medians.push_back(std::nullopt);
                continue;
            }
            const double value = median(runs[layout]);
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
    const double base_spread = baseline.spread.value_or(1);
    const double candidate_spread = candidate.spread.value_or(1);
    row.widest = candidate_spread > base_spread ? 1 : 0;
    row.spread = std::max(base_spread, candidate_spread);
    row.difference = ratio >= 1 ? ratio : 1 / ratio;
    const auto [base_low, base_high] = extent(baseline);
    const auto [candidate_low, candidate_high] = extent(candidate);
    if (faster ? candidate_high < base_low : candidate_low > base_high) {
        row.effect = PlacementEffect::holds;
    } else if (row.spread > row.difference) {
        row.effect = PlacementEffect::larger;
    } else {
        row.effect = PlacementEffect::smaller;
    }
    return row;
}
