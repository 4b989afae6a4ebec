// The code of the executables and where their time goes: read from their files and sampled under
// perf, for the comparison of figures and for the code modes alike.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "result.h"
#include "time_profile.h"

// The code of a build of ccbench, or why it cannot be read: the file's, or none of the kernels'
// functions in it.
Result<ProgramCode> read_kernels_code(const std::string& path);

// The code of the executables of a comparison of figures, in order: each one run now read from
// its file; a saved baseline, or a file whose code cannot be read, gets a problem instead.
std::vector<ExecutableCode> read_code(const std::vector<Executable>& executables);

// The time samples of `runs` runs of the executable whose code this is, laid onto it; with no
// runs, or where perf cannot sample, none and a problem saying why.
TimeProfile sampled_profile(const ProgramCode& code, unsigned runs);

// Every row's hot spots in the executable whose code this is, from `runs` runs of it under perf,
// with each hot instruction's text as the disassembly shows it.
ExecutableHotSpots hot_spots_of(const ProgramCode& code, unsigned runs);
// The same from the samples of those runs.
ExecutableHotSpots hot_spots_of(const ProgramCode& code, const TimeProfile& profile);

// Where every row's time goes in each executable run now, from `runs` runs of each under perf,
// into its hot_spots: for a saved baseline, or an executable whose code cannot be read, none of
// its rows' and why.
void sample_hot_spots(std::vector<Executable>& executables, unsigned runs);
