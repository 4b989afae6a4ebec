// The kernel runner's data: the kernels a build left beside its executable, a runner linked from
// several copies of several builds' kernels, and the raw figures it measures. A runner times each
// call of a kernel alone, all builds in one process, so that their figures share one machine state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "callgrind_profile.h"
#include "report_format.h"

// What a build left beside its executable: <executable>-kernels.a and the record
// <executable>-kernels.txt.
struct KernelArchive {
    std::string path;         // <executable>-kernels.a
    std::string sha256;       // of the archive
    std::string compiler;     // from the record: "<id> <version> <path>"
    std::string compiler_id;  // CMake's (GNU, Clang, ...)
    std::string compiler_version;
    std::string compiler_path;
    std::string build_type;  // Release, ...
    std::string flags;  // the kernels' flags after CMAKE_CXX_FLAGS: build type's, then the build's
    std::string executable_sha256;
};

// Where one kernel function of a copy landed in a runner.
struct RunnerFunction {
    std::string name;  // as the build defines it (mangled, without the copy's prefix)
    std::uint64_t address = 0;
    std::uint64_t size = 0;
};

// One copy of one build in a runner.
struct RunnerCopy {
    std::size_t build = 0;      // index into the archives given
    std::size_t copy = 0;       // 0 .. K-1 within its build
    std::uint64_t offset = 0;   // drawn: its code's start modulo 4096
    std::uint64_t address = 0;  // where its first kernel function landed in the runner
    // Every function it defines, in address order: its kernels' (their .cold parts and local
    // functions too) and its copy entry's.
    std::vector<RunnerFunction> functions;
};

struct KernelRunner {
    std::string path;  // the runner executable (in the cache)
    std::string sha256;
    // Of the copy entry and the driver it was made from: with a build's archive, what decides the
    // instructions its copy runs (the count cache's key).
    std::string objects_sha256;
    std::vector<RunnerCopy> copies;     // build 0's K copies, then build 1's, ...
    std::vector<std::string> archives;  // the archives' paths, by build
    std::vector<std::string> notes;     // what the cache could not do, in one clause each
    bool from_cache = false;            // found whole in the cache, not linked now
    double make_seconds = 0;            // the time it took to find or make it
    std::uint64_t size = 0;             // of the runner executable, in bytes
};

struct RunnerCalibration {
    double ticks_per_second = 0;
    // Per runner copy and label: the mean span of a few calls after one untimed call, the
    // kernel's own ticks as a block's figure holds them.
    std::vector<std::array<double, label_count>> ticks_per_call;
    // Per runner copy and label, what a block spends, read around the copy's whole entry: each
    // call with its preparation (the sorts' refill) and the timing loop's own ticks, and the
    // row's input prepared before the calls, once each time the entry is called.
    std::vector<std::array<double, label_count>> block_ticks_per_call;
    std::vector<std::array<double, label_count>> entry_ticks;
};

struct PlannedBlock {
    std::size_t label = 0;
    std::size_t copy = 0;             // index into KernelRunner::copies
    std::uint32_t warm_up_calls = 0;  // made first, not counted
    std::uint32_t calls = 0;          // timed, at least 1
    // Spun inside every call's span after the kernel returns, warm-up calls too: the verdict
    // benchmark's planted difference; 0 in every real comparison.
    std::uint64_t spin_ticks = 0;
};

// The most spin ticks a block may plan (a factor of 2 on a call of a few milliseconds is far
// less): bounds what the plan file can ask of the runner.
constexpr std::uint64_t most_spin_ticks = std::uint64_t{1} << 40;

// A difference planted for the verdict benchmark: every timed call of the label in the last
// build's copies made `factor` times as long, by spinning for (factor - 1) times the copy's
// calibrated ticks per call.
struct PlantedFactor {
    std::size_t label = 0;
    double factor = 1;
};

struct PlannedSlot {
    double expected_seconds = 0;
    std::vector<PlannedBlock> blocks;
};

struct BlockPlan {
    std::vector<PlannedSlot> slots;
    // A slot that would end after this (seconds from the runner's start, by its expected
    // seconds) is not started.
    double deadline_seconds = 0;
    std::uint32_t empty_spans = 256;  // timed right after every block
};

struct MeasuredBlock {
    std::size_t slot = 0, label = 0, copy = 0;
    std::uint32_t calls = 0;
    std::uint64_t ticks = 0;  // sum of the calls' spans
    std::uint32_t empty_spans = 0;
    std::uint64_t empty_ticks = 0;  // sum of the empty spans' ticks
    std::uint64_t started = 0;      // ticks since the runner's start
    // The calls no interruption lengthened (a span at most four times the block's median call)
    // and their ticks: what the block's figure is taken from.
    std::uint32_t kept_calls = 0;
    std::uint64_t kept_ticks = 0;
};

struct PlanResult {
    std::vector<MeasuredBlock> blocks;  // in the plan's order
    std::size_t slots_run = 0;
    bool stopped_at_deadline = false;
    double seconds = 0;  // the runner's own time for the plan
};

// The prefix of every symbol a copy defines in a runner: "ccbench_b<build>c<copy>_".
std::string copy_prefix(std::size_t build, std::size_t copy);

// Calls of each row in the runner's count mode: one warm-up call apart, so that the first call's
// binding of a library function (qsort, operator new) and the allocator's first growth stay out
// of the count; then ten counted, which divide every number of calls ccbench makes of a row, so
// that the counts scale to them exactly.
constexpr std::uint32_t count_warm_up_calls = 1;
constexpr std::uint32_t counted_calls = 10;

// What callgrind counted of one copy in a runner's count mode (read/runner_counts.h): per row, in
// order, a part of the warm-up calls, a part of the row's preparation alone and a part of its
// preparation and counted calls; with where the copy's functions lay in the runner it ran in.
struct RunnerCountProfile {
    CallgrindProfile profile;
    std::string object;                     // the runner, as the profile names it ("ob=")
    std::string prefix;                     // of the copy's symbols
    std::vector<RunnerFunction> functions;  // the copy's, by its names without the prefix
    std::uint32_t warm_up_calls = 0;
    std::uint32_t calls = 0;  // counted of each row
};

// One stretch of the runner's sample mode: blocks of one row's calls of one copy.
struct SampledStretch {
    std::size_t label = 0;
    std::size_t copy = 0;  // index into the runner's copies
    std::uint64_t calls = 0;
    std::uint64_t ticks = 0;        // the sum of the calls' spans
    std::uint32_t empty_spans = 0;  // timed right after it
    std::uint64_t empty_ticks = 0;
    // CLOCK_MONOTONIC nanoseconds, perf's clock of the samples (perf record -k CLOCK_MONOTONIC).
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// One time sample of the runner's run under perf.
struct RunnerSample {
    std::int64_t time = 0;      // CLOCK_MONOTONIC nanoseconds
    bool in_runner = false;     // in the runner's own file
    std::uint64_t address = 0;  // there, as its symbol table gives addresses
    std::string place;          // elsewhere: the object and symbol perf names
};

// The runner's sample mode under perf record -e cpu-clock.
struct RunnerSampling {
    std::vector<RunnerSample> samples;  // in the order taken
    std::vector<SampledStretch> stretches;
    double seconds = 0;  // the stretches' time in all, as the runner took it
};
