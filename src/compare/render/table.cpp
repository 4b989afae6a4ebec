/*
 * Turns the table model into terminal text: paragraphs are wrapped to the text width, cells become
 * plain strings, and the layout helper aligns the columns. Column groups are flattened into one
 * list of columns, so a group's title is kept with the index of its first column. The full report
 * is the header with its notes, then the figures and the net table.
 */
#include "table.h"

#include "control_characters.h"
#include "notes.h"
#include "text_layout.h"

std::string text_table(const Table& table) {
    std::string text;
    for (const std::string& paragraph : table.before) {
        text += wrap(paragraph, text_width, "", "");
    }
    std::vector<Align> aligns;
    std::vector<std::pair<std::size_t, std::string>> titles;
    std::vector<std::string> heading;
    for (const ColumnGroup& group : table.groups) {
        if (!group.title.empty()) {
            // This runs before the group's own columns are added, so aligns.size() is the index of
            // its first one: after a label column and a group of two, the next title gets 3.
            titles.push_back({aligns.size(), group.title});
        }
        for (const Column& column : group.columns) {
            aligns.push_back(column.align);
            heading.push_back(column.heading);
        }
    }
    std::vector<std::vector<std::string>> rows = {heading};
    for (const Row& row : table.rows) {
        std::vector<std::string> cells;
        for (const Cell& cell : row.cells) {
            // A part of a split function stands indented under the whole.
            cells.push_back(cell.mark == "part" ? "  " + cell.text : cell.text);
        }
        rows.push_back(cells);
    }
    text += lay_out(rows, aligns, titles);
    if (!table.after.empty()) {
        text += "\n";
        for (const std::string& paragraph : table.after) {
            text += wrap(paragraph, text_width, "", "");
        }
    }
    return text;
}

std::string text_header(const std::vector<HeaderEntry>& entries) {
    std::vector<std::vector<std::string>> rows;
    for (const HeaderEntry& entry : entries) {
        // An entry may have an empty name; its first cell then stays blank, and the line reads as
        // belonging to the named entry above.
        rows.push_back(
            {entry.name, entry.key.empty() ? entry.value : keyed(entry.key, entry.value)});
    }
    return lay_out(rows, {Align::left, Align::left});
}

std::string render_header(const Comparison& comparison) {
    std::string text = header_line(comparison) + "\n";
    text += text_header(
        header_entries(comparison.executables, comparison.session.environment.processor));
    const std::vector<std::string> notes = comparison_notes(comparison);
    if (!notes.empty()) {
        text += "notes:\n";
        for (const std::string& note : notes) {
            // A note can quote a path or a saved file: a line feed in it must not start a line.
            text += wrap(escape_control_characters(note), text_width, "  - ", "    ");
        }
    }
    return text;
}

std::string render_tables(const Comparison& comparison) {
    return "\n" + text_table(figures_table(comparison)) + "\n" +
           text_table(net_table(comparison));
}

std::string render_text(const Comparison& comparison) {
    return render_header(comparison) + render_tables(comparison);
}
