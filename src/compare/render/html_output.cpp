#include "html_output.h"

#include <variant>

#include "header.h"
#include "markup.h"
#include "notes.h"
#include "page_blocks.h"
#include "svg_output.h"
#include "tables.h"
#include "text_layout.h"

namespace {

// Inline, so that the page is one file. No '<' or '&' in it: the page is also read as XML.
constexpr const char* style_sheet = R"css(
body { font-family: system-ui, sans-serif; color: #222; background: #fff; margin: 2em auto;
       max-width: 120em; padding: 0 1em; line-height: 1.4; }
p, ul { max-width: 60em; }
h1 { font-size: 1.5em; margin-bottom: 0.2em; overflow-wrap: anywhere; }
h2 { font-size: 1.2em; margin-top: 1.8em; }
table { border-collapse: collapse; margin: 0.6em 0; }
th, td { padding: 0.15em 0.7em; text-align: left; vertical-align: top; }
thead th { border-bottom: 1px solid #888; }
tbody tr:nth-child(even) { background: #f0f0f0; }
tr.summary td { border-top: 1px solid #888; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
th.group { text-align: center; border-bottom: 1px solid #ccc; }
table.header th { font-weight: normal; color: #555; padding-left: 0; }
table.header td { font-family: ui-monospace, monospace; overflow-wrap: anywhere; }
td.part { padding-left: 2em; }
table.hot code { white-space: nowrap; }
table.history td, table.latest td { white-space: nowrap; }
table.history td.wrap, table.latest td.wrap { white-space: normal; overflow-wrap: anywhere;
       min-width: 5em; }
td.moved { font-weight: bold; }
div.charts { display: flex; flex-wrap: wrap; gap: 0 1.5em; }
div.charts figure { margin: 0.4em 0; flex: 0 1 420px; }
figcaption { font-weight: bold; }
details { margin: 0.4em 0; }
summary { cursor: pointer; font-weight: bold; }
h3 { font-size: 1em; margin-top: 1.4em; }
td.faster, td.slower, td.unclear { white-space: nowrap; }
td.faster { color: #005a8c; font-weight: bold; }
td.slower { color: #8a5300; font-weight: bold; }
figure { margin: 1em 0; overflow-x: auto; }
div.wide { overflow-x: auto; }
td.code { text-align: center; font-family: ui-monospace, monospace; }
figure svg { max-width: 100%; height: auto; }
p.legend { color: #444; }
footer { margin-top: 2.5em; color: #666; font-size: 0.9em; }
)css";

// Apply it once, to plain text: a second pass would escape the ampersands of the first, and
// finished markup would appear as visible tags.
std::string escaped(const std::string& text) { return xml_text(text); }

// The leading space lets the result follow a tag name directly: "number" gives <td
// class="number">, and an empty type leaves a bare <td>. The type is not escaped, so it has to be
// a plain class name.
std::string class_attribute(const std::string& type) {
    return type.empty() ? "" : " class=\"" + type + "\"";
}

std::string cell(const std::string& text, const std::string& type = "") {
    return "<td" + class_attribute(type) + ">" + escaped(text) + "</td>";
}

// A heading over several columns needs the scope colgroup and a colspan; the three columns of a
// build in the hot spots table give colspan="3". A span of 0 or 1 is written as a single column.
std::string heading_cell(const std::string& text, const std::string& type = "",
                         std::size_t span = 1) {
    std::string attributes = " scope=\"col\"";
    if (span > 1) {
        attributes = " scope=\"colgroup\" colspan=\"" + std::to_string(span) + "\"";
    }
    return "<th" + attributes + class_attribute(type) + ">" + escaped(text) + "</th>";
}

std::string paragraph(const std::string& text, const std::string& type = "") {
    return "<p" + class_attribute(type) + ">" + escaped(text) + "</p>\n";
}

// Used for headings and cells alike, so a column's heading lines up with its figures.
const char* column_class(const Column& column) {
    return column.align == Align::right ? "number" : "";
}

// The heading rows of a table: the groups' titles, then every column's heading.
std::string table_heading(const Table& table) {
    // Both rows are filled in one pass over the groups, and each title spans as many columns as
    // its group adds to the second row. That keeps the rows equally wide. The row of titles is
    // written even when the titles are empty.
    std::string titles = "<tr>";
    std::string columns = "<tr>";
    for (const ColumnGroup& group : table.groups) {
        titles +=
            heading_cell(group.title, group.title.empty() ? "" : "group", group.columns.size());
        for (const Column& column : group.columns) {
            columns += heading_cell(column.heading, column_class(column));
        }
    }
    return "<thead>\n" + titles + "</tr>\n" + columns + "</tr>\n</thead>\n";
}

// The columns set the width, not the cells: with 6 columns and 4 cells the last two become empty
// cells, and cells beyond the columns are not written.
std::string table_row(const std::vector<Column>& columns, const Row& row) {
    std::string html = row.summary ? "<tr class=\"summary\">" : "<tr>";
    for (std::size_t index = 0; index < columns.size(); ++index) {
        // Declared inside the loop so that it lives as long as the reference below, which binds
        // either to it or to the row's cell without a copy.
        const Cell empty;
        const Cell& each = index < row.cells.size() ? row.cells[index] : empty;
        if (each.mark == "instruction") {
            html += "<td><code>" + escaped(each.text) + "</code></td>";
            continue;
        }
        // A cell's own mark replaces the column's class and is not added to it, so a marked cell
        // in a right-aligned column loses the class "number".
        html += cell(each.text, each.mark.empty() ? column_class(columns[index]) : each.mark);
    }
    return html + "</tr>\n";
}

}  // namespace

std::string html_table(const Table& table, const char* level) {
    std::string html = table.heading.empty() ? std::string()
                                             : std::string("<") + level + ">" +
                                                   escaped(table.heading) + "</" + level + ">\n";
    for (const std::string& text : table.before) {
        html += paragraph(text, "legend");
    }
    if (table.groups.empty()) {
        for (const std::string& text : table.after) {
            html += paragraph(text, "legend");
        }
        return html;
    }
    // A table of many builds is wider than the page: it scrolls on its own.
    html += "<div class=\"wide\">\n<table class=\"" + table.name + "\">\n" + table_heading(table) +
            "<tbody>\n";
    const std::vector<Column> columns = columns_of(table);
    for (const Row& row : table.rows) {
        html += table_row(columns, row);
    }
    html += "</tbody>\n</table>\n</div>\n";
    for (const std::string& text : table.after) {
        html += paragraph(text, "legend");
    }
    return html;
}

// The body goes in as it is, so the caller has to escape its text first; the title is escaped here
// in both places. Empty elements end in "/>" because an XML parser would reject them left open.
std::string html_page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\n"
           "<head>\n"
           "<meta charset=\"utf-8\"/>\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
           "<title>" +
           escaped(title) + "</title>\n<style>" + style_sheet + "</style>\n</head>\n<body>\n" +
           "<h1>" + escaped(title) + "</h1>\n" + body + "</body>\n</html>\n";
}

std::string html_paragraph(const std::string& text) { return paragraph(text); }

namespace {

// The paragraphs before the tables are dropped along with an empty section. The hot spots section
// depends on this: it has its introduction even when no row had a clear verdict.
std::string html_section(const TableSection& section) {
    if (section.tables.empty()) {
        return "";
    }
    std::string html = "<h2>" + escaped(section.heading) + "</h2>\n";
    for (const std::string& text : section.before) {
        html += paragraph(text, "legend");
    }
    // One level below the section's own h2.
    for (const Table& table : section.tables) {
        html += html_table(table, "h3");
    }
    for (const std::string& text : section.after) {
        html += paragraph(text, "legend");
    }
    return html;
}

// A list under its heading; nothing for a list of no items.
std::string html_list(const ListSection& list) {
    if (list.items.empty()) {
        return "";
    }
    std::string html =
        "<h2>" + escaped(list.heading) + "</h2>\n<ul" + class_attribute(list.name) + ">\n";
    for (const std::string& item : list.items) {
        html += "<li>" + escaped(item) + "</li>\n";
    }
    return html + "</ul>\n";
}

// The notes follow the table directly, and html_list leaves out their heading when there are none.
std::string header_section(const Comparison& comparison) {
    std::string html = "<table class=\"header\">\n<tbody>\n";
    for (const HeaderEntry& entry : header_entries(comparison)) {
        html += "<tr><th scope=\"row\">" + escaped(header_key(entry)) + "</th>" +
                cell(entry.value) + "</tr>\n";
    }
    return html + "</tbody>\n</table>\n" + html_list(notes_list(comparison));
}

// Candidates B and C measured against A give "ccbench-compare: B, C against A, " and then the time
// the session was created. The comma is added only before the second and later names.
std::string page_title(const Comparison& comparison) {
    std::string candidates;
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.is_baseline()) {
            candidates += (candidates.empty() ? "" : ", ") + candidate.name;
        }
    }
    return "ccbench-compare: " + candidates + " against " + comparison.baseline().name + ", " +
           comparison.session.created;
}

// The visit in render_html picks among these by type, so a new kind of block needs an overload
// here before the page compiles.
std::string html_block(const Table& table) { return html_table(table); }
std::string html_block(const TableSection& section) { return html_section(section); }
std::string html_block(const ListSection& list) { return html_list(list); }

}  // namespace

std::string render_html(const Comparison& comparison) {
    std::string html = paragraph(runs_description(comparison) +
                                 ". Each figure is the ticks of the time-stamp counter per call "
                                 "of a kernel, as ccbench prints it; a ratio below 1 means the "
                                 "candidate takes fewer ticks than the baseline.");
    // What it found first: the header, the notes and the chart after.
    html += html_table(summary_table(comparison));
    html += header_section(comparison);
    html += "<h2>Chart</h2>\n<figure>\n" + render_svg(comparison) + "</figure>\n";
    for (const Block& block : page_blocks(comparison)) {
        html += std::visit([](const auto& each) { return html_block(each); }, block);
    }
    html += "<footer>" +
            escaped("Written by ccbench-compare on " + comparison.session.created +
                    ". The figures are only comparable with figures measured on "
                    "the same machine at the same time.") +
            "</footer>\n";
    return html_page(page_title(comparison), html);
}
