// The comparison as text for the terminal: the header, the figures with each candidate's ratio,
// per-round ratio and verdict, the same net of the counter reading, and how to read them.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "table_model.h"
#include "tables.h"

// A table as the terminal shows it: the paragraphs before it, its columns aligned under their
// groups' titles, then a blank line and the paragraphs after it, each wrapped to text_width.
std::string text_table(const Table& table);

// The header's entries in two columns: "first     baseline  first/ccbench".
std::string text_header(const std::vector<HeaderEntry>& entries);

// The header: when, on what, which executables built how, and the notes.
std::string render_header(const Comparison& comparison);

// The figures table and the net table with their legends, without the header.
std::string render_tables(const Comparison& comparison);

// The header and the tables: what ccbench-compare prints.
std::string render_text(const Comparison& comparison);
