// Counting runs: each executable run once under valgrind's callgrind, as a child process through
// the project's process runner, its profile written to a temporary folder and read back. The
// profile is kept in a cache keyed by the executable's content, so that an unchanged executable
// is counted once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "callgrind_file.h"
#include "result.h"

// A whole ccbench run takes 70-90 s under callgrind alone and several times that with the cache
// simulation or on a loaded machine; ten times the slowest still ends a hung run.
constexpr double count_time_limit = 900;

enum class CountMode {
    instructions,  // instructions executed, per instruction (callgrind's Ir)
    full,          // and the cache and branch simulation's misses
};

struct CountPlan {
    CountMode mode = CountMode::instructions;
    std::string cache_folder;  // where profiles are kept; empty: no cache
    unsigned parallel = 1;     // counting processes at once
    bool show_progress = false;
    // What a whole profile with the events of `mode` must hold besides to be used or kept (for a
    // comparison: every label's count), or why it does not; none: nothing more.
    std::function<Status(const CallgrindProfile&)> usable;
};

// The callgrind options of a counting run: a dump as each measurement returns, so that each
// label's calls lie in a part of their own, every instruction's address, and the simulation for
// `mode`.
std::vector<std::string> callgrind_options(CountMode mode, const std::string& profile_path);

// Counts each of `paths` (executables), at most plan.parallel at once: from the cache where it
// holds the executable's whole profile, else by a run under valgrind found on PATH, in a folder of
// its own in the cache (or in $TMPDIR when none can be made there) that is then renamed into the
// cache when whole. The run's folders that earlier runs left behind when killed go first. One
// result per path, in order, or why it has no counts; a failure of one leaves the others counted.
std::vector<Result<CountedProfile>> count_executables(const std::vector<std::string>& paths,
                                                      const CountPlan& plan);

// The cache folder: $CCBENCH_COMPARE_CACHE when set, else ccbench-compare in $XDG_CACHE_HOME,
// else ~/.cache/ccbench-compare; empty when none of them can be named.
std::string default_cache_folder();

// The processors this process may run on (its affinity, as taskset sets it), at least 1.
unsigned usable_cores();
