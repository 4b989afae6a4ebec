// The kernel runner's data: the kernels a build left beside its executable, a runner linked from
// several copies of several builds' kernels, and the raw figures it measures. A runner times each
// call of a kernel alone, all builds in one process, so that their figures share one machine state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    std::size_t build = 0;                  // index into the archives given
    std::size_t copy = 0;                   // 0 .. K-1 within its build
    std::uint64_t offset = 0;               // drawn: its code's start modulo 4096
    std::uint64_t address = 0;              // where its first kernel function landed in the runner
    std::vector<RunnerFunction> functions;  // its kernels' functions, in address order
};

struct KernelRunner {
    std::string path;  // the runner executable (in the cache)
    std::string sha256;
    std::vector<RunnerCopy> copies;     // build 0's K copies, then build 1's, ...
    std::vector<std::string> archives;  // the archives' paths, by build
    std::vector<std::string> notes;     // what the cache could not do, in one clause each
    bool from_cache = false;            // found whole in the cache, not linked now
    double make_seconds = 0;            // the time it took to find or make it
    std::uint64_t size = 0;             // of the runner executable, in bytes
};

struct RunnerCalibration {
    double ticks_per_second = 0;
    // Per runner copy and label: the mean ticks of a few calls after one untimed call.
    std::vector<std::array<double, label_count>> ticks_per_call;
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
};

struct PlanResult {
    std::vector<MeasuredBlock> blocks;  // in the plan's order
    std::size_t slots_run = 0;
    bool stopped_at_deadline = false;
    double seconds = 0;  // the runner's own time for the plan
};
