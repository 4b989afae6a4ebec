#include "hot_loop_rows.h"

#include <algorithm>

#include "code_summary.h"
#include "counted_code.h"
#include "kernel_functions.h"
#include "label_counts.h"

namespace {

// The samples of `label` on the instructions of `loop`.
std::uint64_t loop_samples(const RowTime& row, const Loop& loop) {
    std::uint64_t samples = 0;
    for (auto at = row.by_instruction.lower_bound(loop.start);
         at != row.by_instruction.end() && at->first <= loop.end; ++at) {
        samples += at->second;
    }
    return samples;
}

// The executions of the loop's branch back in the label's measurement.
Result<std::uint64_t> back_edges(const LabelCosts& costs, std::size_t label, const Loop& loop) {
    if (!costs.problem.empty()) {
        return failure(costs.problem);
    }
    return instruction_cost(costs.labels[label], loop.end);
}

// The calls of the label's kernel counted in its measurement; 0 without counts.
std::uint64_t kernel_calls(const LabelCosts& costs, std::size_t label) {
    return costs.problem.empty() ? costs.counts.labels[label].calls : 0;
}

// Whether the timed span of `label` runs the function `base` (a base name) in `code`.
bool runs_function(const ProgramCode& code, std::size_t label, const std::string& base) {
    const std::vector<std::string> run =
        functions_run(code, label_kernels[label].kernel, label_kernels[label].reached_at_run_time);
    return std::find(run.begin(), run.end(), base) != run.end() ||
           std::find(run.begin(), run.end(), display_name(base)) != run.end();
}

}  // namespace

LabelCosts label_costs(const ProgramCode& code, const InstructionCounts& counts) {
    LabelCosts costs;
    if (!counts.counted) {
        const bool profiled = counts.profile || counts.runner_profile;
        costs.problem = counts.problem.empty() ? "not counted (--no-count)"
                        : profiled             ? "no counts per row: " + counts.problem
                                               : "no counts: " + counts.problem;
        return costs;
    }
    costs.counts = counts;
    Result<std::vector<CodeCosts>> laid = label_code_counts(code, counts);
    if (!laid) {
        costs.problem = "no counts on the code: " + laid.error();
        return costs;
    }
    costs.labels = std::move(*laid);
    return costs;
}

std::vector<Result<double>> comparison_row_ticks(
    const std::array<FigureSummary, label_count>& figures) {
    std::vector<Result<double>> ticks;
    for (const FigureSummary& figure : figures) {
        ticks.push_back(figure_ticks(figure));
    }
    return ticks;
}

SampledTicks sampled_row_ticks(const TimeProfile& profile, double reading_cost) {
    SampledTicks ticks;
    if (!profile.problem.empty() || profile.runs == 0) {
        ticks.rows.assign(label_count,
                          failure("no runs under perf: " + (profile.problem.empty()
                                                                ? std::string("none sampled")
                                                                : profile.problem)));
        return ticks;
    }
    // The runner's calls are timed between readings without CPUID: its own empty span is what
    // each of its figures holds.
    ticks.in_runner = profile.runner_seconds > 0;
    ticks.subtracted = ticks.in_runner ? profile.runner_span_ticks : reading_cost;
    for (std::size_t label = 0; label < label_count; ++label) {
        ticks.rows.push_back(sampled_ticks(profile.reports, label, ticks.subtracted));
    }
    ticks.sampled = true;
    ticks.reports = profile.reports.size();
    return ticks;
}

std::optional<Loop> row_loop(const ProgramCode& code, const RowHotSpots& row) {
    if (!row.problem.empty() || !row.loop.found) {
        return std::nullopt;
    }
    const std::uint64_t base = code.functions[row.loop.index].address;
    return Loop{row.loop.index, base + row.loop.start, base + row.loop.end, row.loop.samples};
}

MeasuredLoop measure_row_loop(const Loop& loop, std::size_t label, const TimeProfile& profile,
                              const LabelCosts& costs, const Result<double>& ticks_per_call) {
    if (!profile.problem.empty()) {
        MeasuredLoop none;
        none.problem = "no time samples: " + profile.problem;
        return none;
    }
    const RowTime& row = profile.rows[label];
    return measure_loop(back_edges(costs, label, loop), kernel_calls(costs, label),
                        loop_samples(row, loop), row.kernel + row.elsewhere, ticks_per_call);
}

HotLoops measured_hot_loops(const ProgramCode& code, const ExecutableHotSpots& spots,
                            const LabelCosts& costs, const RowTicks& ticks) {
    HotLoops loops;
    for (std::size_t label = 0; label < label_count; ++label) {
        const RowHotSpots& row = spots.rows[label];
        HotLoopFigures& figures = loops.rows[label];
        const std::optional<Loop> loop = row_loop(code, row);
        if (!loop) {
            figures.problem = row.problem.empty() ? "no loop with samples" : row.problem;
            continue;
        }
        figures.function = row.loop.function;
        figures.start = row.loop.start;
        figures.end = row.loop.end;
        figures.measured = measure_loop(back_edges(costs, label, *loop), kernel_calls(costs, label),
                                        row.loop.samples, row.time, ticks.rows[label]);
        figures.measured.ticks_source = ticks.source;
    }
    return loops;
}

DisassemblyLoops measured_disassembly_loops(const FunctionComparison& compared,
                                            const std::vector<LabelCosts>& costs,
                                            const std::vector<RowTicks>& ticks) {
    DisassemblyLoops loops;
    for (const FunctionSide& side : compared.sides) {
        loops.names.push_back(side.name);
        HotLoopFigures figures;
        if (side.loop.function == no_function) {
            figures.problem = side.parts.empty() ? "no code of its own" : "no loop marked";
            loops.sides.push_back(figures);
            continue;
        }
        const Function& function = side.code->functions[side.loop.function];
        figures.function = display_name(base_name(function.name)) + clone_suffix(function.name);
        figures.start = side.loop.start - function.address;
        figures.end = side.loop.end - function.address;
        loops.sides.push_back(figures);
    }
    const std::string base = base_name(compared.function);
    for (std::size_t label = 0; label < label_count; ++label) {
        const bool runs_it = std::any_of(std::begin(compared.sides), std::end(compared.sides),
                                         [&](const FunctionSide& side) {
                                             return runs_function(*side.code, label, base);
                                         });
        if (!runs_it) {
            continue;
        }
        DisassemblyLoops::Row row;
        row.label = label;
        for (std::size_t i = 0; i < 2; ++i) {
            const FunctionSide& side = compared.sides[i];
            MeasuredLoop measured;
            if (side.loop.function == no_function) {
                measured.problem = "no loop marked";
            } else if (side.profile == nullptr) {
                measured.problem = "no time samples (--sampled-runs 0)";
            } else {
                measured = measure_row_loop(side.loop, label, *side.profile, costs[i],
                                            ticks[i].rows[label]);
            }
            measured.ticks_source = ticks[i].source;
            row.measured.push_back(measured);
        }
        loops.rows.push_back(row);
    }
    return loops;
}
