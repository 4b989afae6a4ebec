// The comparison as one page to share: the header, the notes, the chart, the figures and the net
// figures, all in a single file that needs nothing else (no scripts, fonts, images or style
// sheets from elsewhere). The markup is XHTML-compatible HTML: a browser reads it as HTML, and an
// XML parser reads it as a well-formed document, the chart's SVG inline.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "text_layout.h"

// A table that the comparison does not hold, given to the page as cells of plain text: how the
// code sizes of the builds reach it. Every row has one cell per heading.
struct PageTable {
    std::string title;    // the section's heading
    std::string caption;  // a sentence under the heading on what the table shows; may be empty
    std::vector<std::string> heading;
    std::vector<Align> aligns;  // per column; numbers right
    std::vector<std::vector<std::string>> rows;
};

// The page; with `code_sizes`, a section with that table after the figures.
std::string render_html(const Comparison& comparison, const PageTable* code_sizes = nullptr);
