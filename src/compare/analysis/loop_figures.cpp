#include "loop_figures.h"

#include <cmath>

#include "statistics.h"

namespace {

// Whether `ratio` lies within the tolerance of `reference`.
bool within_tolerance(double ratio, double reference) {
    // The tolerance is a factor, applied alike both ways: the ratio may lie between the reference
    // divided by it and the reference times it.
    return ratio <= reference * loop_ratio_tolerance && ratio * loop_ratio_tolerance >= reference;
}

// Why a build's loop gives no ratio, if it does not.
LoopGap missing(const HotLoopFigures& loop) {
    if (!loop.found()) {
        return LoopGap::no_loop;
    }
    if (!loop.model.modelled()) {
        return LoopGap::not_modelled;
    }
    if (!loop.measured.measured()) {
        return LoopGap::not_measured;
    }
    return LoopGap::none;
}

}  // namespace

ModelFault model_fault(const ModelledLoop& model, std::size_t instructions) {
    const auto positive = [](double value) { return std::isfinite(value) && value > 0; };
    const double count = static_cast<double>(instructions);
    if (!positive(model.cycles_per_iteration)) {
        return ModelFault::cycles_not_positive;
    }
    if (model.cycles_per_iteration < count * fewest_cycles_per_instruction) {
        return ModelFault::too_few_cycles;
    }
    if (model.cycles_per_iteration > count * most_cycles_per_instruction) {
        return ModelFault::too_many_cycles;
    }
    if (!positive(model.throughput_bound)) {
        return ModelFault::bound_not_positive;
    }
    if (!(model.bound_percent >= 0 && model.bound_percent <= 100)) {
        return ModelFault::share_not_a_percent;
    }
    return ModelFault::none;
}

LoopModel judged_model(const LoopAnalysis& analysis, const LoopAssembly& assembly) {
    LoopModel judged;
    judged.instructions = assembly.addresses.size();
    judged.model.cycles_per_iteration = analysis.cycles_per_iteration;
    judged.model.throughput_bound = analysis.throughput_bound;
    judged.model.bound = analysis.bound;
    judged.model.bound_percent = analysis.bound_percent;
    judged.model.resources = analysis.resources;
    for (const ChainStep& step : analysis.chain) {
        judged.chain.push_back(assembly.addresses[step.instruction]);
    }
    judged.fault = model_fault(judged.model, judged.instructions);
    return judged;
}

MeasuredLoop measure_loop(const Result<std::uint64_t>& back_edges, std::uint64_t calls,
                          std::uint64_t loop_samples, std::uint64_t row_samples,
                          const Result<double>& ticks_per_call) {
    MeasuredLoop loop;
    // The order matters: back_edges is read only once it is known to hold a value, and the zero
    // checks rule out both divisors used below.
    if (!back_edges) {
        loop.problem = back_edges.error();
    } else if (calls == 0) {
        loop.problem = "no calls of the row's kernel were counted";
    } else if (*back_edges == 0) {
        loop.problem = "callgrind counted no pass through its branch back in the row's measurement";
    } else if (row_samples == 0) {
        loop.problem = "no time samples in the row";
    } else if (!ticks_per_call) {
        loop.problem = ticks_per_call.error();
    }
    if (!loop.measured()) {
        return loop;
    }
    loop.iterations_per_call = static_cast<double>(*back_edges) / static_cast<double>(calls);
    loop.time_share = static_cast<double>(loop_samples) / static_cast<double>(row_samples);
    loop.ticks_per_call = *ticks_per_call;
    // For example 1000 passes in 10 calls are 100 iterations per call; with 80 of 100 samples in
    // the loop and 500 ticks per call, an iteration takes 500 * 0.8 / 100 = 4 ticks.
    loop.ticks_per_iteration = loop.ticks_per_call * loop.time_share / loop.iterations_per_call;
    return loop;
}

const char* agreement_name(LoopAgreement agreement) {
    switch (agreement) {
        case LoopAgreement::alike: return "alike";
        case LoopAgreement::explained: return "explained";
        case LoopAgreement::partly: return "partly";
        case LoopAgreement::beyond: return "beyond";
        case LoopAgreement::unexplained: break;
    }
    return "unexplained";
}

Result<double> figure_ticks(const FigureSummary& figure) {
    if (!figure.net_above_zero) {
        return failure("the row's net ticks per call are not clearly above zero");
    }
    return figure.net.value;
}

Result<double> sampled_ticks(const std::vector<Figures>& reports, std::size_t label,
                             double reading_cost) {
    if (reports.empty()) {
        return failure("no run under perf printed a valid report");
    }
    std::vector<double> figures;
    for (const Figures& report : reports) {
        figures.push_back(report[label]);
    }
    // The median keeps one disturbed run from moving the figure. The cost of reading the counter
    // is then taken off: a median of 30 with a reading of 24 leaves 6.
    const double net = median(figures) - reading_cost;
    if (net <= 0) {
        return failure("the row's ticks per call under perf are no more than a counter reading");
    }
    return net;
}

LoopRatios compare_loops(const HotLoopFigures& baseline, const HotLoopFigures& candidate) {
    LoopRatios ratios;
    ratios.gap = missing(baseline);
    // The candidate is looked at only when the baseline has no gap, so candidate_side is set only
    // when the candidate alone is at fault.
    if (ratios.compared()) {
        ratios.gap = missing(candidate);
        ratios.candidate_side = !ratios.compared();
    }
    const double baseline_cost = baseline.measured.ticks_per_call * baseline.measured.time_share;
    // Both values are divisors below. The candidate's may be zero, which gives a ratio of 0.
    if (ratios.compared() && (baseline_cost <= 0 || baseline.model.cycles_per_iteration <= 0)) {
        ratios.gap = LoopGap::costs_nothing;
    }
    if (!ratios.compared()) {
        return ratios;
    }
    // Compares cycles per call, not per iteration, so that unrolling does not distort it: 2 cycles
    // over 100 iterations against 6 over 25 is 150 / 200 = 0.75.
    ratios.modelled = candidate.model.cycles_per_iteration *
                      candidate.measured.iterations_per_call /
                      (baseline.model.cycles_per_iteration * baseline.measured.iterations_per_call);
    ratios.measured =
        candidate.measured.ticks_per_call * candidate.measured.time_share / baseline_cost;
    // The limit reported is that of the build the model finds slower, the candidate when they are
    // equal.
    ratios.bound = (ratios.modelled >= 1 ? candidate : baseline).model.bound;
    // Logarithms give a halving and a doubling the same size, so steps can be compared whichever
    // way they go.
    const double modelled_step = std::fabs(std::log(ratios.modelled));
    const double measured_step = std::fabs(std::log(ratios.measured));
    const bool same_way = (ratios.modelled > 1) == (ratios.measured > 1);
    // The order of the cases decides: no difference on either side comes first, then a measured
    // ratio close to the modelled one. Next come a difference the model does not show and one it
    // shows the other way.
    if (within_tolerance(ratios.modelled, 1) && within_tolerance(ratios.measured, 1)) {
        ratios.agreement = LoopAgreement::alike;
    } else if (within_tolerance(ratios.measured, ratios.modelled)) {
        ratios.agreement = LoopAgreement::explained;
    } else if (within_tolerance(ratios.modelled, 1) ||
               (!same_way && !within_tolerance(ratios.measured, 1))) {
        ratios.agreement = LoopAgreement::unexplained;
    } else if (within_tolerance(ratios.measured, 1)) {
        ratios.agreement = LoopAgreement::beyond;  // a difference modelled and not measured
    } else {
        // Here both ratios differ clearly from 1 in the same direction. Modelled 2 and measured 4
        // is partly, as the model accounts for the smaller step; modelled 4 and measured 2 is
        // beyond.
        ratios.agreement =
            modelled_step < measured_step ? LoopAgreement::partly : LoopAgreement::beyond;
    }
    return ratios;
}
