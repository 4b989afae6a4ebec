// The model of each row's hottest loop beside its measured ticks: the loop the code view marks,
// made into assembly and run through llvm-mca for this machine's processor, and its iterations
// and ticks per call from the counts, the time samples and the row's figures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comparison.h"
#include "function_sides.h"
#include "instruction_counts.h"
#include "llvm_mca.h"
#include "loop_figures.h"
#include "time_profile.h"

// The llvm-mca to run and the processor it models, found once for all the loops; without one,
// `problem` says why and every loop's model says so.
struct LoopModeller {
    std::string tool;
    McaProcessor processor;
    std::string problem;
};

// For the processor whose brand string is `processor_name` (the machine the runs ran on).
LoopModeller find_loop_modeller(const std::string& processor_name);

// llvm-mca's model of the loop of `code`'s function `index` from `start` to `end` (addresses of
// its first instruction and of its branch back), its dependency chain worded as the code view
// shows the instructions.
ModelledLoop model_loop(const LoopModeller& modeller, const ProgramCode& code, std::size_t index,
                        std::uint64_t start, std::uint64_t end);

// One executable's counts per label, each label's measurement laid onto its code: where the
// iterations of its loops come from.
struct LabelCosts {
    std::string problem;            // why there are none
    std::vector<CodeCosts> labels;  // per label, when there is no problem
    InstructionCounts counts;       // the calls of each label's kernel
};

// From `counts` (counting.h), in a whole run or in the kernel runner.
LabelCosts label_costs(const ProgramCode& code, const InstructionCounts& counts);

// The measured side of a loop in `label`: its branch back's count from `costs`, its
// share of the row's samples from `profile`, the row's ticks per call.
MeasuredLoop measure_row_loop(const Loop& loop, std::size_t label, const TimeProfile& profile,
                              const LabelCosts& costs, const Result<double>& ticks_per_call);

// Every row's hottest loop (spots.rows[label].loop) of one executable, modelled and measured,
// with the row's ticks per call in `ticks` (one per label), which come from `ticks_source`.
HotLoops hot_loops(const LoopModeller& modeller, const ProgramCode& code,
                   const ExecutableHotSpots& spots, const LabelCosts& costs,
                   const std::vector<Result<double>>& ticks, const std::string& ticks_source);

// The row's ticks per call of the code modes, which run no rounds: from the runs under perf of
// `profile`, less `reading_cost` (one counter reading, measured now); and where they come from.
struct SampledTicks {
    std::vector<Result<double>> rows;  // per label
    std::string source;
};
SampledTicks sampled_row_ticks(const TimeProfile& profile, double reading_cost);

// --disasm's loops: each side's marked loop modelled, and measured in every row whose timed span
// runs the function, from `costs` and `ticks` (per side).
DisassemblyLoops disassembly_loops(const FunctionComparison& compared, const LoopModeller& modeller,
                                   const std::vector<LabelCosts>& costs,
                                   const std::vector<SampledTicks>& ticks);

// About how long llvm-mca takes to model every row's hottest loop of one executable: what the
// progress expects.
constexpr double loop_model_seconds = 1;

// Each executable's hot loops, after its hot spots were sampled: for those run in this session,
// with the figures' net ticks; a saved baseline keeps those it was saved with. The modelling's
// progress on standard error when `show_progress`.
void attach_hot_loops(Comparison& comparison, bool show_progress);
