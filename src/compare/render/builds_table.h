// The builds side by side, row by row, for a comparison of more than two: the fastest build of
// each row with its verdict against the baseline, and which builds made the same code for it.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "text_layout.h"

// The table as cells, the heading row first, and each column's alignment; the same cells for the
// terminal and the page.
struct BuildsCells {
    std::vector<std::vector<std::string>> rows;
    std::vector<Align> aligns;
    std::size_t first_code_column = 0;  // where the same-code letters begin; 0: none
};
BuildsCells builds_cells(const Comparison& comparison);

// The letters of one row: one per distinct code, in the order of the builds, the baseline's "a";
// builds with the same letter hold byte-identical code apart from addresses; "-" where the code
// was not read.
std::vector<std::string> identity_letters(const Comparison& comparison, std::size_t label);

// What the table says, as one paragraph.
std::string builds_legend(bool shows_code);

// The heading line, the table and its legend.
std::string render_builds_table(const Comparison& comparison);
