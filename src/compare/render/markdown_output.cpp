#include "markdown_output.h"

#include <variant>

#include "header.h"
#include "notes.h"
#include "page_blocks.h"
#include "tables.h"
#include "text.h"

namespace {

// What Markdown (with GitHub's tables and strike-through) gives a meaning to within a line.
constexpr const char* markdown_characters = "\\`*_[]<>&|~#!";

// The cells must be escaped already: a bare "|" in one would start another column. Two cells "a"
// and "b" give "| a | b |".
std::string table_line(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const std::string& cell : cells) {
        line += " " + cell + " |";
    }
    return line + "\n";
}

// One header row (Markdown has no other): a group's title over its first column, on a line of
// its own within the cell.
std::string heading_rows(const Table& table) {
    std::vector<std::string> headings;
    std::vector<std::string> rule;
    for (const ColumnGroup& group : table.groups) {
        for (std::size_t index = 0; index < group.columns.size(); ++index) {
            const Column& column = group.columns[index];
            std::string heading = markdown_text(column.heading);
            if (index == 0 && !group.title.empty()) {
                // The title and the heading are escaped separately, so the line break between them
                // stays live markup.
                heading = markdown_text(group.title) + "<br>" + heading;
            }
            headings.push_back(heading);
            rule.push_back(column.align == Align::right ? "---:" : ":---");
        }
    }
    return table_line(headings) + table_line(rule);
}

}  // namespace

std::string markdown_table(const Table& table, const char* level) {
    std::string text = std::string(level) + " " + markdown_text(table.heading) + "\n\n";
    for (const std::string& paragraph : table.before) {
        text += markdown_text(paragraph) + "\n\n";
    }
    if (table.groups.empty()) {
        for (const std::string& paragraph : table.after) {
            text += markdown_text(paragraph) + "\n\n";
        }
        return text;
    }
    text += heading_rows(table);
    const std::size_t width = columns_of(table).size();
    for (const Row& row : table.rows) {
        std::vector<std::string> cells;
        for (std::size_t index = 0; index < width; ++index) {
            const Cell* cell = index < row.cells.size() ? &row.cells[index] : nullptr;
            std::string text_of = cell == nullptr ? "" : markdown_text(cell->text);
            if (cell != nullptr && cell->mark == "part") {
                text_of = "&emsp;" + text_of;  // indented under the whole function
            }
            cells.push_back(text_of);
        }
        text += table_line(cells);
    }
    for (const std::string& paragraph : table.after) {
        text += "\n" + markdown_text(paragraph) + "\n";
    }
    return text + "\n";
}

namespace {

std::string markdown_section(const TableSection& section) {
    // Without tables the heading and the paragraphs around them are dropped too.
    if (section.tables.empty()) {
        return "";
    }
    std::string text = "## " + markdown_text(section.heading) + "\n\n";
    for (const std::string& paragraph : section.before) {
        text += markdown_text(paragraph) + "\n\n";
    }
    for (const Table& table : section.tables) {
        text += markdown_table(table, "###");
    }
    for (const std::string& paragraph : section.after) {
        text += markdown_text(paragraph) + "\n\n";
    }
    return text;
}

// A list under its heading; nothing for a list of no items.
std::string markdown_list(const ListSection& list) {
    if (list.items.empty()) {
        return "";
    }
    std::string text = "## " + markdown_text(list.heading) + "\n\n";
    for (const std::string& item : list.items) {
        text += "- " + markdown_text(item) + "\n";
    }
    return text + "\n";
}

std::string header_section(const Comparison& comparison) {
    // A Markdown table cannot do without a header row, so the key and value pairs stand under an
    // empty one.
    std::string text = table_line({"", ""}) + table_line({":---", ":---"});
    for (const HeaderEntry& entry : header_entries(comparison)) {
        text += table_line({markdown_text(header_key(entry)), markdown_text(entry.value)});
    }
    return text + "\n" + markdown_list(notes_list(comparison));
}

// One overload for each kind of block. A new alternative in Block needs its own here, or the visit
// in render_markdown does not compile.
std::string markdown_block(const Table& table) { return markdown_table(table); }
std::string markdown_block(const TableSection& section) { return markdown_section(section); }
std::string markdown_block(const ListSection& list) { return markdown_list(list); }

}  // namespace

std::string markdown_text(const std::string& text) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = utf8_sequence_length(text, at);
        // Line feed and tab are let through to become spaces below. One byte is replaced at a
        // time, so reading resumes at the very next byte.
        if (length == 0 || (byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) {
            result += replacement_character;
            ++at;
            continue;
        }
        // A line feed inside a cell would end the table row.
        if (byte == '\n' || byte == '\t') {
            result += ' ';
        } else if (length == 1 &&
                   std::string_view(markdown_characters).find(static_cast<char>(byte)) !=
                       std::string_view::npos) {
            result += '\\';
            result += static_cast<char>(byte);
        } else {
            result.append(text, at, length);
        }
        at += length;
    }
    return result;
}

std::string render_markdown(const Comparison& comparison) {
    std::string text = "# " + markdown_text(header_line(comparison)) + "\n\n";
    // What it found and the gate's outcome open the text, as a pull request's reader wants them;
    // the header, the notes and every table follow folded, for whoever opens them.
    text += markdown_table(summary_table(comparison));
    text += "<details><summary>How it was measured, the notes and every figure</summary>\n\n";
    text += header_section(comparison);
    for (const Block& block : page_blocks(comparison)) {
        text += std::visit([](const auto& each) { return markdown_block(each); }, block);
    }
    return without_trailing(text, "\n") + "\n\n</details>\n";
}
