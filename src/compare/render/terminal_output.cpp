#include "terminal_output.h"

#include <algorithm>

#include "builds_table.h"
#include "control_characters.h"
#include "count_text.h"
#include "notes.h"
#include "text_layout.h"

namespace {

std::string paragraphs(const std::vector<std::string>& texts) {
    std::string text;
    for (const std::string& paragraph : texts) {
        text += wrap(paragraph, text_width, "", "");
    }
    return text;
}

// A table of every candidate: the table itself for two builds; with several candidates its
// paragraphs around one block per candidate (candidate_blocks), each read like a comparison of two.
std::string blocks(const Comparison& comparison, Table (*build)(const Comparison&)) {
    if (comparison.executables.size() <= 2) {
        return text_table(build(comparison));
    }
    const TableSection section = candidate_blocks(comparison, build);
    std::string text = paragraphs(section.before);
    for (Table block : section.tables) {
        block.before = {block.heading + ":"};
        text += "\n" + text_table(block);
    }
    return section.after.empty() ? text : text + "\n" + paragraphs(section.after);
}

// The values' width after the names' column and the keys' (10 characters).
std::size_t value_width(const std::vector<HeaderEntry>& entries) {
    std::size_t name_width = 0;
    for (const HeaderEntry& entry : entries) {
        name_width = std::max(name_width, entry.name.size());
    }
    return std::max<std::size_t>(40, text_width - std::min(text_width, name_width + 2 + 10));
}

}  // namespace

std::string text_table(const Table& table) {
    // A cell or a legend may quote a path or a tool's message: never a control character raw.
    std::string text;
    for (const std::string& paragraph : table.before) {
        text += wrap(escape_control_characters(paragraph), text_width, "", "");
    }
    if (table.groups.empty()) {
        for (const std::string& paragraph : table.after) {
            text += wrap(escape_control_characters(paragraph), text_width, "", "");
        }
        return text;
    }
    std::vector<Align> aligns;
    std::vector<std::pair<std::size_t, std::string>> titles;
    std::vector<std::string> heading;
    for (const ColumnGroup& group : table.groups) {
        if (!group.title.empty()) {
            titles.push_back({aligns.size(), escape_control_characters(group.title)});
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
            const std::string shown = escape_control_characters(cell.text);
            cells.push_back(cell.mark == "part" ? "  " + shown : shown);
        }
        rows.push_back(cells);
    }
    text += lay_out(rows, aligns, titles);
    if (!table.after.empty()) {
        text += "\n";
        for (const std::string& paragraph : table.after) {
            text += wrap(escape_control_characters(paragraph), text_width, "", "");
        }
    }
    return text;
}

std::string text_header(const std::vector<HeaderEntry>& entries) {
    std::vector<std::vector<std::string>> rows;
    const std::size_t width = value_width(entries);
    for (const HeaderEntry& entry : entries) {
        const std::string value = escape_control_characters(entry.value);
        if (entry.key.empty() || value.size() <= width) {
            rows.push_back(
                {entry.name, entry.key.empty() ? entry.value : keyed(entry.key, entry.value)});
            continue;
        }
        // Wrapped to the width where longer (the flags of a -march=native build run to hundreds
        // of characters), escaped first so that a line feed of its own cannot start a line.
        const std::string lines = wrap(value, width, "", "");
        std::size_t start = 0;
        for (std::size_t end; (end = lines.find('\n', start)) != std::string::npos;
             start = end + 1) {
            rows.push_back({start == 0 ? entry.name : "",
                            keyed(start == 0 ? entry.key : "", lines.substr(start, end - start))});
        }
    }
    return lay_out(rows, {Align::left, Align::left});
}

std::string render_header(const Comparison& comparison) {
    std::string text = header_line(comparison) + "\n";
    text += text_header(header_entries(comparison));
    return text + text_list(notes_list(comparison));
}

std::string render_tables(const Comparison& comparison) {
    const std::string counts = text_list(counts_list(comparison));
    std::string text =
        "\n" + blocks(comparison, figures_table) + (counts.empty() ? "" : "\n" + counts);
    if (shows_simulation(comparison)) {
        text += "\n" + text_table(simulated_table(comparison));
    }
    text += "\n" + blocks(comparison, net_table);
    if (comparison.executables.size() > 2) {
        text += "\n" + text_table(builds_table(comparison));
    }
    return text;
}

std::string render_text(const Comparison& comparison) {
    // What it found first; how it was measured and every figure after.
    Table summary = summary_table(comparison);
    summary.before.front() = "verdicts: " + summary.before.front();
    return header_line(comparison) + "\n" + text_table(summary) + "\n" +
           text_header(header_entries(comparison)) + text_list(notes_list(comparison)) +
           render_tables(comparison);
}
