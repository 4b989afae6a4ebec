// The hottest loop of each report row in one executable: what a model of the processor (llvm-mca)
// says its instructions cost per iteration, beside what the runs measured of it. Plain data,
// found in this session or restored from a saved comparison.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report_format.h"
#include "result.h"

// Iterations llvm-mca simulates: its default of 100 leaves the start-up of the pipeline in the
// figure (5.06 cycles for a loop of 5), a thousand spreads it below 1%; a loop of a hundred
// instructions still takes milliseconds.
constexpr unsigned mca_iterations = 1000;

// What holds the modelled loop back, as llvm-mca's bottleneck analysis says.
enum class LoopBound {
    unknown,     // no bottleneck analysis given
    none,        // none found: the loop runs at the rate the model's front end issues it
    dependency,  // a dependency chain through registers or memory
    resource,    // the pressure on some of the processor's units
};

// The names the saved comparison uses: "unknown", "none", "dependency", "resource".
const char* loop_bound_name(LoopBound bound);
// The bound of such a name, or a message saying that the text is none.
Result<LoopBound> loop_bound_of_name(const std::string& name);

// A step of llvm-mca's critical sequence: an instruction and how it depends on the step before.
struct ChainStep {
    std::size_t instruction = 0;  // its number in the loop, from 0, as llvm-mca numbers them
    std::string dependency;       // "REGISTER", "MEMORY", "RESOURCE"; empty for the first step
};

// What llvm-mca's output says of a loop (read/llvm_mca.h reads it), before it is judged to be the
// loop's cost (analysis/loop_figures.h).
struct LoopAnalysis {
    double cycles_per_iteration = 0;  // total cycles over the iterations simulated
    double throughput_bound = 0;  // "Block RThroughput": cycles per iteration by resources alone
    // Of the two shares of cycles the bottleneck analysis gives, the one in which the back end
    // waited longer: on a dependency or on a busy resource.
    LoopBound bound = LoopBound::unknown;
    double bound_percent = 0;  // the cycles in which that bound raised back-end pressure
    // For a dependency: the critical sequence from the instruction whose result the next
    // iteration waits on, up to where it comes round again.
    std::vector<ChainStep> chain;
    // For a resource: the units under pressure, as the model names them ("Zn3ALU0").
    std::vector<std::string> resources;
};

// llvm-mca's model of the loop.
struct ModelledLoop {
    std::string problem;              // why it was not modelled; empty when it was
    double cycles_per_iteration = 0;  // core cycles
    double throughput_bound = 0;      // the cycles per iteration its resources alone would allow
    LoopBound bound = LoopBound::unknown;
    double bound_percent = 0;  // of the cycles, those in which the bound held the back end
    // For a dependency, the chain's instructions as the code view shows them, each with its
    // offset ("+0xbd mov 0x10(%rdx),%rdx"), from the one the next iteration waits on.
    std::vector<std::string> chain;
    std::vector<std::string> resources;  // for a resource, the units under pressure ("Zn3ALU0")

    bool modelled() const { return problem.empty(); }
};

// What the runs measured of the loop.
struct MeasuredLoop {
    std::string problem;  // why there are no measured figures; empty when there are
    // The loop's branch back executed per call of the row's kernel, from callgrind's count in
    // the row's measurement.
    double iterations_per_call = 0;
    double time_share = 0;      // of the row's time samples, those in the loop (0 to 1)
    double ticks_per_call = 0;  // the row's net ticks per call of its kernel
    // ticks_per_call * time_share / iterations_per_call: counter ticks, at the counter's fixed
    // rate, not core cycles.
    double ticks_per_iteration = 0;
    std::string ticks_source;  // where ticks_per_call comes from, for the note

    bool measured() const { return problem.empty(); }
};

struct HotLoopFigures {
    std::string problem;      // why the row has no hottest loop; empty when it has one
    std::string function;     // the part it lies in: base name and clone suffix ("tree_sort.cold")
    std::uint64_t start = 0;  // offsets in that part: its first instruction, its branch back
    std::uint64_t end = 0;
    ModelledLoop model;
    MeasuredLoop measured;

    bool found() const { return problem.empty(); }
};

// One executable's, per report label.
struct HotLoops {
    std::string processor;         // the -mcpu llvm-mca modelled ("znver3"); empty without one
    std::string processor_reason;  // why that one
    std::array<HotLoopFigures, label_count> rows{};
};
