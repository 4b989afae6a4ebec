// One table as data: its column groups and headings, its cells, and the paragraphs that say how
// to read it, built once from the comparison (tables.h) and shown by the terminal
// (terminal_output.h), the page (html_output.h) and Markdown (markdown_output.h). A column added to
// a table's builder shows in all three.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class Align { left, right };

struct Column {
    std::string heading;
    Align align = Align::right;
};

// Columns under one title ("first (baseline)", "second / first", "code"); the rows' own column,
// first, has none.
struct ColumnGroup {
    std::string title;
    std::vector<Column> columns;
};

struct Cell {
    std::string text;
    // What the page marks it with: a verdict ("faster", "slower", "unclear"), "part" for a part
    // of a split function, shown indented under it, "instruction" for an instruction, shown as
    // code, "wrap" for a text of any length (a tag, a name) that may break anywhere to fit the
    // window, or "moved" for an estimate that moved; empty for nothing.
    std::string mark;
};

struct Row {
    std::vector<Cell> cells;  // one per column; a row may end early, the rest empty
    bool summary = false;     // the geometric mean under the labels
};

struct Table {
    std::string name;                 // "figures", "net", "code": the page's class for it
    std::string heading;              // the page's and Markdown's section heading
    std::vector<std::string> before;  // paragraphs before the table
    std::vector<ColumnGroup> groups;
    std::vector<Row> rows;
    std::vector<std::string> after;  // paragraphs after it
};

// Tables under one heading, each under a heading of its own one level down: the page's hot
// spots, a table for each row with a clear verdict; a table of several candidates, one for each.
struct TableSection {
    std::string heading;
    std::vector<std::string> before;  // paragraphs under the heading
    std::vector<Table> tables;        // none: no section at all
    std::vector<std::string> after;   // paragraphs after the last table
};

// Sentences under one heading, each an item of a list: the notes, the readings of the counts.
struct ListSection {
    std::string name;                // the page's class for it ("counts"); empty: none
    std::string heading;             // "Notes"; the terminal writes it in lower case
    std::vector<std::string> items;  // none: no section at all
};

// The columns of all groups, in order.
std::vector<Column> columns_of(const Table& table);
