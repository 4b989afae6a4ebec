#include "trend_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

#include "history_tables.h"
#include "markup.h"
#include "text.h"
#include "text_layout.h"
#include "verdict_words.h"

namespace {

constexpr double width = 420;
constexpr double plot_height = 110;
constexpr double right = 12;
constexpr double top = 10;
constexpr double axis_room = 22;  // the comparisons' numbers under the plot
constexpr double legend_line = 16;
constexpr double font_size = 11;
// A monospace digit's advance, in font sizes, and the least room between two numbers on an axis.
constexpr double digit_width = 0.6;
constexpr double label_gap = 8;
// A ratio's box on the y-axis is about 1.2 font sizes high: two stand at least this far apart,
// centre to centre, and the text's middle lies this far above its baseline.
constexpr double tick_spacing = 1.4 * font_size;
constexpr double baseline_drop = 0.35 * font_size;
// Blue and orange, apart for the common colour blindnesses, then two more; a moved estimate is
// also drawn larger and outlined, so nothing rests on colour alone.
constexpr const char* series_colours[] = {"#0072B2", "#009E73", "#CC79A7", "#555555"};
constexpr const char* moved_colour = "#E69F00";
constexpr const char* ink = "#222222";
constexpr const char* grid_colour = "#999999";
constexpr const char* tick_colour = "#e2e2e2";

// The series, each two builds on one host with one instrument (the kernel runner's ratios are a
// series of their own, as they move only against each other), named in the order they first
// appear; each entry's series.
std::vector<std::string> series_of(const HistoryRow& row, std::vector<std::size_t>& index) {
    std::vector<std::string> names;
    for (const HistoryEntry& entry : row.entries) {
        const std::string name = series_name(entry);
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
    // Starting from 1 keeps the line at 1 inside the plot. Estimates from 0.9 to 1.25 give a range
    // of about 0.882 to 1.275. The low end is always below the high one, so the scale never
    // divides by zero.
    double low = 1;
    double high = 1;
    for (const HistoryEntry& entry : row.entries) {
        for (const std::optional<double>& value :
             {entry.estimate,
              entry.paired_ratio ? std::optional(entry.paired_ratio->low) : std::nullopt,
              entry.paired_ratio ? std::optional(entry.paired_ratio->high) : std::nullopt}) {
            // Zero and negative ratios have no logarithm, and an infinite one would flatten the
            // whole plot.
            if (value && *value > 0 && std::isfinite(*value)) {
                low = std::min(low, *value);
                high = std::max(high, *value);
            }
        }
    }
    // A little room above and below, and at least 2% either way of 1.
    return {std::min(low / 1.02, 0.98), std::max(high * 1.02, 1.02)};
}

// `text` in lines of at most `most` bytes, broken at spaces; a word longer than a line (a long
// path) is cut, never inside a UTF-8 character.
std::vector<std::string> lines_of(const std::string& text, std::size_t most) {
    std::vector<std::string> lines;
    std::string line;
    for (std::string word : split(text, ' ')) {
        if (!line.empty() && line.size() + 1 + word.size() > most) {
            lines.push_back(line);
            line.clear();
        }
        // A word longer than a line alone, a line's worth at a time.
        while (line.empty() && word.size() > most) {
            std::size_t cut = most;
            while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) {
                --cut;
            }
            lines.push_back(word.substr(0, cut));
            word = word.substr(cut);
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty() || lines.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// A ratio as a tick's value: rounded to a millionth, so that multiples of a step computed two
// ways compare equal.
double tick_value(double ratio) { return std::round(ratio * 1e6) / 1e6; }

// The ratios labelled on the y-axis, from the range and the labels' height: 1 always; on a range
// wider than a factor of four, where even steps would leave the low end bare on the log scale,
// the powers of ten, then 2 and 5 times them, where there is room for them all; then the finest
// step of 1, 2 or 5 times a power of ten all of whose multiples in the range
// still lie a label's height from each other and from those. Two labels are closest where the
// ratios are highest, and no two chosen are ever closer than tick_spacing.
template <typename Scale>
std::vector<double> ratio_ticks(double low, double high, const Scale& y) {
    const auto apart = [&](std::vector<double> ticks) {
        std::sort(ticks.begin(), ticks.end());
        ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            if (y(ticks[i - 1]) - y(ticks[i]) < tick_spacing) {
                return std::vector<double>();
            }
        }
        return ticks;
    };
    const int lowest = std::max(-6, static_cast<int>(std::floor(std::log10(low))));
    const int highest = std::min(9, static_cast<int>(std::ceil(std::log10(high))));
    std::vector<double> chosen = {1.0};
    for (const std::vector<int>& factors : {std::vector<int>{1}, std::vector<int>{2, 5}}) {
        if (high / low <= 4) {
            break;
        }
        std::vector<double> more = chosen;
        for (int exponent = lowest; exponent <= highest; ++exponent) {
            for (const int factor : factors) {
                const double tick = tick_value(factor * std::pow(10.0, exponent));
                if (tick >= low && tick <= high) {
                    more.push_back(tick);
                }
            }
        }
        if (const std::vector<double> fitting = apart(more); !fitting.empty()) {
            chosen = fitting;
        }
    }
    // No more labels than fit the plot's height, whatever the range: a step with more multiples
    // than that cannot fit, and is not spelled out.
    const double most = plot_height / tick_spacing + 1;
    std::vector<double> finest = chosen;
    for (int exponent = highest; exponent >= std::max(lowest, -3) - 1; --exponent) {
        for (const int factor : {5, 2, 1}) {
            const double step = factor * std::pow(10.0, exponent);
            const double first = std::ceil(low / step - 1e-9);
            const double last = std::floor(high / step + 1e-9);
            if (last - first + 1 > most) {
                continue;
            }
            std::vector<double> more = chosen;
            for (double multiple = first; multiple <= last; ++multiple) {
                const double tick = tick_value(multiple * step);
                if (tick >= low && tick <= high) {
                    more.push_back(tick);
                }
            }
            if (const std::vector<double> fitting = apart(more); !fitting.empty()) {
                finest = fitting;
            }
        }
    }
    return finest;
}

// The ticks' labels, all with as many decimals as the finest of them needs (up to six).
std::vector<std::string> tick_labels(const std::vector<double>& ticks) {
    int decimals = 0;
    for (const double tick : ticks) {
        while (decimals < 6 &&
               std::abs(std::round(tick * std::pow(10.0, decimals)) / std::pow(10.0, decimals) -
                        tick) > 1e-9 * std::max(1.0, tick)) {
            ++decimals;
        }
    }
    std::vector<std::string> labels;
    for (const double tick : ticks) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*f", decimals, tick);
        labels.push_back(text);
    }
    return labels;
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

// Where everything of one row's chart lies: the range of its log scale, the ticks on it, the
// room for the axis and the legend, the pitch of the comparisons along it.
struct TrendLayout {
    std::vector<std::size_t> series;  // each entry's
    std::vector<std::string> pairs;   // the series' names
    double low = 1;
    double high = 1;
    std::vector<double> ticks;
    std::vector<std::string> tick_texts;
    double left = 0;
    std::vector<std::vector<std::string>> names;  // each series' name in lines, where several
    double height = 0;
    double pitch = 0;
    std::string font;

    double y(double ratio) const {
        return top +
               plot_height * (std::log(high) - std::log(ratio)) / (std::log(high) - std::log(low));
    }
    double x(std::size_t i) const { return left + pitch * (static_cast<double>(i) + 0.5); }
};

TrendLayout trend_layout(const HistoryRow& row) {
    TrendLayout layout;
    layout.pairs = series_of(row, layout.series);
    std::tie(layout.low, layout.high) = ratio_range(row);
    layout.ticks =
        ratio_ticks(layout.low, layout.high, [&layout](double ratio) { return layout.y(ratio); });
    layout.tick_texts = tick_labels(layout.ticks);
    // Room for the widest ratio on the axis and a gap to the plot.
    std::size_t widest_tick = 1;
    for (const std::string& text : layout.tick_texts) {
        widest_tick = std::max(widest_tick, text.size());
    }
    layout.left = static_cast<double>(widest_tick) * digit_width * font_size + 12;
    // Each series' name beside its colour, in as many lines as it takes, where there are several.
    std::size_t legend_lines = 0;
    const auto name_width =
        static_cast<std::size_t>((width - layout.left - 16 - right) / (digit_width * font_size));
    for (std::size_t pair = 0; pair < layout.pairs.size() && layout.pairs.size() > 1; ++pair) {
        layout.names.push_back(lines_of(layout.pairs[pair], name_width));
        legend_lines += layout.names.back().size();
    }
    layout.height = top + plot_height + axis_room + legend_line * static_cast<double>(legend_lines);
    layout.pitch = (width - layout.left - right) /
                   static_cast<double>(std::max<std::size_t>(1, row.entries.size()));
    layout.font =
        "font-family=\"ui-monospace, monospace\" font-size=\"" + svg_length(font_size) + "\"";
    return layout;
}

// The ticks' lines, faint, and the line at 1 dashed, on a log scale; the ratios beside them from
// the highest down.
std::string tick_lines(const TrendLayout& layout) {
    std::string svg;
    for (std::size_t i = layout.ticks.size(); i-- > 0;) {
        const double tick = layout.ticks[i];
        const std::string at = svg_length(layout.y(tick));
        svg += "<line x1=\"" + svg_length(layout.left) + "\" x2=\"" + svg_length(width - right) +
               "\" y1=\"" + at + "\" y2=\"" + at + "\" stroke=\"" +
               (tick == 1.0 ? std::string(grid_colour) + "\" stroke-dasharray=\"4 3"
                            : std::string(tick_colour)) +
               "\"/>\n<text x=\"" + svg_length(layout.left - 6) + "\" y=\"" +
               svg_length(layout.y(tick) + baseline_drop) + "\" text-anchor=\"end\" " +
               layout.font + " fill=\"" + ink + "\" class=\"ratio-tick\">" + layout.tick_texts[i] +
               "</text>\n";
    }
    return svg;
}

// Each series' estimates joined in time order.
std::string series_lines(const HistoryRow& row, const TrendLayout& layout) {
    std::string svg;
    for (std::size_t pair = 0; pair < layout.pairs.size(); ++pair) {
        std::string points;
        for (std::size_t i = 0; i < row.entries.size(); ++i) {
            if (layout.series[i] == pair && row.entries[i].estimate &&
                *row.entries[i].estimate > 0) {
                points += (points.empty() ? "" : " ") + svg_length(layout.x(i)) + "," +
                          svg_length(layout.y(*row.entries[i].estimate));
            }
        }
        svg += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" +
               series_colours[pair % 4] + "\" stroke-width=\"1\" stroke-opacity=\"0.6\"/>\n";
    }
    return svg;
}

// One comparison's point: its interval and its estimate, marked where it moved, with its title.
std::string entry_point(const HistoryEntry& entry, double x, const TrendLayout& layout,
                        const char* colour) {
    std::string svg = "<g><title>" + xml_text(point_title(entry)) + "</title>";
    if (entry.paired_ratio && entry.paired_ratio->low > 0) {
        svg += "<line x1=\"" + svg_length(x) + "\" x2=\"" + svg_length(x) + "\" y1=\"" +
               svg_length(layout.y(entry.paired_ratio->low)) + "\" y2=\"" +
               svg_length(layout.y(entry.paired_ratio->high)) + "\" stroke=\"" + colour +
               "\" stroke-width=\"2\"/>";
    }
    if (entry.estimate && *entry.estimate > 0) {
        const bool moved = entry.moved != Movement::none;
        svg += "<circle cx=\"" + svg_length(x) + "\" cy=\"" +
               svg_length(layout.y(*entry.estimate)) + "\" r=\"" + (moved ? "5" : "3") +
               "\" fill=\"" + (moved ? moved_colour : colour) + "\" stroke=\"" + ink +
               "\" stroke-width=\"" + (moved ? "1.5" : "0.5") + "\"/>";
    }
    return svg + "</g>\n";
}

// Every comparison's point, and every so many comparisons' numbers under the plot, as many as fit
// side by side whatever their count: the widest number and a gap to each.
std::string entry_points(const HistoryRow& row, const TrendLayout& layout) {
    std::size_t widest = 1;
    for (const HistoryEntry& entry : row.entries) {
        widest = std::max(widest, std::to_string(entry.comparison).size());
    }
    const double label_width = static_cast<double>(widest) * digit_width * font_size + label_gap;
    const auto label_every =
        static_cast<std::size_t>(std::max(1.0, std::ceil(label_width / layout.pitch)));
    std::string svg;
    for (std::size_t i = 0; i < row.entries.size(); ++i) {
        const HistoryEntry& entry = row.entries[i];
        svg += entry_point(entry, layout.x(i), layout, series_colours[layout.series[i] % 4]);
        if (i % label_every == 0) {
            svg += "<text x=\"" + svg_length(layout.x(i)) + "\" y=\"" +
                   svg_length(top + plot_height + 16) + "\" text-anchor=\"middle\" " + layout.font +
                   " fill=\"" + ink + "\" class=\"comparison-tick\">" +
                   std::to_string(entry.comparison) + "</text>\n";
        }
    }
    return svg;
}

// Each series' colour and name under the plot, where there are several.
std::string series_legend(const TrendLayout& layout) {
    std::string svg;
    double line = top + plot_height + axis_room + 10;
    for (std::size_t pair = 0; pair < layout.names.size(); ++pair) {
        svg += "<rect x=\"" + svg_length(layout.left) + "\" y=\"" + svg_length(line - 8) +
               "\" width=\"10\" height=\"10\" fill=\"" + series_colours[pair % 4] + "\"/>";
        for (const std::string& text : layout.names[pair]) {
            svg += "<text x=\"" + svg_length(layout.left + 16) + "\" y=\"" + svg_length(line + 1) +
                   "\" " + layout.font + " fill=\"" + ink + "\">" + xml_text(text) + "</text>";
            line += legend_line;
        }
        svg += "\n";
    }
    return svg;
}

}  // namespace

std::string trend_svg(const HistoryRow& row) {
    const TrendLayout layout = trend_layout(row);
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_length(width) + "\" height=\"" +
        svg_length(layout.height) + "\" viewBox=\"0 0 " + svg_length(width) + " " +
        svg_length(layout.height) + "\" role=\"img\">\n<title>" +
        xml_text(row.label + ": each stored comparison's ratio and interval") + "</title>\n";
    return svg + tick_lines(layout) + series_lines(row, layout) + entry_points(row, layout) +
           series_legend(layout) + "</svg>\n";
}
