// Reading the chart and the page back as another program does: with xmllint, an XML parser that
// knows nothing of how they were written.
#pragma once

#include <string>
#include <vector>

// Empty when xmllint reads the file at `path` as well-formed XML; its complaints otherwise.
std::string xml_problems(const std::string& path);

// The result of an XPath expression over the file at `path`, as xmllint prints it: a string() or
// count() as its text. Elements are matched by local-name(), so the same expression finds the
// chart in an SVG file and inside the page.
std::string xpath(const std::string& path, const std::string& expression);

// The same over an HTML document as a browser writes it out, read by xmllint's HTML parser (which
// complains of the HTML5 and SVG elements it does not know, and reads them all the same).
std::string html_xpath(const std::string& path, const std::string& expression);

// `name` in any namespace, as an XPath step: the SVG and XHTML elements have namespaces.
std::string element(const std::string& name);

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// `text` with every `from` in it replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// The words of the `nth` line (0: the first) of `text` that starts with `label` and a space; empty
// when there is none.
std::vector<std::string> words_of_line(const std::string& text, const std::string& label,
                                       int nth = 0);
