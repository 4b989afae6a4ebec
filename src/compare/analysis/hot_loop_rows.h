// Each row's hottest loop of one executable, placed and measured: which loop (the one the hot
// spots mark, or the loop --disasm marks on each side), where its iterations come from (the counts
// laid onto the code per label) and its measured side. llvm-mca's model of the loop is run by the
// command (command/hot_loops.h) and judged by loop_figures.h.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "code_costs.h"
#include "comparison.h"
#include "function_sides.h"
#include "hot_spots.h"
#include "instruction_counts.h"
#include "loop_figures.h"
#include "time_profile.h"

// One executable's counts per label, each label's measurement laid onto its code: where the
// iterations of its loops come from.
struct LabelCosts {
    std::string problem;            // why there are none
    std::vector<CodeCosts> labels;  // per label, when there is no problem
    InstructionCounts counts;       // the calls of each label's kernel
};

// The counts `counts` of the executable of `code` (command/counting.h: in whole runs or in the
// kernel runner), laid onto the code per label; or why that cannot be done (not counted at all,
// the count's failure, no counts per row, no counts on the code).
LabelCosts label_costs(const ProgramCode& code, const InstructionCounts& counts);

// Each row's net ticks per call of its kernel, for the measured side of its loop, and where they
// come from (as the notes word it: render/hot_loop_text.h).
struct RowTicks {
    std::vector<Result<double>> rows;  // per label
    std::string source;                // empty where there are none
};

// The comparison's: each row's net median, where its interval lies wholly above zero.
std::vector<Result<double>> comparison_row_ticks(
    const std::array<FigureSummary, label_count>& figures);

// The code modes', which run no rounds: from the runs under perf of `profile`, each call less
// `reading_cost` (one counter reading, measured now); or, where the kernel runner was sampled, less
// the runner's own empty span, since its calls are timed between readings without CPUID.
struct SampledTicks {
    std::vector<Result<double>> rows;  // per label
    bool sampled = false;              // whether there were runs under perf; else each row says so
    bool in_runner = false;            // the kernel runner's calls while it was sampled
    std::size_t reports = 0;           // the runs whose report is valid, of which the median
    double subtracted = 0;             // ticks less each call: the reading or the runner's span
};
SampledTicks sampled_row_ticks(const TimeProfile& profile, double reading_cost);

// The row's hottest loop, where the hot spots of the row found one: its function and addresses in
// `code`, and its samples.
std::optional<Loop> row_loop(const ProgramCode& code, const RowHotSpots& row);

// The measured side of a loop in `label`: its branch back's count from `costs`, its share of the
// row's samples from `profile`, the row's ticks per call.
MeasuredLoop measure_row_loop(const Loop& loop, std::size_t label, const TimeProfile& profile,
                              const LabelCosts& costs, const Result<double>& ticks_per_call);

// Every row's hottest loop (spots.rows[label].loop) of the executable of `code`: its place and its
// measured side, from `costs` and `ticks`; no model yet, nor the processor it is modelled for.
HotLoops measured_hot_loops(const ProgramCode& code, const ExecutableHotSpots& spots,
                            const LabelCosts& costs, const RowTicks& ticks);

// --disasm's loops: each side's marked loop placed, and measured in every row whose timed span
// runs the function, from `costs` and `ticks` (per side); no model yet, nor the processor.
DisassemblyLoops measured_disassembly_loops(const FunctionComparison& compared,
                                            const std::vector<LabelCosts>& costs,
                                            const std::vector<RowTicks>& ticks);
