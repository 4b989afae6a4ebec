#include "history_output.h"

#include "control_characters.h"
#include "history_tables.h"
#include "html_output.h"
#include "json_output.h"
#include "json_writer.h"
#include "markdown_output.h"
#include "markup.h"
#include "terminal_output.h"
#include "text_layout.h"
#include "trend_chart.h"

namespace {

// What a history that shows nothing says instead of its tables.
std::string nothing_shown(const History& history) {
    return history.stored == 0 ? "The store holds no comparisons."
                               : "No stored comparison matches.";
}

// What the page says of a row's comparisons older than those it shows in full.
std::string older_text(const OlderEntries& older) {
    std::string text = "Before these, " + std::to_string(older.comparisons) + " older comparisons";
    if (older.entries != older.comparisons) {
        text += " (" + std::to_string(older.entries) + " entries, one per candidate)";
    }
    text += ", " + older.first + " to " + older.last + ":";
    std::vector<std::string> parts;
    if (older.faster + older.slower + older.no_clear_difference > 0) {
        parts.push_back(std::to_string(older.faster) + " faster, " + std::to_string(older.slower) +
                        " slower, " + std::to_string(older.no_clear_difference) +
                        " no clear difference");
    }
    parts.push_back(std::to_string(older.moved_up) + " moved up, " +
                    std::to_string(older.moved_down) + " down");
    if (older.lowest) {
        parts.push_back("estimates from " + format_ratio(*older.lowest) + " to " +
                        format_ratio(*older.highest));
    }
    return text + " " + joined(parts, "; ") + ".";
}

void entry_json(JsonWriter& out, const HistoryEntry& entry) {
    out.begin_object(true);
    out.key("comparison").integer(static_cast<std::uint64_t>(entry.comparison));
    out.key("tag").string(entry.tag);
    out.key("created").string(entry.created);
    out.key("host").string(entry.host);
    out.key("processor").string(entry.processor);
    out.key("baseline").string(entry.baseline);
    out.key("candidate").string(entry.candidate);
    out.key("instrument").string(instrument_name(entry.instrument));
    out.key("ratio").optional_number(entry.ratio);
    out.key("paired_ratio");
    optional_estimate(out, entry.paired_ratio);
    out.key("estimate").optional_number(entry.estimate);
    out.key("verdict_test");
    entry.verdict_test ? out.string(verdict_test_text(*entry.verdict_test)) : out.null();
    out.key("verdict");
    entry.verdict ? out.string(verdict_text(*entry.verdict)) : out.null();
    out.key("moved");
    entry.moved == Movement::none ? out.null() : out.string(movement_text(entry.moved));
    out.end_object();
}

}  // namespace

std::string render_history_text(const History& history) {
    std::string text =
        wrap(escape_control_characters(history_title(history)), text_width, "", "    ");
    if (history.shown.empty()) {
        return text + nothing_shown(history) + "\n";
    }
    for (const Table& table : history_tables(history)) {
        text += "\n" + escape_control_characters(table.heading) + "\n" + text_table(table);
    }
    text += "\n";
    for (const std::string& paragraph : history_legend(history)) {
        text += wrap(paragraph, text_width, "", "");
    }
    return text;
}

std::string render_history_markdown(const History& history) {
    std::string text = "# " + markdown_text(history_title(history)) + "\n\n";
    if (history.shown.empty()) {
        return text + nothing_shown(history) + "\n";
    }
    for (const Table& table : history_tables(history)) {
        text += markdown_table(table);
    }
    for (const std::string& paragraph : history_legend(history)) {
        text += markdown_text(paragraph) + "\n\n";
    }
    return text.substr(0, text.size() - 1);
}

std::string render_history_html(const History& history) {
    if (history.shown.empty()) {
        return html_page(history_title(history), html_paragraph(nothing_shown(history)));
    }
    const LatestHistory latest = latest_of(history, page_comparisons);
    std::string body;
    if (history.shown.size() > page_comparisons) {
        body +=
            html_paragraph("Each row shows its latest " + std::to_string(page_comparisons) +
                           " comparisons in full, in its chart and its table, and sums up the " +
                           std::to_string(history.shown.size() - page_comparisons) +
                           " before them; its text, Markdown and JSON hold every one.");
    }
    const std::vector<Table> tables = history_tables(latest.latest);
    for (std::size_t row = 0; row < tables.size(); ++row) {
        Table table = tables[row];
        const std::string chart = trend_svg(latest.latest.rows[row]);
        body += "<h2>" + xml_text(table.heading) + "</h2>\n";
        if (latest.older[row].comparisons > 0) {
            body += html_paragraph(older_text(latest.older[row]));
        }
        body += "<figure>\n" + chart + "</figure>\n";
        // The row's heading is the chart's; the table follows it without one of its own.
        table.heading.clear();
        body += html_table(table);
    }
    for (const std::string& paragraph : history_legend(latest.latest)) {
        body += html_paragraph(paragraph);
    }
    return html_page(history_title(history), body);
}

std::string render_history_json(const History& history) {
    JsonWriter out;
    out.begin_object();
    out.key("schema").string(history_json_schema);
    out.key("store").string(history.store);
    out.key("stored").integer(history.stored);
    out.key("filter").begin_object(true);
    out.key("tag").optional_string(history.filter.tag);
    out.key("build").optional_string(history.filter.build);
    out.key("machine").optional_string(history.filter.machine);
    out.end_object();
    out.key("comparisons").begin_array(true);
    for (const std::int64_t id : history.shown) {
        out.integer(static_cast<std::uint64_t>(id));
    }
    out.end_array();
    out.key("rows").begin_array();
    for (const HistoryRow& row : history.rows) {
        out.begin_object();
        out.key("label").string(row.label);
        out.key("entries").begin_array();
        for (const HistoryEntry& entry : row.entries) {
            entry_json(out, entry);
        }
        out.end_array();
        out.end_object();
    }
    out.end_array();
    out.end_object();
    return out.text();
}
