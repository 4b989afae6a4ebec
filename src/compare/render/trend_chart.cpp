#include "trend_chart.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "history_tables.h"
#include "markup.h"
#include "text_layout.h"

namespace {

constexpr double width = 420;
constexpr double plot_height = 110;
constexpr double left = 52;  // room for the ratios on the axis
constexpr double right = 12;
constexpr double top = 10;
constexpr double axis_room = 22;  // the comparisons' numbers under the plot
constexpr double legend_line = 16;
constexpr double font_size = 11;
// A monospace digit's advance, in font sizes, and the least room between two numbers on an axis.
constexpr double digit_width = 0.6;
constexpr double label_gap = 8;
// Blue and orange, apart for the common colour blindnesses, then two more; a moved estimate is
// also drawn larger and outlined, so nothing rests on colour alone.
constexpr const char* series_colours[] = {"#0072B2", "#009E73", "#CC79A7", "#555555"};
constexpr const char* moved_colour = "#E69F00";
constexpr const char* ink = "#222222";
constexpr const char* grid_colour = "#999999";

// The series, each two builds on one host with one instrument (the kernel runner's ratios are a
// series of their own, as they move only against each other), named in the order they first
// appear; each entry's series.
std::vector<std::string> series_of(const HistoryRow& row, std::vector<std::size_t>& index) {
    std::vector<std::string> names;
    for (const HistoryEntry& entry : row.entries) {
        const std::string name =
            entry.candidate + " / " + entry.baseline + " on " + entry.host +
            (entry.instrument == Instrument::kernel_runner ? " in the kernel runner" : "");
        const auto found = std::find(names.begin(), names.end(), name);
        index.push_back(static_cast<std::size_t>(found - names.begin()));
        if (found == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

// The range of the plot in ratios: every estimate and interval, and 1.
std::pair<double, double> ratio_range(const HistoryRow& row) {
    double low = 1;
    double high = 1;
    for (const HistoryEntry& entry : row.entries) {
        for (const std::optional<double>& value :
             {entry.estimate,
              entry.paired_ratio ? std::optional(entry.paired_ratio->low) : std::nullopt,
              entry.paired_ratio ? std::optional(entry.paired_ratio->high) : std::nullopt}) {
            if (value && *value > 0 && std::isfinite(*value)) {
                low = std::min(low, *value);
                high = std::max(high, *value);
            }
        }
    }
    // A little room above and below, and at least 2% either way of 1.
    return {std::min(low / 1.02, 0.98), std::max(high * 1.02, 1.02)};
}

std::string point_title(const HistoryEntry& entry) {
    std::string title = "comparison " + std::to_string(entry.comparison);
    if (!entry.tag.empty()) {
        title += " (tag " + entry.tag + ")";
    }
    title += ", " + entry.created + ": " + entry.candidate + " / " + entry.baseline +
             (entry.instrument == Instrument::kernel_runner ? " in the kernel runner " : " ") +
             (entry.estimate ? format_ratio(*entry.estimate) : "-");
    if (entry.paired_ratio) {
        title += " [" + format_ratio(entry.paired_ratio->low) + ", " +
                 format_ratio(entry.paired_ratio->high) + "]";
    }
    if (entry.verdict) {
        title += std::string(", ") + verdict_text(*entry.verdict);
    }
    if (entry.moved != Movement::none) {
        title += std::string(", moved ") + movement_text(entry.moved);
    }
    return title;
}

}  // namespace

std::string trend_svg(const HistoryRow& row) {
    std::vector<std::size_t> series;
    const std::vector<std::string> pairs = series_of(row, series);
    const double legend = pairs.size() > 1 ? legend_line * static_cast<double>(pairs.size()) : 0;
    const double height = top + plot_height + axis_room + legend;
    const auto [low, high] = ratio_range(row);
    const auto y = [&, low = low, high = high](double ratio) {
        return top +
               plot_height * (std::log(high) - std::log(ratio)) / (std::log(high) - std::log(low));
    };
    const double pitch =
        (width - left - right) / static_cast<double>(std::max<std::size_t>(1, row.entries.size()));
    const auto x = [&](std::size_t i) { return left + pitch * (static_cast<double>(i) + 0.5); };
    const std::string font =
        "font-family=\"ui-monospace, monospace\" font-size=\"" + svg_length(font_size) + "\"";

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_length(width) +
                      "\" height=\"" + svg_length(height) + "\" viewBox=\"0 0 " +
                      svg_length(width) + " " + svg_length(height) + "\" role=\"img\">\n<title>" +
                      xml_text(row.label + ": each stored comparison's ratio and interval") +
                      "</title>\n";
    // The line at 1 and the range's ends, on a log scale.
    svg += "<line x1=\"" + svg_length(left) + "\" x2=\"" + svg_length(width - right) + "\" y1=\"" +
           svg_length(y(1)) + "\" y2=\"" + svg_length(y(1)) + "\" stroke=\"" + grid_colour +
           "\" stroke-dasharray=\"4 3\"/>\n";
    // The ratio 1 always; an end of the range where it lies a line's height away from it.
    for (const double tick : {high, 1.0, low}) {
        if (tick != 1.0 && std::abs(y(tick) - y(1)) < font_size) {
            continue;
        }
        svg += "<text x=\"" + svg_length(left - 6) + "\" y=\"" + svg_length(y(tick) + 4) +
               "\" text-anchor=\"end\" " + font + " fill=\"" + ink + "\">" + format_ratio(tick) +
               "</text>\n";
    }
    // Each series' estimates joined in time order.
    for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
        std::string points;
        for (std::size_t i = 0; i < row.entries.size(); ++i) {
            if (series[i] == pair && row.entries[i].estimate && *row.entries[i].estimate > 0) {
                points += (points.empty() ? "" : " ") + svg_length(x(i)) + "," +
                          svg_length(y(*row.entries[i].estimate));
            }
        }
        svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" +
               series_colours[pair % 4] + "\" stroke-width=\"1\" stroke-opacity=\"0.6\"/>\n";
    }
    // Every so many comparisons' numbers under the plot, as many as fit side by side whatever
    // their count: the widest number and a gap to each.
    std::size_t widest = 1;
    for (const HistoryEntry& entry : row.entries) {
        widest = std::max(widest, std::to_string(entry.comparison).size());
    }
    const double label_width = static_cast<double>(widest) * digit_width * font_size + label_gap;
    const auto label_every =
        static_cast<std::size_t>(std::max(1.0, std::ceil(label_width / pitch)));
    for (std::size_t i = 0; i < row.entries.size(); ++i) {
        const HistoryEntry& entry = row.entries[i];
        const char* colour = series_colours[series[i] % 4];
        svg += "<g><title>" + xml_text(point_title(entry)) + "</title>";
        if (entry.paired_ratio && entry.paired_ratio->low > 0) {
            svg += "<line x1=\"" + svg_length(x(i)) + "\" x2=\"" + svg_length(x(i)) + "\" y1=\"" +
                   svg_length(y(entry.paired_ratio->low)) + "\" y2=\"" +
                   svg_length(y(entry.paired_ratio->high)) + "\" stroke=\"" + colour +
                   "\" stroke-width=\"2\"/>";
        }
        if (entry.estimate && *entry.estimate > 0) {
            const bool moved = entry.moved != Movement::none;
            svg += "<circle cx=\"" + svg_length(x(i)) + "\" cy=\"" +
                   svg_length(y(*entry.estimate)) + "\" r=\"" + (moved ? "5" : "3") + "\" fill=\"" +
                   (moved ? moved_colour : colour) + "\" stroke=\"" + ink + "\" stroke-width=\"" +
                   (moved ? "1.5" : "0.5") + "\"/>";
        }
        svg += "</g>\n";
        if (i % label_every == 0) {
            svg += "<text x=\"" + svg_length(x(i)) + "\" y=\"" +
                   svg_length(top + plot_height + 16) + "\" text-anchor=\"middle\" " + font +
                   " fill=\"" + ink + "\">" + std::to_string(entry.comparison) + "</text>\n";
        }
    }
    for (std::size_t pair = 0; pair < pairs.size() && pairs.size() > 1; ++pair) {
        const double line =
            top + plot_height + axis_room + legend_line * static_cast<double>(pair) + 10;
        svg += "<rect x=\"" + svg_length(left) + "\" y=\"" + svg_length(line - 8) +
               "\" width=\"10\" height=\"10\" fill=\"" + series_colours[pair % 4] + "\"/>" +
               "<text x=\"" + svg_length(left + 16) + "\" y=\"" + svg_length(line + 1) + "\" " +
               font + " fill=\"" + ink + "\">" + xml_text(pairs[pair]) + "</text>\n";
    }
    return svg + "</svg>\n";
}
