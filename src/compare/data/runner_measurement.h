// A comparison's measurement in the kernel runner, as data: how it measured its builds, each
// build's archive, copies and blocks there, what the session planned and ran, and why a build run
// now was measured in whole runs instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "kernel_runner_data.h"

// How a comparison measured its builds: whole runs of each executable, one after the other in
// rounds, or every build's kernels in one kernel runner.
enum class Instrument { whole_runs, kernel_runner };

// Each instrument's name in the saved and stored comparisons: "whole_runs", "kernel_runner".
inline const char* instrument_name(Instrument instrument) {
    return instrument == Instrument::kernel_runner ? "kernel_runner" : "whole_runs";
}

// The instrument of that name; none for a name that is neither.
inline std::optional<Instrument> instrument_named(const std::string& name) {
    for (const Instrument each : {Instrument::whole_runs, Instrument::kernel_runner}) {
        if (name == instrument_name(each)) {
            return each;
        }
    }
    return std::nullopt;
}

// A build measured in the kernel runner: its archive, its copies there (copy = its placement), in
// copy order (copies[i].copy is i), and the blocks of its copies, in the order measured, each
// block's copy an index into `copies`.
struct RunnerBuild {
    KernelArchive archive;
    std::vector<RunnerCopy> copies;
    std::vector<MeasuredBlock> blocks;
};

// A session's measurement in the kernel runner: what was planned and what ran.
struct RunnerSession {
    std::string sha256;  // of the runner
    // The runner executable, in the cache, and the digest of the objects it was made from
    // (KernelRunner): where the builds' copies are counted and sampled after the blocks.
    std::string path;
    std::string objects_sha256;
    std::size_t placements = 0;
    std::size_t sweeps = 0;
    double ticks_per_second = 0;
    double planned_seconds = 0;
    double deadline_seconds = 0;
    double block_seconds = 0;  // about, of every block
    std::size_t slots_planned = 0;
    std::size_t slots_run = 0;
    bool stopped_at_deadline = false;
    double seconds = 0;  // the runner's measurement, as it took
    // What the comparison planned besides its blocks, said with them before it began: the whole
    // runs of each executable, the counts and the sampling after the blocks (0: none).
    double whole_run_seconds = 0;
    double count_seconds = 0;
    double sample_seconds = 0;
    // Planted in the last build's calls for the verdict benchmark (--plant): such a comparison is
    // no real one.
    std::vector<PlantedFactor> planted;
};

// A build run now that the kernel runner could not take, and why: the reason the comparison
// measured whole runs instead.
struct RunnerFallback {
    std::string path;
    std::string reason;
};
