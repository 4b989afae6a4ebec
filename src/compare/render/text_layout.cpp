/*
 * Turns table cells, lists and numbers into plain text for the terminal. lay_out measures all the
 * rows before it pads any of them, since one wide cell shifts every later column. Prose goes down
 * a chain: text_list escapes and indents each item, wrap splits it at spaces, and wrap_items alone
 * decides where lines break. The number formats are independent of each other and keep no state.
 */
#include "text_layout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "control_characters.h"
#include "text.h"

std::string lay_out(const std::vector<std::vector<std::string>>& raw_rows,
                    const std::vector<Align>& aligns,
                    const std::vector<std::pair<std::size_t, std::string>>& titles) {
    // Cells hold paths, build records and names from outside: never a control character raw.
    std::vector<std::vector<std::string>> rows = raw_rows;
    for (auto& row : rows) {
        for (std::string& cell : row) {
            cell = escape_control_characters(cell);
        }
    }
    // Measured after escaping, because an escape can be longer than the character it replaces.
    // `aligns` sets the number of columns: cells past it are neither measured nor printed.
    std::vector<std::size_t> widths(aligns.size(), 0);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
            widths[column] = std::max(widths[column], row[column].size());
        }
    }
    // Widths of 5, 3 and 4 give starts of 0, 7 and 12, counting the two spaces between columns.
    std::vector<std::size_t> starts(aligns.size(), 0);
    for (std::size_t column = 1; column < aligns.size(); ++column) {
        starts[column] = starts[column - 1] + widths[column - 1] + 2;
    }
    std::string text;
    if (!titles.empty()) {
        std::string line;
        // The line only grows, so titles must come in ascending column order. A title that runs
        // past the next start pushes the next one right, one space after it.
        for (const auto& [column, title] : titles) {
            if (line.size() < starts[column]) {
                line.resize(starts[column], ' ');
            } else if (!line.empty()) {
                line += ' ';
            }
            line += escape_control_characters(title);
        }
        text += without_trailing(line) + "\n";
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column) {
            // Cannot wrap below zero: this loop has the same bounds as the measuring one, so the
            // width is at least the cell's size.
            const std::string padding(widths[column] - row[column].size(), ' ');
            line += aligns[column] == Align::left ? row[column] + padding : padding + row[column];
            line += "  ";
        }
        text += without_trailing(line) + "\n";
    }
    return text;
}

std::string wrap_items(const std::vector<std::string>& items, std::size_t width,
                       const std::string& first_indent, const std::string& indent) {
    std::string result;
    std::string line = first_indent;
    bool line_has_items = false;
    for (const std::string& item : items) {
        // The flag, not the line's length, tells whether an item stands on the line, as an indent
        // has length too. At width 10, "aaaa bbbb" fills 9, so "cc" would need 12 and starts a new
        // line.
        if (line_has_items && line.size() + 1 + item.size() > width) {
            result += line + "\n";
            line = indent;
            line_has_items = false;
        }
        line += (line_has_items ? " " : "") + item;
        line_has_items = true;
    }
    // The last line is still pending here; no items at all still give the first indent and a line
    // feed.
    return result + line + "\n";
}

std::string text_list(const ListSection& list) {
    if (list.items.empty()) {
        return "";
    }
    std::string heading = list.heading;
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(heading.begin(), heading.end(), heading.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string text = heading + ":\n";
    for (const std::string& item : list.items) {
        text += wrap(escape_control_characters(item), text_width, "  - ", "    ");
    }
    return text;
}

std::string wrap(const std::string& text, std::size_t width, const std::string& first_indent,
                 const std::string& indent) {
    return wrap_items(split(text, ' '), width, first_indent, indent);
}

std::string format_ticks(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    // A small negative such as -0.3 prints as "-0"; the sign is dropped.
    return std::string(text) == "-0" ? "0" : text;
}

std::string format_ratio(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.3f" : value < 100 ? "%.2f" : "%.0f", value);
    return text;
}

std::string format_spread(const std::optional<double>& spread) {
    return spread ? format_ratio(*spread) + "x" : "-";
}

std::string format_p(double value) {
    if (value < 0.0001) {
        return "<0.0001";
    }
    // Two significant digits, cut rather than rounded: a p-value below the level of a verdict
    // never reads as the level itself (0.0466 is "0.046", not "0.05").
    const int decimals = std::max(2, 1 - static_cast<int>(std::floor(std::log10(value))));
    // 0.0466 has a logarithm of about -1.33, so 3 decimals and a scale of 1000: 46.6 is cut to 46.
    // The 1e-9 makes up for binary error, as 0.29 * 100 falls just under 29. Zero never reaches
    // the logarithm.
    const double scale = std::pow(10.0, decimals);
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::floor(value * scale + 1e-9) / scale);
    return text;
}

std::string joined(const std::vector<std::string>& values, const char* separator) {
    std::string text;
    for (const std::string& value : values) {
        text += (text.empty() ? "" : separator) + value;
    }
    return text;
}

std::string keyed(const std::string& key, const std::string& value) {
    const std::size_t width = 10;
    // "flags" gets five spaces; a key of 10 characters or more still gets one.
    return key + std::string(key.size() < width ? width - key.size() : 1, ' ') + value;
}

std::string format_level(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string format_confidence(double confidence) {
    const double percent = confidence * 100;
    // 0.9977 keeps two decimals and shows 99.77. For 80 there are none, and the loop below then
    // leaves its zero alone, which belongs to the number.
    const int decimals = percent >= 99 ? 2 : percent >= 90 ? 1 : 0;
    const double scale = std::pow(10.0, decimals);
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, std::floor(percent * scale + 1e-9) / scale);
    std::string shown = text;
    // 99.50 is 99.5, 95.0 is 95
    while (decimals > 0 && shown.back() == '0') {
        shown.pop_back();
    }
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown + "%";
}

std::string format_percent(double confidence) {
    // Rounded down, 0.999 shows as 99%; the 1e-9 keeps 0.57, whose product falls just under 57,
    // from showing as 56%.
    return std::to_string(static_cast<int>(std::floor(confidence * 100 + 1e-9))) + "%";
}
