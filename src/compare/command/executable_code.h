// The code of the executables and where their time goes: read from their files and sampled under
// perf, for the comparison of figures and for the code modes alike.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "counting.h"
#include "result.h"
#include "time_profile.h"

// The code of a build of ccbench, or why it cannot be read: the file's, or none of the kernels'
// functions in it.
Result<ProgramCode> read_kernels_code(const std::string& path);

// The code of the executables of a comparison of figures, in order: each one run now read from
// its file; a saved baseline, a stored build measured again, or a file whose code cannot be read,
// gets a problem instead.
std::vector<ExecutableCode> read_code(const std::vector<Executable>& executables);

// The time samples of `runs` runs of the executable whose code this is, laid onto it; with no
// runs, or where perf cannot sample, none and a problem saying why.
TimeProfile sampled_profile(const ProgramCode& code, unsigned runs);

// About how long one run of ccbench under perf takes (3.4 s here): what the progress expects.
constexpr double sampled_run_seconds = 4;

// A runner of one copy of each of `paths`' builds, for the code modes, where every one has its
// kernel archive (kernel_archive.h) and the runner can be made; else why not.
Result<RunnerCopies> code_runner(const std::vector<std::string>& paths);

// Each chosen build's time samples from its chosen copy in `runner`, `runs` sampled runs' worth of
// its rows in one run of the runner under perf, laid onto its code (`codes` in the order of
// runner.chosen): every one with the problem where the runner cannot be sampled. Its progress on standard error when
// `show_progress`.
std::vector<TimeProfile> sampled_runner_profiles(const RunnerCopies& runner,
                                                 const std::vector<const ProgramCode*>& codes,
                                                 unsigned runs, bool show_progress);

// The same from `runs` runs of each executable under perf.
std::vector<TimeProfile> sampled_profiles(const std::vector<const ProgramCode*>& codes,
                                          unsigned runs, bool show_progress);

// Every row's hot spots in the executable whose code this is, from `runs` runs of it under perf,
// with each hot instruction's text as the disassembly shows it.
ExecutableHotSpots hot_spots_of(const ProgramCode& code, unsigned runs);
// The same from the samples of those runs.
ExecutableHotSpots hot_spots_of(const ProgramCode& code, const TimeProfile& profile);

// Where every row's time goes in each executable run now, from `runs` runs of each under perf,
// into its hot_spots: for a saved baseline, a stored build measured again (no executable here to
// lay samples onto), or an executable whose code cannot be read, none of its rows' and why. From
// the kernel runner instead where the comparison measured there (the executables' copies alone).
void sample_hot_spots(std::vector<Executable>& executables, const Session& session, unsigned runs,
                      bool show_progress);
