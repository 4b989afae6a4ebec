// The code of the executables instead of their figures: `--code` and `--disasm NAME`, and the
// code data that the comparison of figures shows beside them.
#pragma once

#include <string>
#include <vector>

#include "code_comparison.h"
#include "comparison_input.h"
#include "options.h"

// The text of --code for `options.sources`, or false with a message naming the executable (or
// the tool) that could not be read.
bool show_code(const Options& options, std::string& text, std::string& problem);

// The text of --disasm, or false with a message: an executable that could not be read, or a
// function found in neither.
bool show_disassembly(const Options& options, std::size_t width, std::string& text,
                      std::string& problem);

// The columns --disasm fills: COLUMNS when it holds a number, else the terminal's width when
// standard output is one, else default_output_width.
std::size_t output_width();

// The code comparison of the programs of a comparison of figures: each program run now read from
// its file; a saved baseline, or a file whose code cannot be read, gets a problem instead.
CodeComparison read_code_comparison(const std::vector<Program>& programs);

// One note per program whose code could not be read, for the comparison's header.
std::vector<std::string> code_notes(const CodeComparison& code, const std::vector<Program>& programs);
