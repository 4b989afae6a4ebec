// The builds side by side, row by row, for a comparison of more than two: the fastest build of
// each row with its verdict against the baseline, and which builds made the same code for it.
// One table of the model (table_model.h), shown by the terminal, the page and Markdown.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "table_model.h"

// The letters of one row: one per distinct code, in the order of the builds, the baseline's "a";
// builds with the same letter hold byte-identical code apart from addresses; "-" where the code
// was not read.
std::vector<std::string> identity_letters(const Comparison& comparison, std::size_t label);

// Label, fastest build, its ratio and verdict, then a letter per build under "same code" where
// some build's code was read.
Table builds_table(const Comparison& comparison);
