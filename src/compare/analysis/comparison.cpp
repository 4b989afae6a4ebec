#include "comparison.h"

#include <algorithm>
#include <cmath>

#include "paired_verdict.h"
#include "stopping_rule.h"
#include "notes.h"

const char* verdict_test_text(VerdictTest test) {
    return test == VerdictTest::signed_rank ? "signed-rank" : "rank-sum";
}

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

// The verdict's test of one row: the signed-rank test of the rounds where they pair the builds
// (and every figure is positive), else the rank-sum test of the runs; with its p-value.
double row_test(const Comparison& comparison, std::size_t index, std::size_t label, bool paired,
                RowComparison& row) {
    const Program& baseline = comparison.programs[0];
    const Program& candidate = comparison.programs[index];
    // Net figures: a constant shift within a session, so the same ranks as the figures;
    // between sessions it takes out a difference of their reading costs.
    row.test = mann_whitney(column(candidate, label, comparison.reading_costs[index].value),
                            column(baseline, label, comparison.reading_costs[0].value));
    const std::vector<double> logs = paired ? round_log_ratios(baseline, candidate, label)
                                            : std::vector<double>();
    if (logs.empty()) {
        row.verdict_test = VerdictTest::rank_sum;
        return row.test.p_value;
    }
    row.paired_test = signed_rank(logs);
    row.paired_ratio = paired_ratio_estimate(logs, paired_confidence(comparison.session.looks));
    row.verdict_test = VerdictTest::signed_rank;
    return row.paired_test->p_value;
}

// The geometric mean of a round's ratios, for each round, as log ratios; empty when a round has
// a ratio that is not finite and positive.
std::vector<double> round_mean_logs(const Program& baseline, const Program& candidate) {
    std::vector<double> sums(std::min(baseline.runs.size(), candidate.runs.size()), 0.0);
    for (std::size_t label = 0; label < label_count; ++label) {
        const std::vector<double> logs = round_log_ratios(baseline, candidate, label);
        if (logs.size() != sums.size()) {
            return {};
        }
        for (std::size_t round = 0; round < sums.size(); ++round) {
            sums[round] += logs[round] / static_cast<double>(label_count);
        }
    }
    return sums;
}

void geometric_means(const Comparison& comparison, CandidateComparison& result) {
    std::vector<double> ratios;
    std::vector<double> net_ratios;
    for (const RowComparison& row : result.rows) {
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
        const std::vector<double> logs =
            round_mean_logs(comparison.programs[0], comparison.programs[result.candidate]);
        if (!logs.empty()) {
            mean.paired_ratio =
                paired_ratio_estimate(logs, paired_confidence(comparison.session.looks));
        }
    }
}

CandidateComparison compare_candidate(const Comparison& comparison, std::size_t index) {
    const Program& baseline = comparison.programs[0];
    const Program& candidate = comparison.programs[index];
    const auto& base_figures = comparison.figures[0];
    const auto& candidate_figures = comparison.figures[index];
    const unsigned looks = comparison.session.looks;
    CandidateComparison result;
    result.candidate = index;
    result.floor = comparison.session.stopping.floor;
    result.paired = baseline.loaded_from.empty() && candidate.loaded_from.empty() &&
                    baseline.runs.size() == candidate.runs.size();
    const double smallest = result.paired ? smallest_signed_rank_p_value(baseline.runs.size())
                                          : smallest_p_value(candidate.runs.size(), baseline.runs.size());
    result.can_reach_level = smallest < look_level(looks) / static_cast<double>(label_count);

    std::vector<double> p_values;
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        const double base_median = base_figures[label].median;
        if (base_median > 0) {
            row.ratio = candidate_figures[label].median / base_median;
        }
        p_values.push_back(row_test(comparison, index, label, result.paired, row));
        if (base_figures[label].net_above_zero && candidate_figures[label].net_above_zero) {
            row.net_ratio = candidate_figures[label].net.value / base_figures[label].net.value;
        }
    }
    const std::vector<double> adjusted = holm(p_values);
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        // Holm within the look, Bonferroni over the looks: the adjusted p-value times the looks.
        row.adjusted_p_value = std::min(1.0, adjusted[label] * static_cast<double>(looks));
        const std::optional<double> effect =
            row.paired_ratio ? std::optional<double>(row.paired_ratio->value) : row.ratio;
        if (effect) {
            row.verdict = floored_verdict(row.adjusted_p_value, *effect, result.floor);
        }
    }
    geometric_means(comparison, result);
    return result;
}

}  // namespace

double verdict_p_value(const RowComparison& row) {
    return row.paired_test ? row.paired_test->p_value : row.test.p_value;
}

Estimate reading_cost_estimate(const ReadingCost& cost) {
    if (cost.batches.empty()) {
        return {};
    }
    return median_estimate(cost.batches);
}

unsigned runs_needed(bool paired, unsigned looks) {
    const double level = look_level(looks) / static_cast<double>(label_count);
    unsigned n = 1;
    while ((paired ? smallest_signed_rank_p_value(n) : smallest_p_value(n, n)) >= level) {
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
        for (std::size_t label = 0; label < label_count; ++label) {
            figures[label] = summarise(program, label, cost);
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
