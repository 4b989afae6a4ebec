// Text and lengths inside SVG and HTML markup. Paths, compiler strings and flags come from the
// executables and the command line and may hold anything, so every one of them passes through here.
#pragma once

#include <string>

// `text` as XML character data or a double-quoted attribute value: &, <, >, " and ' escaped;
// bytes that are not well-formed UTF-8, and the control characters XML 1.0 does not allow (all
// below 0x20 but tab, line feed and carriage return), replaced by U+FFFD, so that any input gives
// a well-formed document. DEL goes the same way: XML allows it, but it has no business in a label.
std::string xml_text(const std::string& text);

// A length or coordinate in SVG: one decimal, none where it is ".0" ("12", "12.5", never "-0").
std::string svg_length(double value);
