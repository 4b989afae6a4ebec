// What every rendering of a comparison says about its executables: how they ran, what built them,
// the titles over their columns.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// The title over an executable's columns: its name, "(baseline)" after the baseline's.
std::string column_title(const Executable& executable);
// The title over a candidate's columns of comparison with the baseline: "second / first".
std::string versus_title(const Comparison& comparison, const Executable& candidate);
// Whether some executable's code was read: then the tables show the code.
bool shows_code(const std::vector<Executable>& executables);

// What the header's first line says after the time: how many runs of which executables, in
// alternating rounds, and how many of each saved one's were loaded.
std::string runs_description(const Comparison& comparison);

// The header's rows on the rounds: why they ended and after how long, and the processor they
// were pinned to; none when nothing ran now.
std::vector<std::vector<std::string>> rounds_rows(const Comparison& comparison);

// What the header says an executable was compiled by and with: the compilers of its build record
// and the flags common to its command lines, or why they are not known.
std::string compiler_description(const BuildRecord& build);
std::string flags_description(const BuildRecord& build);
