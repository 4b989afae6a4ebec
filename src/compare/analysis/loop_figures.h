// The measured side of a row's hottest loop, and the two builds' loops compared: how much more
// one build's loop costs than the other's by the model of the processor, and by the runs, and
// whether the model's ratio accounts for the measured one. Ticks are not core cycles (the counter
// runs at a fixed rate whatever the core's clock), so only ratios are compared, never a tick
// against a cycle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comparison.h"
#include "hot_loop.h"
#include "loop_assembly.h"
#include "result.h"

// The two ratios agree when they are within 15% of each other: wider than the noise of the
// measured ratio (the interval of a row's ratio and the sampling error of the loop's share, a few
// percent each), narrower than the differences worth explaining (2x and more in "ctsort").
constexpr double loop_ratio_tolerance = 1.15;

// llvm-mca's figures for a loop of n instructions lie between n / 6 cycles per iteration (six a
// cycle: the widest dispatch of LLVM 14's x86 models) and about 130 n (each instruction as slow as
// the slowest these models give: a 64-bit division on Atom, 130 cycles; about 100 on Zen 3 and
// Ice Lake). A figure far past either is no cost of those instructions (the output was damaged,
// or the model failed without saying so): the bounds lie about ten times beyond them.
constexpr double fewest_cycles_per_instruction = 1.0 / 64;
constexpr double most_cycles_per_instruction = 1000;

// Why llvm-mca's figures for a loop cannot be its cost, when they cannot.
enum class ModelFault {
    none,
    cycles_not_positive,  // cycles per iteration not finite and positive (0, inf, nan)
    too_few_cycles,       // below fewest_cycles_per_instruction for each instruction
    too_many_cycles,      // above most_cycles_per_instruction for each instruction
    bound_not_positive,   // the throughput bound not finite and positive
    share_not_a_percent,  // the bound's share of the cycles not from 0 to 100
};

// Whether `model`, llvm-mca's for a loop of `instructions` instructions, is a cost to show.
ModelFault model_fault(const ModelledLoop& model, std::size_t instructions);

// llvm-mca's analysis of a loop, judged: its figures, the instructions of its dependency chain,
// and whether the figures can be the loop's cost.
struct LoopModel {
    ModelledLoop model;                // the figures, the chain not yet worded (render words it)
    std::vector<std::uint64_t> chain;  // the address of each of the chain's instructions
    std::size_t instructions = 0;      // the loop's
    ModelFault fault = ModelFault::none;
};

// `analysis` of the loop whose assembly llvm-mca was given is `assembly`.
LoopModel judged_model(const LoopAnalysis& analysis, const LoopAssembly& assembly);

// The measured side of the loop: iterations per call from `back_edges`, the executions of its
// branch back counted by callgrind in the row's measurement, over the `calls` of the row's kernel
// counted there; ticks per iteration from `ticks_per_call`, the row's net ticks per call, times
// the loop's share of the row's samples, over the iterations. A problem where any is missing:
// the first failure given, no calls, no samples in the row, no pass through the branch back.
MeasuredLoop measure_loop(const Result<std::uint64_t>& back_edges, std::uint64_t calls,
                          std::uint64_t loop_samples, std::uint64_t row_samples,
                          const Result<double>& ticks_per_call);

// A row's net ticks per call of its kernel, for the measured side: the comparison's net median,
// where its interval lies wholly above zero.
Result<double> figure_ticks(const FigureSummary& figure);

// The same from runs under perf (--code, --disasm): the median of their figures for `label` less
// `reading_cost`, the ticks of one counter reading, where that leaves more than nothing.
Result<double> sampled_ticks(const std::vector<Figures>& reports, std::size_t label,
                             double reading_cost);

// What the modelled ratio says of the measured one.
enum class LoopAgreement {
    alike,        // both within the tolerance of 1: the loops cost the same
    explained,    // the ratios agree: the loop's own instructions account for the difference
    partly,       // the model goes the same way, less far: they account for part of it
    beyond,       // the model goes the same way, further (or shows a difference not measured):
                  // what it leaves out evens part of it out
    unexplained,  // the model shows no such difference, or one the other way round
};

// Its name in the JSON: "alike", "explained", "partly", "beyond", "unexplained".
const char* agreement_name(LoopAgreement agreement);

// Why two builds' loops of a row give no ratios, if they do not.
enum class LoopGap {
    none,           // they give ratios
    no_loop,        // one build has no hottest loop in the row
    not_modelled,   // one build's loop was not modelled
    not_measured,   // one build's loop was not measured
    costs_nothing,  // the baseline's loop costs nothing, by the model or by the runs
};

// A candidate's hottest loop of a row against the baseline's.
struct LoopRatios {
    LoopGap gap = LoopGap::none;
    bool candidate_side = false;  // whether the gap is the candidate's (else the baseline's)
    bool compared() const { return gap == LoopGap::none; }
    // The loop's cost per call of the row, the candidate's over the baseline's: modelled, cycles
    // per iteration times iterations per call; measured, the ticks of the loop per call. Per call,
    // so that a loop unrolled in one build and not in the other compares the same work; with the
    // same iterations in both, the ratio of cost per iteration.
    double modelled = 0;
    double measured = 0;
    LoopAgreement agreement = LoopAgreement::unexplained;
    // What the model says bounds the loop of the build that is slower by the model.
    LoopBound bound = LoopBound::unknown;
};

LoopRatios compare_loops(const HotLoopFigures& baseline, const HotLoopFigures& candidate);

// --disasm's loops: both sides' hottest loops, each with its model, and for each row whose span
// runs the function, the loop's measured side in both.
struct DisassemblyLoops {
    std::vector<std::string> names;     // the two sides'
    std::string processor;              // llvm-mca's -mcpu; empty without llvm-mca
    std::string processor_reason;       // why that one, or why there is none
    std::vector<HotLoopFigures> sides;  // each side's marked loop with its model, without its
                                        // measured side; a problem where none is marked
    struct Row {
        std::size_t label = 0;
        std::vector<MeasuredLoop> measured;  // per side
    };
    std::vector<Row> rows;
};
