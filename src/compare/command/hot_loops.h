// The model of each row's hottest loop beside its measured ticks: the loop the code view marks,
// made into assembly and run through llvm-mca for this machine's processor, and its iterations
// and ticks per call from the counts, the time samples and the row's figures
// (analysis/hot_loop_rows.h places and measures it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comparison.h"
#include "function_sides.h"
#include "hot_loop_rows.h"
#include "llvm_mca.h"

// llvm-mca's model of `loop` in `code`, its dependency chain worded as the code view shows the
// instructions; not modelled where llvm-mca's figures cannot be its cost (model_fault).
ModelledLoop model_loop(LoopModeller& modeller, const ProgramCode& code, const Loop& loop);

// Every row's hottest loop (spots.rows[label].loop) of one executable, modelled and measured,
// with the row's ticks per call from `ticks`.
HotLoops hot_loops(LoopModeller& modeller, const ProgramCode& code, const ExecutableHotSpots& spots,
                   const LabelCosts& costs, const RowTicks& ticks);

// --disasm's loops: each side's marked loop modelled, and measured in every row whose timed span
// runs the function, from `costs` and `ticks` (per side).
DisassemblyLoops disassembly_loops(const FunctionComparison& compared, LoopModeller& modeller,
                                   const std::vector<LabelCosts>& costs,
                                   const std::vector<RowTicks>& ticks);

// About how long llvm-mca takes to model every row's hottest loop of one executable: what the
// progress expects.
constexpr double loop_model_seconds = 1;

// Each executable's hot loops, after its hot spots were sampled: for those run in this session,
// with the figures' net ticks; a saved baseline keeps those it was saved with. The modelling's
// progress on standard error when `show_progress`.
void attach_hot_loops(Comparison& comparison, bool show_progress);
