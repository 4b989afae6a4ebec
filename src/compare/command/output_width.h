// The width of the terminal the tool writes to, for the views laid out in columns.
#pragma once

#include <cstddef>

// The columns --disasm fills: COLUMNS when it holds a number, else the terminal's width when
// standard output is one, else default_output_width.
std::size_t output_width();
