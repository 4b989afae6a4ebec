// The comparison as one page to share: the header, the notes, the chart, the figures and the net
// figures, the code sizes where the code was read, all in a single file that needs nothing else (no
// scripts, fonts, images or style sheets from elsewhere). The markup is XHTML-compatible HTML: a
// browser reads it as HTML, and an XML parser reads it as a well-formed document, the chart's SVG
// inline.
#pragma once

#include <string>

#include "comparison.h"

// The page; where the executables' code was read, the figures table has its code column and a
// section shows the sizes of the kernels' functions.
std::string render_html(const Comparison& comparison);
