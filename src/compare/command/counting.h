// The counting runs of the tool: the plan every one starts from, and for a comparison of figures,
// after the timing rounds, each executable counted (or found in the cache) and its labels' counts
// attributed: in the kernel runner where the comparison measured there, else in a whole run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comparison_input.h"
#include "count_runs.h"
#include "options.h"

// The plan every counting run starts from: `mode`, the cache of default_cache_folder(), and as
// many runs at once as this process may use processors.
CountPlan count_plan(CountMode mode);

// A kernel runner whose builds' copies can be counted and sampled: its executable, every copy (each
// with where its functions lie), and per build the copy counted and sampled (its copy 0) and its
// archive's digest.
struct RunnerCopies {
    std::string path;
    std::string objects_sha256;
    std::vector<RunnerCopy> copies;     // in the runner's order
    std::vector<std::size_t> chosen;    // per build, an index into copies
    std::vector<std::string> archives;  // per build, its archive's SHA-256
};

// The runner a comparison measured its programs in (every one run now, in build order), made
// whole again from the session and the programs; none where it measured in whole runs.
std::optional<RunnerCopies> comparison_runner(const Session& session,
                                              const std::vector<const Program*>& programs);

// The seconds a count takes under callgrind, for the plans and the progress: a copy in the kernel
// runner (every row's few calls: half a second here), a whole run of ccbench (70 to 90 s).
constexpr double runner_count_seconds = 1;
constexpr double whole_run_count_seconds = 80;

// The seconds whole runs of `executables` executables will take under callgrind, as many at a
// time as this process may use processors.
double expected_whole_run_count_seconds(std::size_t executables);

// The seconds the counts of `runner`'s chosen copies will take: those not in the count cache, as
// many at a time as this process may use processors.
double expected_runner_count_seconds(const RunnerCopies& runner);

// Each build's instruction counts from its chosen copy in `runner` (count_runner_copies), with
// its profile of the copy; a build that cannot be counted gets the reason instead. Its progress on
// standard error when `show_progress`.
std::vector<InstructionCounts> count_in_runner(const RunnerCopies& runner, bool show_progress);

// Each executable's counts from a whole run of it under callgrind in `mode`, with its profile;
// with `every_label`, only a profile that gives every label's count is used or kept (a
// comparison's), else any whole one (the code modes lay it onto the code whatever it counts).
std::vector<InstructionCounts> count_whole_runs(const std::vector<std::string>& paths,
                                                CountMode mode, bool every_label,
                                                bool show_progress);

// Fills the counts in the findings of every program run in this session (one finding per program);
// a loaded program keeps the counts saved with it. A program that cannot be counted gets the reason instead, and the comparison goes on.
// The instructions alone are counted in the kernel runner where the session measured there (a
// stored build measured again from its archive too, which has no executable to count else); the
// simulated misses (--count full) in whole runs, whose many calls bring the caches to what the
// figures were measured in, where the runner's few would count mostly the first calls' misses.
void count_programs(const Options& options, const std::vector<Program>& programs,
                    std::vector<ProgramFindings>& findings, const Session& session,
                    bool show_progress);
