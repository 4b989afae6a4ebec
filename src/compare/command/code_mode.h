// The code of the executables instead of their figures: `--code` and `--disasm NAME`, and the
// code data that the comparison of figures shows beside them.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "options.h"
#include "result.h"
#include "time_profile.h"

// The time samples of `runs` runs of the executable whose code this is, laid onto it; with no
// runs, or where perf cannot sample, none and a problem saying why.
TimeProfile sampled_profile(const ProgramCode& code, unsigned runs);

// Where every row's time goes in each executable run now, from `runs` runs of each under perf,
// into its hot_spots: for a saved baseline, or an executable whose code cannot be read, none of
// its rows' and why.
void sample_hot_spots(std::vector<Executable>& executables, unsigned runs);

// The text of --code for `options.sources`, or a message naming the executable (or the tool)
// that could not be read.
Result<std::string> show_code(const Options& options);

// The text of --disasm, or a message: an executable that could not be read, or a function found
// in neither.
Result<std::string> show_disassembly(const Options& options, std::size_t width);

// The columns --disasm fills: COLUMNS when it holds a number, else the terminal's width when
// standard output is one, else default_output_width.
std::size_t output_width();

// The code of the executables of a comparison of figures, in order: each one run now read from
// its file; a saved baseline, or a file whose code cannot be read, gets a problem instead.
std::vector<ExecutableCode> read_code(const std::vector<Executable>& executables);
