// Counting runs: each executable run once under valgrind's callgrind, as a child process through
// the project's process runner, its profile written to a temporary folder and read back. The
// profile is kept in a cache keyed by the executable's content, so that an unchanged executable
// is counted once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "callgrind_file.h"
#include "kernel_runner_data.h"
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
    // Called, from a counting thread, with the executables counted so far as each one ends.
    std::function<void(std::size_t done)> progress;
    // What a whole profile with the events of `mode` must hold besides to be used or kept (for a
    // comparison: every label's count), or why it does not; none: nothing more.
    std::function<Status(const CallgrindProfile&)> usable;
};

// A copy of a build's kernels to count in a kernel runner: the runner's count mode
// (src/kernel_runner/driver.cpp) under callgrind, one part of the profile for every stretch of
// every row. What the copy runs is decided by the build's archive and the runner's objects alone,
// whatever else the runner holds and wherever the copy lies in it, so the count cache keeps it by
// those two.
struct RunnerCountJob {
    std::string runner;    // the runner executable
    std::size_t copy = 0;  // its index among the runner's copies
    RunnerCopy located;    // where its functions lie there (kernel_runner.h finds them)
    std::string archive_sha256;
    std::string objects_sha256;
};

struct CountedRunnerProfile {
    RunnerCountProfile profile;
    bool from_cache = false;
    std::vector<std::string> cache_notes;  // as a CountedProfile's (callgrind_profile.h)
};

struct RunnerCountPlan {
    std::string cache_folder;  // empty: no cache
    unsigned parallel = 1;
    // What a profile must hold besides to be used or kept (every row's count), or why it does not.
    std::function<Status(const RunnerCountProfile&)> usable;
    // Called, from a counting thread, with the copies counted so far as each one ends.
    std::function<void(std::size_t done)> progress;
};

// Whether the count cache holds an entry for the job's copy (a count then takes no run, unless
// the entry cannot be used).
bool runner_count_cached(const RunnerCountJob& job, const std::string& cache_folder);

// The callgrind options of the runner's count mode: a dump as each stretch of a row returns, and
// every instruction's address.
std::vector<std::string> runner_callgrind_options(const std::string& profile_path);

// Counts each job's copy, at most plan.parallel at once, as count_executables counts executables:
// from the cache where it holds the profile, else by a run under valgrind of the runner's count
// mode for the copy, with count_warm_up_calls and counted_calls of each row; one result per job,
// in order.
std::vector<Result<CountedRunnerProfile>> count_runner_copies(
    const std::vector<RunnerCountJob>& jobs, const RunnerCountPlan& plan);

// A count cache entry of the runner: the copy's functions and the profile as callgrind wrote it,
// and that text read back (the profile whole, every line as it is written), or what is wrong.
std::string runner_count_text(const RunnerCountProfile& profile, std::string_view callgrind_text);
Result<RunnerCountProfile> parse_runner_count(std::string_view text);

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
