#include "history_output.h"

#include <algorithm>

#include "control_characters.h"
#include "history_summary.h"
#include "history_tables.h"
#include "html_output.h"
#include "json_output.h"
#include "json_writer.h"
#include "markdown_output.h"
#include "markup.h"
#include "terminal_output.h"
#include "text_layout.h"
#include "trend_chart.h"
#include "verdict_names.h"

namespace {

// What a history that shows nothing says instead of its tables.
std::string nothing_shown(const History& history) {
    // The count is of the whole store, not of what is shown, so an empty store is told apart from
    // filters that match nothing.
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

std::string comparisons_text(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " comparison" : " comparisons");
}

// The series of the history's entries, each once, in the order they first appear.
std::vector<std::string> series_names(const History& history) {
    std::vector<const HistoryEntry*> first;
    std::vector<std::string> names;
    for (const HistoryRow& row : history.rows) {
        for (const HistoryEntry& entry : row.entries) {
            if (std::none_of(first.begin(), first.end(),
                             [&](const HistoryEntry* each) { return same_series(*each, entry); })) {
                first.push_back(&entry);
                names.push_back(series_name(entry));
            }
        }
    }
    return names;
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
    entry.verdict_test ? out.string(verdict_test_name(*entry.verdict_test)) : out.null();
    out.key("verdict");
    entry.verdict ? out.string(verdict_name(*entry.verdict)) : out.null();
    out.key("moved");
    entry.moved == Movement::none ? out.null() : out.string(movement_text(entry.moved));
    out.end_object();
}

}  // namespace

std::string stored_text(const std::string& path, std::int64_t number, const std::string& tag) {
    const std::string shown = escape_control_characters(path);
    return "ccbench-compare: stored as comparison " + std::to_string(number) + " of " + shown +
           (tag.empty() ? std::string(", with no tag")
                        : ", tag " + escape_control_characters(tag)) +
           "; ccbench-compare --history " + shown + " shows it beside the others\n";
}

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

namespace {

// One row's tables, folded under its name until opened, with what the comparisons before them
// sum up to; `any_level` set where a table gives its intervals' level.
std::string row_details(const HistoryRow& entries, const OlderEntries& older, bool several_series,
                        bool& any_level) {
    const std::vector<SeriesTable> tables = history_page_tables(entries);
    std::string heading = entries.label + ": " + comparisons_text(entries.entries.size());
    if (tables.size() == 1 && !tables.front().level.empty()) {
        heading += ", every interval at " + tables.front().level;
    }
    std::string body = "<details>\n<summary>" + xml_text(heading) + "</summary>\n";
    if (older.comparisons > 0) {
        body += html_paragraph(older_text(older));
    }
    for (const SeriesTable& each : tables) {
        Table table = each.table;
        table.heading.clear();
        any_level = any_level || !each.level.empty();
        if (several_series) {
            std::string title = each.series + ": " + comparisons_text(each.comparisons);
            if (!each.level.empty()) {
                title += ", every interval at " + each.level;
            }
            table.heading = title;
        }
        body += html_table(table, "h3");
    }
    return body + "</details>\n";
}

}  // namespace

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
    // What changed first, from the whole history: the comparison before the latest may be older
    // than those shown in full.
    const HistorySummary summary = summary_of(history);
    body += "<h2>Latest comparison</h2>\n";
    for (const std::string& sentence : summary_sentences(summary)) {
        body += html_paragraph(sentence);
    }
    Table latest_table = summary_table(summary);
    latest_table.after = {summary_legend()};
    body += html_table(latest_table);

    // The charts side by side, two or more to a line, so that the rows compare at a glance
    // and all twelve fit in a screen or two; the tables, up to a hundred lines each, are folded
    // under their row's name until opened.
    body += "<h2>Trends</h2>\n" +
            html_paragraph(
                "Each row's comparisons in the order they ran, their numbers under the chart: "
                "each estimate a point and its interval a bar, on a log scale, the ratio 1 "
                "dashed; an estimate that moved is drawn larger, in orange. A point's title "
                "gives its figures.") +
            "<div class=\"charts\">\n";
    for (const HistoryRow& row : latest.latest.rows) {
        body += "<figure>\n<figcaption>" + xml_text(row.label) + "</figcaption>\n" +
                trend_svg(row) + "</figure>\n";
    }
    body += "</div>\n<h2>Each row's comparisons</h2>\n";
    // One series in the whole page: named once here rather than above every table.
    const std::vector<std::string> series = series_names(latest.latest);
    if (series.size() == 1) {
        body += html_paragraph("Every comparison shown is of " + series.front() + ".");
    }
    bool any_level = false;
    for (std::size_t row = 0; row < latest.latest.rows.size(); ++row) {
        body +=
            row_details(latest.latest.rows[row], latest.older[row], series.size() > 1, any_level);
    }
    for (const std::string& paragraph :
         history_legend(latest.latest, {false, false, false, !any_level, true})) {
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
