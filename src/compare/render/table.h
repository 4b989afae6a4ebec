// The comparison as text for the terminal: the header, the figures with each candidate's ratio,
// per-round ratio and verdict, the same net of the counter reading, and how to read them.
#pragma once

#include <string>

#include "comparison.h"

// The figures table and the net table with their legends, without the header.
std::string render_tables(const Comparison& comparison);

// The header and the tables: what ccbench-compare prints.
std::string render_text(const Comparison& comparison);
