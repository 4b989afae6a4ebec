// The code of the executables instead of their figures: `--code` and `--disasm NAME`, and the
// code data that the comparison of figures shows beside them.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "options.h"
#include "result.h"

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
