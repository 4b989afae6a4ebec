// The comparison as GitHub-flavoured Markdown, for a pull request or a wiki page: the header, the
// notes, the figures, the hot spots of each row with a clear verdict where runs were sampled, the
// net figures, and the kernels' code sizes where the code was read, each table as the terminal
// and the page show it (tables.h).
#pragma once

#include <string>

#include "comparison.h"
#include "table_model.h"

std::string render_markdown(const Comparison& comparison);

// A table under its heading (`level` "##", or "###" within a section of tables): the paragraphs
// before it, its rows, the paragraphs after it.
std::string markdown_table(const Table& table, const char* level = "##");

// `text` safe inside Markdown, a table cell included: the characters Markdown gives a meaning to
// (emphasis, links, code, HTML, strike-through, the cell separator) escaped with a backslash, a
// line break as a space, and bytes that are not well-formed UTF-8 and other control characters
// replaced by U+FFFD, as on the page.
std::string markdown_text(const std::string& text);
