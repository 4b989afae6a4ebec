// The code of the executables instead of their figures: `--code` and `--disasm NAME`.
#pragma once

#include <cstddef>
#include <string>

#include "options.h"
#include "result.h"

// The text of --code for `options.sources`, or a message naming the executable (or the tool)
// that could not be read.
Result<std::string> code_mode(const Options& options);

// The text of --disasm in `width` columns, or a message: an executable that could not be read,
// or a function found in neither.
Result<std::string> disassembly_mode(const Options& options, std::size_t width);
