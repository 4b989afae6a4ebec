#include "hot_loops.h"

#include "counting.h"
#include "hot_loop_text.h"
#include "loop_assembly.h"
#include "program_code.h"

namespace {

ModelledLoop not_modelled(const std::string& problem) {
    ModelledLoop model;
    model.problem = problem;
    return model;
}

// The processor the loops were modelled for, and why that one (or why none).
template <typename Loops>
void name_processor(Loops& loops, const LoopModeller& modeller) {
    loops.processor = modeller.processor().name;
    loops.processor_reason = modeller.processor().reason;
}

}  // namespace

ModelledLoop model_loop(LoopModeller& modeller, const ProgramCode& code, const Loop& loop) {
    if (!modeller.available()) {
        return not_modelled(modeller.available().error());
    }
    const Function& function = code.functions[loop.function];
    const Result<LoopAssembly> assembly = loop_assembly(function, loop.start, loop.end);
    if (!assembly) {
        return not_modelled(assembly.error());
    }
    const Result<LoopAnalysis> analysis =
        modeller.analyse(assembly->text, assembly->addresses.size());
    if (!analysis) {
        return not_modelled(analysis.error());
    }
    return worded_model(judged_model(*analysis, *assembly), code, function);
}

std::vector<Result<CountedProfile>> counted_profiles(const std::vector<const ProgramCode*>& codes) {
    std::vector<std::string> paths;
    for (const ProgramCode* code : codes) {
        paths.push_back(code->path);
    }
    return count_executables(paths, count_plan(CountMode::instructions));
}

std::vector<LabelCosts> counted_label_costs(const std::vector<const ProgramCode*>& codes) {
    const std::vector<Result<CountedProfile>> profiles = counted_profiles(codes);
    std::vector<LabelCosts> costs;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        costs.push_back(label_costs(*codes[i], profiles[i]));
    }
    return costs;
}

HotLoops hot_loops(LoopModeller& modeller, const ProgramCode& code, const ExecutableHotSpots& spots,
                   const LabelCosts& costs, const RowTicks& ticks) {
    HotLoops loops = measured_hot_loops(code, spots, costs, ticks);
    name_processor(loops, modeller);
    for (std::size_t label = 0; label < label_count; ++label) {
        const std::optional<Loop> loop = row_loop(code, spots.rows[label]);
        if (loop) {
            loops.rows[label].model = model_loop(modeller, code, *loop);
        }
    }
    return loops;
}

DisassemblyLoops disassembly_loops(const FunctionComparison& compared, LoopModeller& modeller,
                                   const std::vector<LabelCosts>& costs,
                                   const std::vector<RowTicks>& ticks) {
    DisassemblyLoops loops = measured_disassembly_loops(compared, costs, ticks);
    name_processor(loops, modeller);
    for (std::size_t i = 0; i < loops.sides.size(); ++i) {
        const FunctionSide& side = compared.sides[i];
        if (side.loop.function != no_function) {
            loops.sides[i].model = model_loop(modeller, *side.code, side.loop);
        }
    }
    return loops;
}

void attach_hot_loops(Comparison& comparison) {
    std::vector<Executable*> sampled;
    for (Executable& executable : comparison.executables) {
        if (executable_run_now(executable.program) && executable.hot_spots) {
            sampled.push_back(&executable);
        }
    }
    if (sampled.empty()) {
        return;
    }
    LoopModeller modeller(comparison.session.environment.processor);
    std::vector<Result<ProgramCode>> codes;
    codes.reserve(sampled.size());  // `counted` points into it
    std::vector<const ProgramCode*> counted;
    for (Executable* executable : sampled) {
        codes.push_back(read_program_code(executable->path()));
        if (codes.back() && executable->program.counts.counted) {
            counted.push_back(&*codes.back());
        }
    }
    const std::vector<LabelCosts> costs = counted_label_costs(counted);
    std::size_t next_counted = 0;
    for (std::size_t i = 0; i < sampled.size(); ++i) {
        Executable& executable = *sampled[i];
        HotLoops loops;
        if (!codes[i]) {
            for (HotLoopFigures& row : loops.rows) {
                row.problem = codes[i].error();
            }
            executable.program.hot_loops = loops;
            continue;
        }
        const LabelCosts uncounted = uncounted_costs(executable.program.counts);
        const LabelCosts& own =
            executable.program.counts.counted ? costs[next_counted++] : uncounted;
        const RowTicks ticks{comparison_row_ticks(executable.figures), comparison_ticks_source()};
        executable.program.hot_loops =
            hot_loops(modeller, *codes[i], *executable.hot_spots, own, ticks);
    }
}
