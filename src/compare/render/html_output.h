// The comparison as one page to share: the header, the notes, the chart, the figures and the net
// figures, the code sizes where the code was read, all in a single file that needs nothing else (no
// scripts, fonts, images or style sheets from elsewhere). The markup is XHTML-compatible HTML: a
// browser reads it as HTML, and an XML parser reads it as a well-formed document, the chart's SVG
// inline.
#pragma once

#include <string>

#include "comparison.h"
#include "table_model.h"

// The page; where the executables' code was read, the figures table has its code column and a
// section shows the sizes of the kernels' functions.
std::string render_html(const Comparison& comparison);

// A table as a section of a page: its heading (`level` h2, or h3 within a section of tables; none
// when it has none), the paragraphs before it, the table, the paragraphs after it.
std::string html_table(const Table& table, const char* level = "h2");

// A whole page: `title` as its title and first heading, then `body`, with the page's style.
std::string html_page(const std::string& title, const std::string& body);

// A paragraph of `text`, escaped.
std::string html_paragraph(const std::string& text);
