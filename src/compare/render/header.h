// The text header of a comparison: when, on what, which executables built how, and the notes on
// what makes the figures less trustworthy.
#pragma once

#include <string>

#include "comparison.h"

std::string render_header(const Comparison& comparison);

// What the header's first line says after the time: how many runs, alternating or saved.
std::string runs_description(const Comparison& comparison);

// What the header says an executable was compiled by and with: the compilers of its build record
// and the flags common to its command lines, or why they are not known.
std::string compiler_description(const BuildRecord& build);
std::string flags_description(const BuildRecord& build);
