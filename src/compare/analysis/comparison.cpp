#include "comparison.h"

#include <algorithm>
#include <cmath>

#include "notes.h"

const char* verdict_text(Verdict verdict) {
    switch (verdict) {
        case Verdict::faster: return "faster";
        case Verdict::slower: return "slower";
        case Verdict::no_clear_difference: break;
    }
    return "no clear difference";
}

namespace {

std::vector<double> column(const Program& program, std::size_t label, double minus = 0) {
    std::vector<double> values;
    for (const Figures& run : program.runs) {
        values.push_back(static_cast<double>(run[label]) - minus);
    }
    return values;
}

Estimate median_estimate(const std::vector<double>& values) {
    const MedianInterval interval = median_interval(values, interval_confidence);
    return {median(values), interval.low, interval.high, interval.confidence};
}

FigureSummary summarise(const Program& program, std::size_t label, const Estimate& cost) {
    const std::vector<double> values = column(program, label);
    const Estimate figure = median_estimate(values);
    FigureSummary summary;
    summary.median = figure.value;
    summary.min = *std::min_element(values.begin(), values.end());
    summary.max = *std::max_element(values.begin(), values.end());
    summary.gross = figure;
    summary.net.value = figure.value - cost.value;
    summary.net.low = figure.low - cost.high;
    summary.net.high = figure.high - cost.low;
    summary.net.confidence = std::max(0.0, figure.confidence + cost.confidence - 1);
    summary.net_above_zero = summary.net.low > 0;
    return summary;
}

// Per round, the value `of` gives for the candidate's run against the baseline's; none when a
// round has no finite positive value.
template <typename Of>
std::optional<Estimate> per_round(const Program& baseline, const Program& candidate, Of of) {
    std::vector<double> values;
    for (std::size_t round = 0; round < baseline.runs.size(); ++round) {
        const double value = of(baseline.runs[round], candidate.runs[round]);
        if (!std::isfinite(value) || value <= 0) {
            return std::nullopt;
        }
        values.push_back(value);
    }
    return median_estimate(values);
}

double ratio_of(double candidate, double baseline) {
    return baseline > 0 ? candidate / baseline : std::nan("");
}

CandidateComparison compare_candidate(const Comparison& comparison, std::size_t index) {
    const Program& baseline = comparison.programs[0];
    const Program& candidate = comparison.programs[index];
    const auto& base_figures = comparison.figures[0];
    const auto& candidate_figures = comparison.figures[index];
    CandidateComparison result;
    result.candidate = index;
    result.paired = baseline.loaded_from.empty() && candidate.loaded_from.empty() &&
                    baseline.runs.size() == candidate.runs.size();
    result.can_reach_level = smallest_p_value(candidate.runs.size(), baseline.runs.size()) <
                             family_error / static_cast<double>(label_count);

    std::vector<double> p_values;
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        const double base_median = base_figures[label].median;
        if (base_median > 0) {
            row.ratio = candidate_figures[label].median / base_median;
        }
        // Net figures: a constant shift within a session, so the same ranks as the figures;
        // between sessions it takes out a difference of their reading costs.
        row.test = mann_whitney(column(candidate, label, comparison.reading_costs[index].value),
                                column(baseline, label, comparison.reading_costs[0].value));
        p_values.push_back(row.test.p_value);
        if (result.paired) {
            row.paired_ratio = per_round(baseline, candidate, [&](const Figures& b, const Figures& c) {
                return ratio_of(c[label], b[label]);
            });
        }
        if (base_figures[label].net_above_zero && candidate_figures[label].net_above_zero) {
            row.net_ratio = candidate_figures[label].net.value / base_figures[label].net.value;
        }
    }
    const std::vector<double> adjusted = holm(p_values);
    std::vector<double> ratios;
    std::vector<double> net_ratios;
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        row.adjusted_p_value = adjusted[label];
        if (row.adjusted_p_value < family_error) {
            const double half = static_cast<double>(candidate.runs.size() * baseline.runs.size()) / 2;
            row.verdict = row.test.u < half ? Verdict::faster : Verdict::slower;
        }
        row.placement = row_placement(base_figures[label].placement,
                                      candidate_figures[label].placement, row.ratio.value_or(0),
                                      row.verdict != Verdict::no_clear_difference,
                                      row.verdict == Verdict::faster);
        if (row.ratio && *row.ratio > 0) {
            ratios.push_back(*row.ratio);
        }
        if (row.net_ratio) {
            net_ratios.push_back(*row.net_ratio);
        }
    }
    GeometricMean& mean = result.geometric_mean;
    if (ratios.size() == label_count) {
        mean.ratio = geometric_mean(ratios);
    }
    if (!net_ratios.empty()) {
        mean.net_ratio = geometric_mean(net_ratios);
        mean.net_labels = net_ratios.size();
    }
    if (result.paired) {
        mean.paired_ratio = per_round(baseline, candidate, [](const Figures& b, const Figures& c) {
            std::vector<double> round_ratios;
            for (std::size_t label = 0; label < label_count; ++label) {
                const double value = ratio_of(c[label], b[label]);
                if (!(value > 0) || !std::isfinite(value)) {
                    return std::nan("");
                }
                round_ratios.push_back(value);
            }
            return geometric_mean(round_ratios);
        });
    }
    return result;
}

}  // namespace

Estimate reading_cost_estimate(const ReadingCost& cost) {
    if (cost.batches.empty()) {
        return {};
    }
    return median_estimate(cost.batches);
}

unsigned runs_needed() {
    unsigned n = 1;
    while (smallest_p_value(n, n) >= family_error / static_cast<double>(label_count)) {
        ++n;
    }
    return n;
}

Comparison compare(Session session, std::vector<Program> programs) {
    Comparison comparison;
    comparison.session = std::move(session);
    comparison.programs = std::move(programs);
    comparison.reading_cost = reading_cost_estimate(comparison.session.reading_cost);
    for (const Program& program : comparison.programs) {
        const Estimate cost = reading_cost_estimate(program.reading_cost);
        comparison.reading_costs.push_back(cost);
        std::array<FigureSummary, label_count> figures{};
        const std::array<PlacementFigure, label_count> placements = placement_figures(program);
        for (std::size_t label = 0; label < label_count; ++label) {
            figures[label] = summarise(program, label, cost);
            figures[label].placement = placements[label];
        }
        comparison.figures.push_back(figures);
    }
    for (std::size_t index = 1; index < comparison.programs.size(); ++index) {
        comparison.candidates.push_back(compare_candidate(comparison, index));
    }
    comparison.notes = comparison_notes(comparison);
    return comparison;
}

double net_confidence(const Comparison& comparison) {
    double least = 1;
    for (const auto& figures : comparison.figures) {
        for (const FigureSummary& figure : figures) {
            least = std::min(least, figure.net.confidence);
        }
    }
    return least;
}

bool measured_over_layouts(const Comparison& comparison) {
    return std::any_of(comparison.figures.begin(), comparison.figures.end(), [](const auto& figures) {
        return std::any_of(figures.begin(), figures.end(),
                           [](const FigureSummary& figure) { return figure.placement.spread; });
    });
}
