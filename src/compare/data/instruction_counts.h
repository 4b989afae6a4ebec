// What callgrind counted of each report label in one executable: the calls of the label's kernel
// and the work they did, exactly. Plain data, counted in this session (in a run of the executable
// or in the kernel runner) or restored from a saved comparison.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "callgrind_profile.h"
#include "kernel_runner_data.h"
#include "report_format.h"

// One label: every call of its kernel in its measurement, inclusive of everything the kernel
// calls, nothing of the measurement around it.
struct LabelCount {
    std::uint64_t calls = 0;
    std::uint64_t instructions = 0;
    // From callgrind's cache and branch simulation (--count=full), a model of a processor and not
    // this one's: mispredicted conditional and indirect branches, first-level misses (instruction
    // and data, read and write) and last-level misses.
    std::uint64_t branch_misses = 0;
    std::uint64_t l1_misses = 0;
    std::uint64_t ll_misses = 0;
};

struct InstructionCounts {
    bool counted = false;    // the labels hold counts
    bool simulated = false;  // with the simulated misses
    std::string problem;     // why there are none, when they were asked for; empty otherwise
    std::array<LabelCount, label_count> labels{};
    // What the count cache could not do, though the labels are counted (count_runs.h): this
    // session's alone, never saved.
    std::vector<std::string> cache_notes;
    // The counting run's profile, for what each loop of the code ran; none for a saved baseline.
    std::shared_ptr<const CallgrindProfile> profile;
    // Or, counted in the kernel runner: its profile of the build's copy.
    std::shared_ptr<const RunnerCountProfile> runner_profile;
};

// Instructions per call of one label (0 without calls).
inline double instructions_per_call(const LabelCount& count) {
    return count.calls == 0
               ? 0.0
               : static_cast<double>(count.instructions) / static_cast<double>(count.calls);
}
