// What the page and Markdown show after their header, in order, built once: each writes every
// block in its own markup, so that a table or list added here shows in both.
#pragma once

#include <variant>
#include <vector>

#include "comparison.h"
#include "table_model.h"

// A table, a section of tables, or a list.
using Block = std::variant<Table, TableSection, ListSection>;

// The figures, the readings of the counts, the simulated misses (--count=full), the builds side
// by side (more than two), the hot spots, the net figures and the code sizes (where some code was
// read): those that have anything to show.
std::vector<Block> page_blocks(const Comparison& comparison);
