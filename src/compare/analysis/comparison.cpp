#include "comparison.h"

#include <algorithm>
#include <cmath>

#include "executable_names.h"

const char* role_text(Role role) { return role == Role::baseline ? "baseline" : "candidate"; }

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

// One label of a candidate against the baseline, before the correction over the labels.
RowComparison compare_row(const Executable& base, const Executable& compared, std::size_t label,
                          bool paired) {
    const FigureSummary& base_figure = base.figures[label];
    const FigureSummary& figure = compared.figures[label];
    RowComparison row;
    if (base_figure.median > 0) {
        row.ratio = figure.median / base_figure.median;
    }
    // Net figures: a constant shift within a session, so the same ranks as the figures; between
    // sessions it takes out a difference of their reading costs.
    row.test = mann_whitney(column(compared.program, label, compared.reading_cost.value),
                            column(base.program, label, base.reading_cost.value));
    if (paired) {
        row.paired_ratio =
            per_round(base.program, compared.program, [&](const Figures& b, const Figures& c) {
                return ratio_of(c[label], b[label]);
            });
    }
    if (base_figure.net_above_zero && figure.net_above_zero) {
        row.net_ratio = figure.net.value / base_figure.net.value;
    }
    return row;
}

// Holm's correction over the labels, and the verdict of each.
void correct(CandidateComparison& result, std::size_t candidate_runs, std::size_t base_runs) {
    std::vector<double> p_values;
    for (const RowComparison& row : result.rows) {
        p_values.push_back(row.test.p_value);
    }
    const std::vector<double> adjusted = holm(p_values);
    const double half = static_cast<double>(candidate_runs * base_runs) / 2;
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        row.adjusted_p_value = adjusted[label];
        if (row.adjusted_p_value < family_error) {
            row.verdict = row.test.u < half ? Verdict::faster : Verdict::slower;
        }
    }
}

// The geometric mean of each round's ratios over the labels; NaN when one is not positive.
double round_geometric_mean(const Figures& b, const Figures& c) {
    std::vector<double> round_ratios;
    for (std::size_t label = 0; label < label_count; ++label) {
        const double value = ratio_of(c[label], b[label]);
        if (!(value > 0) || !std::isfinite(value)) {
            return std::nan("");
        }
        round_ratios.push_back(value);
    }
    return geometric_mean(round_ratios);
}

GeometricMean geometric_means(const CandidateComparison& result, const Program& baseline,
                              const Program& candidate) {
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
    GeometricMean mean;
    if (ratios.size() == label_count) {
        mean.ratio = geometric_mean(ratios);
    }
    if (!net_ratios.empty()) {
        mean.net_ratio = geometric_mean(net_ratios);
        mean.net_labels = net_ratios.size();
    }
    if (result.paired) {
        mean.paired_ratio = per_round(baseline, candidate, round_geometric_mean);
    }
    return mean;
}

CandidateComparison compare_candidate(const Executable& base, const Executable& compared) {
    const Program& baseline = base.program;
    const Program& candidate = compared.program;
    CandidateComparison result;
    result.paired = baseline.loaded_from.empty() && candidate.loaded_from.empty() &&
                    baseline.runs.size() == candidate.runs.size();
    result.can_reach_level = smallest_p_value(candidate.runs.size(), baseline.runs.size()) <
                             family_error / static_cast<double>(label_count);
    for (std::size_t label = 0; label < label_count; ++label) {
        result.rows[label] = compare_row(base, compared, label, result.paired);
    }
    correct(result, candidate.runs.size(), baseline.runs.size());
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        row.placement = row_placement(base.figures[label].placement,
                                      compared.figures[label].placement, row.ratio.value_or(0),
                                      row.verdict != Verdict::no_clear_difference,
                                      row.verdict == Verdict::faster);
    }
    result.geometric_mean = geometric_means(result, baseline, candidate);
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

std::vector<Executable> executables_of(std::vector<Program> programs) {
    const std::vector<std::string> names = display_names(programs);
    std::vector<Executable> executables;
    for (std::size_t index = 0; index < programs.size(); ++index) {
        Executable executable;
        executable.program = std::move(programs[index]);
        executable.role = index == 0 ? Role::baseline : Role::candidate;
        executable.name = names[index];
        executables.push_back(std::move(executable));
    }
    return executables;
}

Comparison compare(Session session, std::vector<Program> programs) {
    Comparison comparison;
    comparison.session = std::move(session);
    comparison.executables = executables_of(std::move(programs));
    comparison.reading_cost = reading_cost_estimate(comparison.session.reading_cost);
    for (Executable& executable : comparison.executables) {
        executable.reading_cost = reading_cost_estimate(executable.program.reading_cost);
        const std::array<PlacementFigure, label_count> placements =
            placement_figures(executable.program);
        for (std::size_t label = 0; label < label_count; ++label) {
            executable.figures[label] =
                summarise(executable.program, label, executable.reading_cost);
            executable.figures[label].placement = placements[label];
        }
    }
    for (Executable& executable : comparison.executables) {
        if (!executable.is_baseline()) {
            executable.against_baseline = compare_candidate(comparison.baseline(), executable);
        }
    }
    return comparison;
}

void attach_code(Comparison& comparison, std::vector<ExecutableCode> code) {
    const std::size_t count = std::min(code.size(), comparison.executables.size());
    for (std::size_t index = 0; index < count; ++index) {
        comparison.executables[index].code = std::move(code[index]);
    }
}

double net_confidence(const Comparison& comparison) {
    double least = 1;
    for (const Executable& executable : comparison.executables) {
        for (const FigureSummary& figure : executable.figures) {
            least = std::min(least, figure.net.confidence);
        }
    }
    return least;
}

std::optional<double> paired_confidence(const CandidateComparison& candidate) {
    for (const RowComparison& row : candidate.rows) {
        if (row.paired_ratio) {
            return row.paired_ratio->confidence;
        }
    }
    return std::nullopt;
}

bool measured_over_layouts(const Comparison& comparison) {
    const auto& executables = comparison.executables;
    return std::any_of(executables.begin(), executables.end(), [](const Executable& executable) {
        return std::any_of(executable.figures.begin(), executable.figures.end(),
                           [](const FigureSummary& figure) { return figure.placement.spread; });
    });
}
