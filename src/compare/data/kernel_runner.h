// The kernel runner as data: each build's kernel archive, the copies of the builds' kernels
// linked into one runner, what calibrating it found, the plan of blocks it runs and the blocks it
// measured. read/kernel_runner.h makes and runs it; analysis/block_schedule.h draws the plan.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report_format.h"

// What a build left beside its executable: the archive of the kernel objects it links.
struct KernelArchive {
    std::string path;  // <executable>-kernels.a
    std::string sha256;
    std::string compiler;  // from the record beside it, as written
    std::string flags;
    std::string executable_sha256;  // the executable the record says it was written with
};

// One copy of one build's kernels in a runner.
struct RunnerCopy {
    std::size_t build = 0;      // index into the archives the runner was made from
    std::size_t copy = 0;       // 0 .. copies-1 within its build
    std::uint64_t offset = 0;   // drawn: its code's start modulo 4096
    std::uint64_t address = 0;  // where its first kernel function landed in the runner
};

struct KernelRunner {
    std::string path;
    std::string sha256;
    // In the runner's order: build 0's copies, then build 1's, ...
    std::vector<RunnerCopy> copies;
    std::vector<std::string> notes;
};

struct RunnerCalibration {
    double ticks_per_second = 0;
    // Per runner copy, the mean ticks of one call of each row.
    std::vector<std::array<double, label_count>> ticks_per_call;
};

struct PlannedBlock {
    std::size_t label = 0;
    std::size_t copy = 0;  // index into the runner's copies
    std::uint32_t warm_up_calls = 0;
    std::uint32_t calls = 0;
};

// Blocks run one after the other; the runner starts a slot only if it can end by the deadline.
struct PlannedSlot {
    double expected_seconds = 0;
    std::vector<PlannedBlock> blocks;
};

struct BlockPlan {
    std::vector<PlannedSlot> slots;
    double deadline_seconds = 0;
    std::uint32_t empty_spans = 256;  // timed after each block: the span's own cost
};

struct MeasuredBlock {
    std::size_t slot = 0;
    std::size_t label = 0;
    std::size_t copy = 0;
    std::uint32_t calls = 0;
    std::uint64_t ticks = 0;  // the sum of the calls' spans
    std::uint32_t empty_spans = 0;
    std::uint64_t empty_ticks = 0;
    std::uint64_t started = 0;  // ticks since the runner's start
};

struct PlanResult {
    std::vector<MeasuredBlock> blocks;
    std::size_t slots_run = 0;
    bool stopped_at_deadline = false;
    double seconds = 0;
};

// How a comparison measured its builds: whole runs of each executable, one after the other in
// rounds, or every build's kernels in one kernel runner.
enum class Instrument { whole_runs, kernel_runner };

// A build measured in the kernel runner: its archive, its copies there (copy = its placement) and
// the blocks of its copies, in the order measured.
struct RunnerBuild {
    KernelArchive archive;
    std::vector<RunnerCopy> copies;
    std::vector<MeasuredBlock> blocks;
};

// A session's measurement in the kernel runner: what was planned and what ran.
struct RunnerSession {
    std::string sha256;  // of the runner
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
};

// A build run now that the kernel runner could not take, and why: the reason the comparison
// measured whole runs instead.
struct RunnerFallback {
    std::string path;
    std::string reason;
};
