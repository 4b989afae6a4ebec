// Where one row's time goes in one executable: each function its span runs (every part apart),
// its hottest instructions and its hottest loop, from the samples taken while the row was
// measured; the measurement around the kernel and what lies elsewhere counted apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "code_costs.h"
#include "report_format.h"
#include "time_profile.h"

// Instructions a row's hot spots show: enough for a loop's core, few enough to read side by side.
constexpr std::size_t hot_instructions = 5;

// The time of one part of a function the row runs.
struct FunctionTime {
    std::string function;  // its base name, "tree_sort"
    std::string clone;     // its clone suffix, ".cold"; empty for the function itself
    std::uint64_t samples = 0;
};

struct HotInstruction {
    std::string function;      // base name and clone suffix: "tree_sort", "tree_sort.cold"
    std::uint64_t offset = 0;  // from the start of its part
    std::string text;          // as the disassembly shows it (filled where the code is at hand)
    std::uint64_t samples = 0;
    std::size_t index = 0;  // of its function in the code
    std::uint64_t address = 0;
};

struct HotLoop {
    bool found = false;
    std::string function;     // base name and clone suffix
    std::uint64_t start = 0;  // offsets of its first instruction and of the branch back
    std::uint64_t end = 0;
    std::uint64_t samples = 0;
    std::size_t index = no_function;  // of its function in the code
};

struct RowHotSpots {
    std::string problem;      // why there are none: no sampled runs, no code; empty otherwise
    bool no_samples = false;  // sampled, and none landed in the row
    std::uint64_t time = 0;   // samples of the row: in its functions and elsewhere while measured
    RowTime parts;            // the row's samples by kind: kernel, measurement, elsewhere
    std::vector<FunctionTime> functions;       // in the order the span reaches them
    std::vector<HotInstruction> instructions;  // hottest first, at most hot_instructions
    HotLoop loop;

    // Whether there are hot spots to show.
    bool sampled() const { return problem.empty() && !no_samples; }
};

// One executable's, per label.
struct ExecutableHotSpots {
    unsigned runs = 0;  // sampled runs
    // Sampled in the kernel runner instead: its seconds of the build's rows (time_samples.h).
    double runner_seconds = 0;
    std::array<RowHotSpots, label_count> rows{};
};

// The hot spots of `label` in an executable of `code` whose samples are `profile`.
RowHotSpots row_hot_spots(const ProgramCode& code, const TimeProfile& profile, std::size_t label);
