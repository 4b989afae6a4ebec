#include "hot_loops.h"

#include "hot_loop_text.h"
#include "loop_assembly.h"
#include "program_code.h"
#include "progress.h"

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

void attach_hot_loops(Comparison& comparison, bool show_progress) {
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
            executable->findings.hot_loops = loops;
            continue;
        }
        const LabelCosts own = label_costs(*code, executable->findings.counts);
        const RowTicks ticks{comparison_row_ticks(executable->figures), comparison_ticks_source()};
        executable->findings.hot_loops =
            hot_loops(modeller, *code, *executable->hot_spots, own, ticks);
    }
}
