// `ccbench-compare --code` as text: the executables, a table of each kernel function's size,
// instruction count and vector width per executable with whether its code is the same as the
// baseline's, and a table of the calls each makes.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "table_model.h"

// Each kernel function's size, instructions and vector width in every executable, a line for each
// part of a split one, and whether a candidate's code is the baseline's. The rows are the
// functions of the first executable whose code was read; an executable whose code was not read
// shows "?".
Table code_sizes_table(const std::vector<Executable>& executables);

// The two tables with their legends.
std::string render_code_tables(const std::vector<Executable>& executables);

// The header (each executable with its compilers and flags) and the tables; every executable's
// code was read.
std::string render_code_text(const std::vector<Executable>& executables);

// "128-bit", or "none" for a function without vector instructions.
std::string vector_text(unsigned bits);

// The calls of a function: "increment", "indirect", "qsort (tail)",
// "TreeNode::~TreeNode x2, operator delete x3"; "none"; "inlined" when it has no code of its own.
std::string calls_text(const FunctionCode& function);

// The code cell of a label in the figures table: each executable's bytes for the label, "/"
// between them, "=" after a candidate's whose code is the same as the baseline's, "-" for an
// executable whose code was not read ("94/81", "4/4=").
std::string label_code_text(const std::vector<Executable>& executables, std::size_t label);
