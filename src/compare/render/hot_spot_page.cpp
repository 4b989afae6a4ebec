/*
 * Builds the page's section on where the time of rows with a clear verdict is spent.
 * hot_spots_html picks the pairs of candidate and label that deserve a block; row_block lays the
 * baseline and the candidate side by side in a table, with side_cells filling one build's part of
 * a line and basis writing what the shares rest on. Shares go through share_percent and are taken
 * of the row's own samples. Names and instructions are escaped on their way into the markup, so
 * what these functions return can be joined as it is.
 */
#include "hot_spot_page.h"

#include <cstdio>

#include "markup.h"
#include "text_layout.h"

namespace {

// The text is escaped but the class is not, so the type has to be a plain word from the code.
std::string cell(const std::string& text, const std::string& type = "") {
    return "<td" + (type.empty() ? "" : " class=\"" + type + "\"") + ">" + xml_text(text) + "</td>";
}

std::string hex(std::uint64_t value) {
    char text[32];
    // The cast gives the argument exactly the type that %llx expects, as std::uint64_t is a
    // different type on some platforms.
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// One row of the table: the loop line (row -1) or the i-th hottest instruction, for one build.
std::string side_cells(const RowHotSpots& spots, int row) {
    // Every path returns exactly three cells, because both builds share one table line and a
    // missing cell would move the other build's columns. For a build with a problem the loop line
    // shows "-", and basis gives the reason below the table.
    if (!spots.problem.empty()) {
        return cell("") + cell(row < 0 ? "-" : "") + cell("", "number");
    }
    if (row < 0) {
        if (!spots.loop.found) {
            return cell("hottest loop") + cell("none with samples") + cell("", "number");
        }
        return cell("hottest loop") +
               cell(spots.loop.function + " +0x" + hex(spots.loop.start) + " to +0x" + hex(spots.loop.end)) +
               cell(share_percent(spots.loop.samples, spots.time), "number");
    }
    // Safe to convert only now that the loop line's -1 has been dealt with, since a negative
    // number would become a huge index.
    const auto index = static_cast<std::size_t>(row);
    // A build with fewer instructions than the table has lines is filled up with empty cells.
    if (index >= spots.instructions.size()) {
        return cell("") + cell("") + cell("", "number");
    }
    const HotInstruction& hot = spots.instructions[index];
    // The instruction's cell is written by hand because cell would escape the code tags along with
    // the text.
    return cell(hot.function + "+0x" + hex(hot.offset)) + "<td><code>" + xml_text(hot.text) +
           "</code></td>" + cell(share_percent(hot.samples, spots.time), "number");
}

// What one build's shares rest on: its row's samples, the places elsewhere, the measurement.
std::string basis(const std::string& name, const RowHotSpots& spots) {
    if (!spots.problem.empty()) {
        return name + ": none, " + spots.problem + ".";
    }
    // This count is what the shares are divided by: with 400 samples in the row, a function with
    // 100 of them is given as 25.0%.
    std::string text = name + ": " + std::to_string(spots.time) + " samples in the row";
    std::vector<std::string> functions;
    for (const FunctionTime& function : spots.functions) {
        functions.push_back(function.function + function.clone + " " +
                            share_percent(function.samples, spots.time));
    }
    text += functions.empty() ? "" : " (" + joined(functions, ", ") + ")";
    // At most three places are named, taken from the front of the list, so "most in" holds only if
    // the list begins with the largest.
    if (spots.parts.elsewhere > 0) {
        std::vector<std::string> places;
        for (std::size_t i = 0; i < spots.parts.places.size() && i < 3; ++i) {
            places.push_back(spots.parts.places[i].place + " " +
                             share_percent(spots.parts.places[i].samples, spots.time));
        }
        text += "; elsewhere while it was measured " + share_percent(spots.parts.elsewhere, spots.time) +
                ", most in " + joined(places, ", ");
    }
    if (spots.time < fewest_samples) {
        text += "; fewer than " + std::to_string(fewest_samples) + " samples: rough shares";
    }
    // The samples of the measurement are given as a bare number, not as a share, since they are
    // counted apart from the row's.
    return text + "; the measurement around the kernel (counter readings, refills), counted apart: " +
           std::to_string(spots.parts.measurement) + " samples.";
}

// Dereferences the candidate's comparison and both builds' hot spots unchecked; hot_spots_html
// makes sure of them before it calls.
std::string row_block(const Executable& baseline, const Executable& candidate, std::size_t label) {
    const RowComparison& row = candidate.against_baseline->rows[label];
    const RowHotSpots& first = baseline.hot_spots->rows[label];
    const RowHotSpots& second = candidate.hot_spots->rows[label];
    std::string html = "<h3>" + xml_text(std::string(report_labels[label]) + ": " + candidate.name +
                                         " " + verdict_text(row.verdict) +
                                         (row.ratio ? ", ratio " + format_ratio(*row.ratio) : "")) +
                       "</h3>\n<table class=\"hot\">\n<thead>\n<tr>";
    // The span of 3 in each build's heading must match the three column titles below it and the
    // three cells of side_cells.
    for (const Executable* executable : {&baseline, &candidate}) {
        html += "<th scope=\"colgroup\" colspan=\"3\" class=\"group\">" +
                xml_text(executable->name + (executable->is_baseline() ? " (baseline)" : "")) +
                "</th>";
    }
    html += "</tr>\n<tr>";
    for (int side = 0; side < 2; ++side) {
        html += "<th scope=\"col\">where</th><th scope=\"col\">instruction</th>"
                "<th scope=\"col\" class=\"number\">time</th>";
    }
    html += "</tr>\n</thead>\n<tbody>\n";
    // Line -1 is the hottest loop and the lines from 0 are instructions, so the table has one line
    // more than hot_instructions. The cast keeps the comparison signed: against an unsigned count,
    // -1 would turn into a huge number and no line would be written.
    for (int line = -1; line < static_cast<int>(hot_instructions); ++line) {
        html += "<tr>" + side_cells(first, line) + side_cells(second, line) + "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    return html + "<p class=\"legend\">" +
           xml_text(basis(baseline.name, first) + " " + basis(candidate.name, second)) + "</p>\n";
}

}  // namespace

std::string share_percent(std::uint64_t part, std::uint64_t total) {
    if (total == 0) {
        return "-";
    }
    // Tests for less than a thousandth in whole numbers, so that a small share is not printed as
    // "0.0%". One sample of 5000 gives 1000 < 5000 and "<0.1%"; five of them give 5000 < 5000,
    // which fails, and "0.1%" is printed.
    if (part * 1000 < total) {
        return part == 0 ? "0%" : "<0.1%";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / static_cast<double>(total));
    return text;
}

std::string hot_spots_html(const Comparison& comparison) {
    const Executable& baseline = comparison.baseline();
    // Without the baseline's hot spots there is nothing to set a candidate against, and the empty
    // string leaves the section out.
    if (!baseline.hot_spots) {
        return "";
    }
    const unsigned runs = baseline.hot_spots->runs;
    std::string blocks;
    for (const Executable& candidate : comparison.executables) {
        if (!candidate.against_baseline || !candidate.hot_spots) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            // A row is shown for any verdict other than no clear difference, so one slower or
            // faster candidate is enough for a block, and a label can appear once per candidate.
            if (candidate.against_baseline->rows[label].verdict != Verdict::no_clear_difference) {
                blocks += row_block(baseline, candidate, label);
            }
        }
    }
    // The heading and its explanation are added only after the blocks are known, so they never
    // stand over nothing.
    if (blocks.empty()) {
        return "";
    }
    return "<h2>Hot spots</h2>\n<p class=\"legend\">" +
           xml_text("Where the time of each row with a clear verdict goes, from " +
                    std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                    " of each executable under perf record -e cpu-clock, apart from the runs of "
                    "the figures: the hottest loop of the row's kernel (the innermost loop that "
                    "holds at least half of the loop around it) and its hottest instructions, each "
                    "with its share of the samples taken in the row's functions and elsewhere while "
                    "the row was measured (the PLT, libraries, the system). Samples in the "
                    "measurement around the kernel are counted apart. Rows measured by one function "
                    "in one stretch (cmin(0) and cmin(R)) share their samples.") +
           "</p>\n" + blocks;
}
