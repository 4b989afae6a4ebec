#include "comparison.h"

#include <algorithm>
#include <cmath>

#include "executable_names.h"
#include "paired_verdict.h"
#include "stopping_rule.h"

namespace {

// Both builds measured in the kernel runner: their units are placements, which pair where one
// runner measured both.
bool in_runner(const Program& baseline, const Program& candidate) {
    return baseline.runner.has_value() && candidate.runner.has_value();
}

// Exponentials of logs: the figures of pairs.
std::vector<double> figures_of(const std::vector<double>& logs) {
    std::vector<double> values;
    for (const double log : logs) {
        values.push_back(std::exp(log));
    }
    return values;
}

std::vector<double> column(const Program& program, std::size_t label, double minus = 0) {
    std::vector<double> values;
    for (const Figures& run : program.runs) {
        // The conversion to double comes before the subtraction, so a figure smaller than the cost
        // gives a negative value.
        values.push_back(static_cast<double>(run[label]) - minus);
    }
    return values;
}

Estimate median_estimate(const std::vector<double>& values) {
    const MedianInterval interval = median_interval(values, interval_confidence);
    // The confidence stored is the one the interval reports, not the one asked for.
    return {median(values), interval.low, interval.high, interval.confidence};
}

// Whether each of the program's runs has the reading cost measured right before it.
bool has_run_costs(const Program& program) {
    // Equal sizes are what allow net_column to use one index for the runs and for their costs.
    return !program.runs.empty() && program.run_reading_costs.size() == program.runs.size();
}

// Each run's figure net of the reading cost measured right before it, on its processor: the
// host's load moves that cost from minute to minute (by half of itself on a busy machine), and
// a run subtracts the cost of its own minute.
std::vector<double> net_column(const Program& program, std::size_t label) {
    std::vector<double> values;
    for (std::size_t run = 0; run < program.runs.size(); ++run) {
        // Runs of 1000 and 1040 with costs of 30 and 70 both give 970: the swing in the cost
        // disappears, where one cost for the session would leave it in.
        values.push_back(static_cast<double>(program.runs[run][label]) -
                         program.run_reading_costs[run]);
    }
    return values;
}

FigureSummary summarise(const Program& program, std::size_t label, const Estimate& cost) {
    const std::vector<double> values = column(program, label);
    const Estimate figure = median_estimate(values);
    FigureSummary summary;
    summary.median = figure.value;
    // The element is dereferenced at once, so the program must have at least one run.
    summary.min = *std::min_element(values.begin(), values.end());
    summary.max = *std::max_element(values.begin(), values.end());
    summary.gross = figure;
    if (has_run_costs(program)) {
        summary.net = median_estimate(net_column(program, label));
    } else {
        // A comparison saved without each run's cost: the figures' interval less the session's.
        summary.net.value = figure.value - cost.value;
        // The bounds cross over, as the net figure is lowest when the figure is low and the cost
        // high. A figure in 100 to 110 with a cost in 8 to 12 gives 88 to 102.
        summary.net.low = figure.low - cost.high;
        summary.net.high = figure.high - cost.low;
        // The chances of the two intervals missing are added, which holds even if they are not
        // independent: 0.95 and 0.95 give 0.90. The maximum keeps the result from going negative.
        summary.net.confidence = std::max(0.0, figure.confidence + cost.confidence - 1);
    }
    // Asks for the whole interval above zero, not just the median; unpaired rows form a net ratio
    // only when both sides pass this.
    summary.net_above_zero = summary.net.low > 0;
    return summary;
}

// A build's placement medians of one row in the kernel runner, each less its median span.
std::vector<double> placement_column(const Executable& executable, std::size_t label) {
    std::vector<double> values;
    for (const std::optional<double>& median : executable.figures[label].placement.layout_medians) {
        if (median) {
            values.push_back(*median - executable.reading_cost.value);
        }
    }
    return values;
}

// The placements that ran, of a build in the kernel runner: the units of its figures.
std::size_t placements_run(const Executable& executable) {
    return placement_column(executable, 0).size();
}

// The verdict's test of one row: the swap test of the rounds' low-third means where they pair the
// builds (and every figure is positive), else the rank-sum test of the runs; in the kernel runner
// the sign-flip test of the pairs of placements, or, between sessions, the rank-sum test of the
// placements; with its p-value.
double row_test(const Executable& base, const Executable& compared, std::size_t label, bool paired,
                double share, RowComparison& row) {
    const Program& baseline = base.program;
    const Program& candidate = compared.program;
    if (!paired && in_runner(baseline, candidate)) {
        // Two sessions of the kernel runner pair no placements, so the test is unpaired, and its
        // unit is the placement: each copy's median, less its session's median span. A copy's
        // blocks share its drawn offset, and placement moves a row by up to 1.7x where the blocks
        // of one copy differ by a percent, so the blocks are no independent samples: ranked as
        // such, a difference of placements would pass for the compiler's. The copies' offsets are
        // drawn apart, so their medians are; ranks, so that one odd placement counts as one.
        row.test = mann_whitney(placement_column(compared, label), placement_column(base, label));
        row.verdict_test = VerdictTest::placement_rank_sum;
        return row.test.p_value;
    }
    // Net figures: a constant shift within a session, so the same ranks as the figures;
    // between sessions it takes out a difference of their reading costs.
    row.test = mann_whitney(column(candidate, label, compared.reading_cost.value),
                            column(baseline, label, base.reading_cost.value));
    if (paired && in_runner(baseline, candidate)) {
        const RoundLogs logs =
            placement_logs(base.figures[label].placement, compared.figures[label].placement);
        if (logs.baseline.empty()) {
            row.verdict_test = VerdictTest::rank_sum;
            return row.test.p_value;
        }
        // The kernel's own ticks, each copy's median less the span's: in the runner a span costs
        // some 45 ticks, steady and measured beside every block, so the ratio of what is left is
        // the kernel's and the one ratio every rendering shows.
        const std::optional<SwapTest> net =
            net_ratio_test(figures_of(logs.baseline), figures_of(logs.candidate),
                           median(baseline.reading_cost.batches), paired_confidence(share), 1);
        const PairedRatio ratio =
            net ? PairedRatio{*net, Estimate{std::exp(net->estimate), std::exp(net->low),
                                             std::exp(net->high), net->confidence}}
                : paired_ratio(logs, paired_confidence(share), 1);
        row.paired_test = ratio.test;
        row.paired_ratio = ratio.ratio;
        row.verdict_test = VerdictTest::placement_pairs;
        return row.paired_test->p_value;
    }
    const RoundLogs logs = paired ? round_logs(baseline, candidate, label) : RoundLogs();
    if (logs.baseline.empty()) {
        row.verdict_test = VerdictTest::rank_sum;
        return row.test.p_value;
    }
    const PairedRatio ratio = paired_ratio(logs, paired_confidence(share));
    row.paired_test = ratio.test;
    row.paired_ratio = ratio.ratio;
    row.verdict_test = VerdictTest::low_third_swap;
    return row.paired_test->p_value;
}

void geometric_means(const Executable& base, const Executable& compared, double share,
                     CandidateComparison& result) {
    const Program& baseline = base.program;
    const Program& candidate = compared.program;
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
    if (result.paired && in_runner(baseline, candidate)) {
        // Of the kernels' own ticks, as the rows' estimates are, each median less the span's;
        // the figures as measured where some row's kernel is lost in the span.
        RoundLogs logs = placement_mean_logs(base.figures, compared.figures,
                                             median(baseline.reading_cost.batches));
        if (logs.baseline.empty()) {
            logs = placement_mean_logs(base.figures, compared.figures);
        }
        if (!logs.baseline.empty()) {
            mean.paired_ratio = paired_ratio(logs, paired_confidence(share), 1).ratio;
        }
    } else if (result.paired) {
        const RoundLogs logs = round_mean_logs(baseline, candidate);
        if (!logs.baseline.empty()) {
            mean.paired_ratio = paired_ratio(logs, paired_confidence(share)).ratio;
        }
    }
}

// The units of the test a candidate's note of too few runs names: in the kernel runner the
// placements each build ran, elsewhere its runs.
TooFewUnits too_few_units(const Program& baseline, const Program& candidate, bool paired,
                          double share) {
    TooFewUnits units;
    units.placements = in_runner(baseline, candidate);
    units.baseline = units.placements ? baseline.layouts.size() : baseline.runs.size();
    units.candidate = units.placements ? candidate.layouts.size() : candidate.runs.size();
    units.smallest_p_value = paired ? smallest_swap_p_value(units.baseline)
                                    : smallest_p_value(units.baseline, units.candidate);
    units.level = row_level(share);
    units.needed = runs_needed(paired, share);
    return units;
}

// The row's net ratio: in the kernel runner the paired estimate (already net of the spans); in
// rounds the swap test of the quiet net figures; else the ratio of net medians where both lie
// clearly above zero.
void set_net_ratio(const Executable& base, const Executable& compared, std::size_t label,
                   bool paired, double share, RowComparison& row) {
    const Program& baseline = base.program;
    const Program& candidate = compared.program;
    const FigureSummary& base_figure = base.figures[label];
    const FigureSummary& candidate_figure = compared.figures[label];
    if (paired && in_runner(baseline, candidate)) {
        row.paired_net_ratio = row.paired_ratio;
        if (row.paired_ratio) {
            row.net_ratio = row.paired_ratio->value;
        }
    } else if (paired && !baseline.reading_cost.batches.empty()) {
        const std::optional<SwapTest> net =
            net_ratio_test(column(baseline, label), column(candidate, label),
                           quiet_cost(baseline.reading_cost), paired_confidence(share));
        if (net) {
            row.paired_net_ratio = Estimate{std::exp(net->estimate), std::exp(net->low),
                                            std::exp(net->high), net->confidence};
            row.net_ratio = row.paired_net_ratio->value;
        }
    } else if (base_figure.net_above_zero && candidate_figure.net_above_zero) {
        row.net_ratio = candidate_figure.net.value / base_figure.net.value;
    }
}

CandidateComparison compare_candidate(const Executable& base, const Executable& compared,
                                      const Session& session) {
    const Program& baseline = base.program;
    const Program& candidate = compared.program;
    const double share = session.look_share;
    CandidateComparison result;
    result.floor = session.stopping.floor;
    result.paired = baseline.loaded_from.empty() && candidate.loaded_from.empty() &&
                    baseline.runs.size() == candidate.runs.size();
    const bool runner = in_runner(baseline, candidate);
    const std::size_t pairs =
        runner ? placement_logs(base.figures[0].placement, compared.figures[0].placement)
                     .baseline.size()
               : baseline.runs.size();
    const double smallest = result.paired ? smallest_swap_p_value(pairs)
                            : runner
                                ? smallest_p_value(placements_run(compared), placements_run(base))
                                : smallest_p_value(candidate.runs.size(), baseline.runs.size());
    result.can_reach_level = smallest < row_level(share);
    if (!result.can_reach_level) {
        result.too_few = too_few_units(baseline, candidate, result.paired, share);
    }

    std::vector<double> p_values;
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        const FigureSummary& base_figure = base.figures[label];
        const FigureSummary& candidate_figure = compared.figures[label];
        if (base_figure.median > 0) {
            row.ratio = candidate_figure.median / base_figure.median;
        }
        p_values.push_back(row_test(base, compared, label, result.paired, share, row));
        set_net_ratio(base, compared, label, result.paired, share, row);
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        // Bonferroni over the rows and the looks: the p-value times the rows over the look's
        // share of the error, so that p is below the family's error exactly where the row's
        // interval, at the same level, lies clear of 1 (Holm's steps would call rows whose
        // interval holds 1).
        row.adjusted_p_value =
            std::min(1.0, p_values[label] * static_cast<double>(label_count) / share);
        const std::optional<double> effect = verdict_ratio(row);
        if (effect) {
            row.verdict = floored_verdict(row.adjusted_p_value, *effect, result.floor);
        }
        if (row.paired_ratio && row.paired_ratio->low <= 1 && row.paired_ratio->high >= 1) {
            row.verdict = Verdict::no_clear_difference;
        }
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        RowComparison& row = result.rows[label];
        row.placement =
            row_placement(base.figures[label].placement, compared.figures[label].placement,
                          row.ratio.value_or(0), row.verdict != Verdict::no_clear_difference,
                          row.verdict == Verdict::faster);
        row.holds_over_clear_placements = row.placement.effect == PlacementEffect::holds &&
                                          row.placement.p_value < placement_level;
    }
    geometric_means(base, compared, share, result);
    return result;
}

}  // namespace

double verdict_p_value(const RowComparison& row) {
    return row.paired_test ? row.paired_test->p_value : row.test.p_value;
}

// Follows the same preference as verdict_p_value, so that the effect and the p-value of a verdict
// come from the same test.
std::optional<double> verdict_ratio(const RowComparison& row) {
    return row.paired_ratio ? std::optional<double>(row.paired_ratio->value) : row.ratio;
}

double quiet_cost(const ReadingCost& cost) {
    std::vector<double> logs;
    for (const double batch : cost.batches) {
        // Batches below 1 count as 1, which keeps the logarithm finite and at least zero when a
        // batch measured nothing.
        logs.push_back(std::log(std::max(batch, 1.0)));
    }
    return logs.empty() ? 0 : std::exp(low_mean(logs));
}

Estimate reading_cost_estimate(const ReadingCost& cost) {
    if (cost.batches.empty()) {
        return {};
    }
    return median_estimate(cost.batches);
}

unsigned runs_needed(bool paired, double share) {
    const double level = row_level(share);
    unsigned n = 1;
    // The complement of the strict comparison behind can_reach_level: the first n that ends the
    // loop is the smallest with which a verdict is possible. Both sides are taken to have n runs.
    while ((paired ? smallest_swap_p_value(n) : smallest_p_value(n, n)) >= level) {
        ++n;
    }
    return n;
}

namespace {

// A loaded executable's reading cost against this session's (in the kernel runner the empty span
// of the first build measured now, not the whole runs' reading): the cost now where the two lie
// further apart than two states of the machine.
std::optional<double> other_state_cost_now(const Comparison& comparison, const Executable& loaded) {
    const double then = loaded.reading_cost.value;
    double now = comparison.reading_cost.value;
    const Executable* measured_now = nullptr;
    for (const Executable& executable : comparison.executables) {
        if (measured_now == nullptr && executable.program.loaded_from.empty() &&
            executable.program.runner) {
            measured_now = &executable;
        }
    }
    if (loaded.program.runner && measured_now != nullptr) {
        now = measured_now->reading_cost.value;
    }
    if (comparison.session.reading_cost.batches.empty() || !other_machine_state(then, now) ||
        (loaded.program.runner && measured_now == nullptr)) {
        return std::nullopt;
    }
    return now;
}

// What the session's reading cost says about the figures and about the machine.
void reading_cost_findings(Comparison& comparison) {
    const double cost = comparison.reading_cost.value;
    for (std::size_t label = 0; label < label_count; ++label) {
        if (cost > comparison.baseline().figures[label].median / 2) {
            comparison.reading_dominated_rows.push_back(label);
        }
    }
    comparison.reading_states =
        reading_states(reading_groups(comparison.session.reading_cost.batches));
    comparison.quiet_reading_cost = quiet_cost(comparison.session.reading_cost);
    for (Executable& executable : comparison.executables) {
        if (!executable.program.loaded_from.empty()) {
            executable.other_state_cost_now = other_state_cost_now(comparison, executable);
        }
    }
}

}  // namespace

std::vector<Executable> executables_of(std::vector<Program> programs) {
    // The names are worked out from the whole set before the loop moves the programs away.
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
        const std::optional<StoredBuild>& stored = executable.program.stored;
        if (stored && !stored->then.empty()) {
            std::array<double, label_count>& then = executable.then.emplace();
            for (std::size_t label = 0; label < label_count; ++label) {
                std::vector<double> values;
                for (const Figures& run : stored->then) {
                    values.push_back(static_cast<double>(run[label]));
                }
                then[label] = median(values);
            }
        }
    }
    for (Executable& executable : comparison.executables) {
        if (!executable.is_baseline()) {
            executable.against_baseline =
                compare_candidate(comparison.baseline(), executable, comparison.session);
        }
    }
    reading_cost_findings(comparison);
    return comparison;
}

void attach_code(Comparison& comparison, std::vector<ExecutableCode> code) {
    // Code and executables are matched by position, so both must be in the same order. Surplus
    // entries on either side are left alone.
    const std::size_t count = std::min(code.size(), comparison.executables.size());
    for (std::size_t index = 0; index < count; ++index) {
        comparison.executables[index].code = std::move(code[index]);
    }
}

double net_confidence(const Comparison& comparison) {
    // The minimum over all executables and labels is a level that each net interval reaches, so
    // one number can be quoted for all of them.
    double least = 1;
    for (const Executable& executable : comparison.executables) {
        for (const FigureSummary& figure : executable.figures) {
            least = std::min(least, figure.net.confidence);
        }
    }
    return least;
}

std::optional<double> paired_confidence(const CandidateComparison& candidate) {
    // The first paired row can speak for the rest because row_test asks for the same confidence in
    // every row of a candidate. Nothing is returned when no row was paired.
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
        // One figure with a spread is enough, in any executable, the baseline included.
        return std::any_of(executable.figures.begin(), executable.figures.end(),
                           [](const FigureSummary& figure) { return figure.placement.spread; });
    });
}
