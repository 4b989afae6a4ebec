// The history of a store as the terminal shows it, as Markdown, as a page with a small trend
// chart per row, and as JSON: the same tables (history_tables.h) in each.
#pragma once

#include <cstdint>
#include <string>

#include "history.h"

// The schema of the history's JSON.
constexpr const char* history_json_schema = "ccbench-compare-history/2";

// What --store says once the comparison is in the store: "ccbench-compare: stored as comparison 3
// of history.db, tag 1a2b3c; --history history.db shows it beside the others", a line.
std::string stored_text(const std::string& path, std::int64_t number, const std::string& tag);

std::string render_history_text(const History& history);
std::string render_history_markdown(const History& history);
std::string render_history_html(const History& history);
std::string render_history_json(const History& history);
