#include "hot_loops.h"

#include <algorithm>

#include "code_summary.h"
#include "counted_code.h"
#include "disassembly_view.h"
#include "kernel_functions.h"
#include "label_counts.h"
#include "loop_assembly.h"
#include "loop_figures.h"
#include "program_code.h"
#include "progress.h"
#include "text.h"

namespace {

// The instruction of `function` at `address`, or null.
const Instruction* instruction_at(const Function& function, std::uint64_t address) {
    for (const Instruction& instruction : function.instructions) {
        if (instruction.address == address) {
            return &instruction;
        }
    }
    return nullptr;
}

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

}  // namespace

LoopModeller find_loop_modeller(const std::string& processor_name) {
    LoopModeller modeller;
    modeller.tool = find_llvm_mca();
    if (modeller.tool.empty()) {
        modeller.problem = "llvm-mca was not found on PATH (Debian: apt-get install llvm-14)";
        return modeller;
    }
    const Result<McaProcessor> processor = this_processor(modeller.tool, processor_name);
    if (!processor) {
        modeller.problem = processor.error();
        modeller.tool.clear();
        return modeller;
    }
    modeller.processor = *processor;
    return modeller;
}

ModelledLoop model_loop(const LoopModeller& modeller, const ProgramCode& code, std::size_t index,
                        std::uint64_t start, std::uint64_t end) {
    ModelledLoop model;
    if (!modeller.problem.empty()) {
        model.problem = modeller.problem;
        return model;
    }
    const Function& function = code.functions[index];
    const Result<LoopAssembly> assembly = loop_assembly(function, start, end);
    if (!assembly) {
        model.problem = assembly.error();
        return model;
    }
    const Result<LoopAnalysis> analysis =
        run_llvm_mca(modeller.tool, assembly->text, assembly->addresses.size(),
                     modeller.processor.name);
    if (!analysis) {
        model.problem = analysis.error();
        return model;
    }
    model.cycles_per_iteration = analysis->cycles_per_iteration;
    model.throughput_bound = analysis->throughput_bound;
    model.bound = analysis->bound;
    model.bound_percent = analysis->bound_percent;
    model.resources = analysis->resources;
    for (const ChainStep& step : analysis->chain) {
        const std::uint64_t address = assembly->addresses[step.instruction];
        const Instruction* instruction = instruction_at(function, address);
        model.chain.push_back(
            "+0x" + hex(address - function.address) + " " +
            (instruction == nullptr ? "" : instruction_text(code, function, *instruction)));
    }
    return model;
}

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

MeasuredLoop measure_row_loop(const Loop& loop, std::size_t label, const TimeProfile& profile,
                              const LabelCosts& costs, const Result<double>& ticks_per_call) {
    if (!profile.problem.empty()) {
        MeasuredLoop none;
        none.problem = "no time samples: " + profile.problem;
        return none;
    }
    const RowTime& row = profile.rows[label];
    const std::uint64_t calls = costs.problem.empty() ? costs.counts.labels[label].calls : 0;
    return measure_loop(back_edges(costs, label, loop), calls, loop_samples(row, loop),
                        row.kernel + row.elsewhere, ticks_per_call);
}

HotLoops hot_loops(const LoopModeller& modeller, const ProgramCode& code,
                   const ExecutableHotSpots& spots, const LabelCosts& costs,
                   const std::vector<Result<double>>& ticks, const std::string& ticks_source) {
    HotLoops loops;
    loops.processor = modeller.processor.name;
    loops.processor_reason =
        modeller.problem.empty() ? modeller.processor.reason : modeller.problem;
    for (std::size_t label = 0; label < label_count; ++label) {
        const RowHotSpots& row = spots.rows[label];
        HotLoopFigures& figures = loops.rows[label];
        if (!row.problem.empty() || !row.loop.found) {
            figures.problem = row.problem.empty() ? "no loop with samples" : row.problem;
            continue;
        }
        const std::uint64_t base = code.functions[row.loop.index].address;
        const Loop loop{row.loop.index, base + row.loop.start, base + row.loop.end,
                        row.loop.samples};
        figures.function = row.loop.function;
        figures.start = row.loop.start;
        figures.end = row.loop.end;
        figures.model = model_loop(modeller, code, loop.function, loop.start, loop.end);
        const std::uint64_t calls = costs.problem.empty() ? costs.counts.labels[label].calls : 0;
        figures.measured = measure_loop(back_edges(costs, label, loop), calls, row.loop.samples,
                                        row.time, ticks[label]);
        figures.measured.ticks_source = ticks_source;
    }
    return loops;
}

void attach_hot_loops(Comparison& comparison, bool show_progress) {
    std::vector<Executable*> sampled;
    for (Executable& executable : comparison.executables) {
        if (executable.program.loaded_from.empty() && executable.hot_spots) {
            sampled.push_back(&executable);
        }
    }
    if (sampled.empty()) {
        return;
    }
    const LoopModeller modeller = find_loop_modeller(comparison.session.environment.processor);
    Progress progress(show_progress, Wait::modelling, sampled.size(),
                      loop_model_seconds * static_cast<double>(sampled.size()));
    std::size_t modelled = 0;
    for (Executable* executable : sampled) {
        progress.advance(modelled++);
        const Result<ProgramCode> code = read_program_code(executable->path());
        HotLoops loops;
        if (!code) {
            for (HotLoopFigures& row : loops.rows) {
                row.problem = code.error();
            }
            executable->program.hot_loops = loops;
            continue;
        }
        const LabelCosts own = label_costs(*code, executable->program.counts);
        std::vector<Result<double>> ticks;
        for (const FigureSummary& figure : executable->figures) {
            ticks.push_back(figure_ticks(figure));
        }
        executable->program.hot_loops =
            hot_loops(modeller, *code, *executable->hot_spots, own, ticks,
                      "the median of the comparison's net figures");
    }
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
    const bool runner = profile.runner_seconds > 0;
    const double span = runner ? profile.runner_span_ticks : reading_cost;
    for (std::size_t label = 0; label < label_count; ++label) {
        ticks.rows.push_back(sampled_ticks(profile.reports, label, span));
    }
    const std::size_t runs = profile.reports.size();
    const std::string ticks_text = std::to_string(static_cast<long long>(span + 0.5)) + " ticks";
    ticks.source = runner ? "ticks per call: the kernel runner's calls while it was sampled, less "
                            "its empty span of " +
                                ticks_text
                          : "ticks per call: the median of " + std::to_string(runs) +
                                (runs == 1 ? " run" : " runs") +
                                " under perf, less a counter reading of " + ticks_text +
                                " measured now";
    return ticks;
}

DisassemblyLoops disassembly_loops(const FunctionComparison& compared, const LoopModeller& modeller,
                                   const std::vector<LabelCosts>& costs,
                                   const std::vector<SampledTicks>& ticks) {
    DisassemblyLoops loops;
    loops.processor = modeller.processor.name;
    loops.processor_reason =
        modeller.problem.empty() ? modeller.processor.reason : modeller.problem;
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
        figures.model =
            model_loop(modeller, *side.code, side.loop.function, side.loop.start, side.loop.end);
        loops.sides.push_back(figures);
    }
    const std::string base = base_name(compared.function);
    for (std::size_t label = 0; label < label_count; ++label) {
        bool runs_it = false;
        for (const FunctionSide& side : compared.sides) {
            const std::vector<std::string> run =
                functions_run(*side.code, label_kernels[label].kernel,
                              label_kernels[label].reached_at_run_time);
            runs_it = runs_it || std::find(run.begin(), run.end(), base) != run.end() ||
                      std::find(run.begin(), run.end(), display_name(base)) != run.end();
        }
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
