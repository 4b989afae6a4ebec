// Plain-text layout for the terminal: aligned columns, wrapped paragraphs, number formats.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "table_model.h"

// Rows of cells in columns two spaces apart, each column as wide as its widest cell, trailing
// spaces dropped. Control characters in a cell are escaped (control_characters.h). Each title is
// placed at the start of its column on a line of its own above the rows, without widening the
// column (a title over a group of columns).
std::string lay_out(const std::vector<std::vector<std::string>>& rows,
                    const std::vector<Align>& aligns,
                    const std::vector<std::pair<std::size_t, std::string>>& titles = {});

// `items` one after another, a space between each two, broken into lines of at most `width`
// characters between items (an item longer than a line has one to itself); the first line starts
// with `first_indent`, the others with `indent`. Each line ends with a line feed.
std::string wrap_items(const std::vector<std::string>& items, std::size_t width,
                       const std::string& first_indent, const std::string& indent);

// The words of `text` broken into lines of at most `width` characters at spaces; the first line
// starts with `first_indent`, the others with `indent`. Each line ends with a line feed.
std::string wrap(const std::string& text, std::size_t width, const std::string& first_indent,
                 const std::string& indent);

// Columns a wrapped paragraph of the output may fill.
constexpr std::size_t text_width = 100;

// A list as the terminal shows it: its heading in lower case and a colon on a line of its own,
// then each item wrapped after "  - ", control characters escaped (an item may quote a path or a
// saved file: a line feed in it must not start a line); empty for a list of no items.
std::string text_list(const ListSection& list);

// The values one after another, `separator` between each two.
std::string joined(const std::vector<std::string>& values, const char* separator);
// "key       value": the key padded to a column of its own (10 characters: "candidate" and a
// space), as in the comparison's header.
std::string keyed(const std::string& key, const std::string& value);

// A whole number of ticks.
std::string format_ticks(double value);
// A ratio with three decimals (two from 10 on, none from 100 on).
std::string format_ratio(double value);
// A p-value with two significant digits, cut toward zero, or "<0.0001".
std::string format_p(double value);
// A spread over layouts: "1.20x", or "-" when there is none.
std::string format_spread(const std::optional<double>& spread);
// A significance level as written by hand ("0.05").
std::string format_level(double value);
// A confidence as a whole percentage, rounded down so that it never claims more ("96%").
std::string format_percent(double confidence);
// A confidence as a percentage with the decimals that tell it from the next level up, never
// rounded up: "95%", "99.5%", "99.77%".
std::string format_confidence(double confidence);
