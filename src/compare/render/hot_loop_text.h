// The words of a hot loop's model beside its measurement: the modelled cycles and what bounds
// them, the measured iterations and ticks, and what the two builds' ratios say together. Shared by
// --disasm, --code's table, the hot spots of the page and Markdown.
#pragma once

#include <string>
#include <vector>

#include "hot_loop.h"
#include "hot_loop_rows.h"
#include "loop_figures.h"
#include "machine_code.h"
#include "table_model.h"

// A figure with three significant digits ("5.01", "14.0", "523") and whole numbers from 1000.
std::string loop_figure(double value);

// "5.01 cycles per iteration (its resources alone allow 1.50), bound by a dependency chain (99% of
// the cycles): +0xbd mov 0x10(%rdx),%rdx, +0xad mov (%rdx),%ecx"; "not modelled: " and why.
std::string modelled_text(const ModelledLoop& model);

// Why llvm-mca's figures for a loop of `instructions` instructions are not its cost (a fault but
// none): "llvm-mca gave inf cycles per iteration, not a finite positive number".
std::string model_fault_text(ModelFault fault, const ModelledLoop& model, std::size_t instructions);

// The judged model of a loop of `function` in `code` as a comparison keeps it: its dependency
// chain worded as the code view shows the instructions, each with its offset ("+0xbd mov
// 0x10(%rdx),%rdx"); not modelled, with model_fault_text as the reason, where the figures cannot
// be the loop's cost.
ModelledLoop worded_model(const LoopModel& judged, const ProgramCode& code,
                          const Function& function);

// Where a comparison's loops take the row's ticks per call from (its net figures).
std::string comparison_ticks_source();

// Where the code modes' loops take them from: "ticks per call: the median of 3 runs under perf,
// less a counter reading of 40 ticks measured now", or "ticks per call: the kernel runner's calls
// while it was sampled, less its empty span of 31 ticks"; empty without runs under perf.
std::string sampled_ticks_source(const SampledTicks& ticks);

// "1023 iterations per call, 2.90 ticks per iteration (92.5% of 1300000 ticks per call)"; "not
// measured: " and why.
std::string measured_text(const MeasuredLoop& measured);

// Why a row's loops give no ratios ("the candidate's loop was not modelled"); empty when they do.
std::string loop_gap_text(const LoopRatios& ratios);

// "modelled 2.80x, measured 2.70x: the loop's dependency chain explains the difference", or why
// the two cannot be compared.
std::string ratios_text(const LoopRatios& ratios);

// What the figures are, once under them: llvm-mca's processor and why, and that ticks are not
// cycles.
std::string hot_loop_legend(const HotLoops& loops);

// `--code`'s table of every row's hottest loop: per executable its place, the modelled cycles and
// the measured iterations and ticks per iteration; under it, why a figure is missing and what
// each candidate's ratios to the baseline say. The baseline first.
struct NamedLoops {
    std::string name;  // as the headings show it: "first"
    const HotLoops* loops = nullptr;
};
Table hot_loop_table(const std::vector<NamedLoops>& executables);

// What --disasm says under the view of both sides' hottest loops: each loop's model, and for each
// row whose span runs the function, the loop's measured side in both and their ratios.
std::string disassembly_loops_text(const DisassemblyLoops& loops, std::size_t width);
