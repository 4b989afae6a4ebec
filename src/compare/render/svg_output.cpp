#include "svg_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "header.h"
#include "markup.h"
#include "tables.h"
#include "text_layout.h"
#include "verdict_words.h"

namespace {

// Every text is monospace, so that its width is known without a font: a character of a common
// monospace face is 0.6 em wide, a little more is allowed for faces that run wider.
constexpr double font_size = 12;
constexpr double character_width = 7.4;
constexpr double padding = 16;
constexpr double chart_width = 860;
// One bar per candidate in a label's group; groups a little apart.
constexpr double bar_pitch = 20;
constexpr double bar_height = 14;
constexpr double group_gap = 6;
constexpr double least_tick_gap = 40;
// The widest bar stays this much inside the axis.
constexpr double bar_margin = 1.1;
constexpr double smallest_limit = 1.25;

// A palette that stays apart for deuteranopia and protanopia (blue against orange) and in grey
// (dark against light); the verdict is also written beside every bar, and "no clear difference"
// is hatched, so nothing rests on colour alone.
constexpr const char* faster_colour = "#0072B2";
constexpr const char* slower_colour = "#E69F00";
constexpr const char* unclear_colour = "#555555";
constexpr const char* ink = "#222222";
constexpr const char* band_colour = "#F0F0F0";
constexpr const char* grid_colour = "#C8C8C8";
constexpr const char* hatch_id = "ccbench-hatch";

// Characters, not bytes: UTF-8 continuation bytes take no column.
double drawn_width(const std::string& text) {
    std::size_t characters = 0;
    for (const char c : text) {
        characters += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
    }
    return static_cast<double>(characters) * character_width;
}

// 1.25, 2, 10 above 1; 0.8, 0.67, 0.5 below it: two digits say where a reciprocal lies.
std::string tick_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value >= 1 ? "%g" : "%.2g", value);
    return text;
}

// 1.25, 1.5, 2, 3, 4, 5, then 10, 20, 50 in every decade up to where no ratio of two 32-bit
// figures can reach.
std::vector<double> round_values() {
    std::vector<double> values = {1.25, 1.5, 2, 3, 4, 5};
    for (double decade = 10; decade <= 1e10; decade *= 10) {
        values.insert(values.end(), {decade, 2 * decade, 5 * decade});
    }
    return values;
}

// How far a ratio lies from 1, either way: 2 for 0.5 as for 2.
double extent(double ratio) {
    if (!(ratio > 0) || !std::isfinite(ratio)) {
        return HUGE_VAL;
    }
    return std::max(ratio, 1 / ratio);
}

const char* colour(Verdict verdict) {
    switch (verdict) {
        case Verdict::faster: return faster_colour;
        case Verdict::slower: return slower_colour;
        case Verdict::no_clear_difference: break;
    }
    return unclear_colour;
}

// The fill and outline of a bar: the verdict's colour, hatched where there is none; a ratio of
// medians (builds measured apart) is drawn as an outline only (dashed), so that it never passes
// for a paired estimate.
std::string bar_style(Verdict verdict, bool estimate) {
    const bool unclear = verdict == Verdict::no_clear_difference;
    const std::string fill = unclear    ? std::string("url(#") + hatch_id + ")"
                             : estimate ? colour(verdict)
                                        : "#FFFFFF";
    std::string style = "fill=\"" + fill + "\" stroke=\"" + colour(verdict) + "\"";
    style += estimate ? " stroke-width=\"1\"" : " stroke-width=\"2\" stroke-dasharray=\"5 3\"";
    return style;
}

class Svg {
public:
    void add(const std::string& element) { body_ += element + "\n"; }

    void text(double x, double y, const std::string& content, const std::string& attributes = "") {
        add("<text x=\"" + svg_length(x) + "\" y=\"" + svg_length(y) + "\"" +
            (attributes.empty() ? "" : " " + attributes) + ">" + xml_text(content) + "</text>");
    }

    void line(double x1, double y1, double x2, double y2, const std::string& attributes) {
        add("<line x1=\"" + svg_length(x1) + "\" y1=\"" + svg_length(y1) + "\" x2=\"" +
            svg_length(x2) + "\" y2=\"" + svg_length(y2) + "\" " + attributes + "/>");
    }

    void rect(double x, double y, double width, double height, const std::string& attributes) {
        add("<rect x=\"" + svg_length(x) + "\" y=\"" + svg_length(y) + "\" width=\"" +
            svg_length(width) + "\" height=\"" + svg_length(height) + "\" " + attributes + "/>");
    }

    const std::string& body() const { return body_; }

private:
    std::string body_;
};

// Where a ratio lies on the axis: 1 at `centre`, `limit` and 1 / `limit` at the ends.
struct Scale {
    double centre = 0;
    double half_width = 0;
    double limit = 2;

    bool inside(double ratio) const {
        return ratio > 0 && std::isfinite(ratio) && std::fabs(std::log(ratio)) <= std::log(limit);
    }
    // Held at the ends: 0 at the left, infinity at the right.
    double x(double ratio) const {
        const double position = ratio > 0 ? std::log(ratio) / std::log(limit) : -1;
        return centre + half_width * std::clamp(position, -1.0, 1.0);
    }
};

// A whisker across the bar's middle: capped where it ends inside the axis, an arrow where it
// runs on beyond it. Drawn over a wider white line so that it shows on a dark bar too.
void whisker(Svg& svg, const Scale& scale, const ChartBar& bar, double middle) {
    const double from = scale.x(bar.low);
    const double to = scale.x(bar.high);
    svg.line(from, middle, to, middle, "stroke=\"#FFFFFF\" stroke-width=\"4\"");
    svg.line(from, middle, to, middle, std::string("stroke=\"") + ink + "\" stroke-width=\"1.5\"");
    const auto end = [&](double x, bool inside, double outward) {
        if (inside) {
            svg.line(x, middle - 5, x, middle + 5,
                     std::string("stroke=\"") + ink + "\" stroke-width=\"1.5\"");
        } else {
            svg.add("<path d=\"M" + svg_length(x + 6 * outward) + " " + svg_length(middle) + " L" +
                    svg_length(x) + " " + svg_length(middle - 4) + " L" + svg_length(x) + " " +
                    svg_length(middle + 4) + " Z\" fill=\"" + ink + "\"/>");
        }
    };
    end(from, scale.inside(bar.low), -1);
    end(to, scale.inside(bar.high), 1);
}

std::string bar_title(const Comparison& comparison, const std::vector<std::string>& names,
                      const ChartBar& bar) {
    std::string title = std::string(report_labels[bar.label]) + ", " + names[bar.candidate] +
                        " / " + names[0] + ": ";
    if (!bar.drawn) {
        return title + "no ratio (the baseline's median is 0)";
    }
    const RowComparison& row =
        comparison.executables[bar.candidate].against_baseline->rows[bar.label];
    title += (bar.estimate ? "ratio " : "ratio of the medians ") + format_ratio(bar.ratio) +
             ", whiskers " + format_ratio(bar.low) + " to " + format_ratio(bar.high) + ", " +
             verdict_text(bar.verdict) + " (p (Bonferroni) " + format_p(row.adjusted_p_value) + ")";
    if (!bar.estimate) {
        title += "; the builds were measured apart, so no paired estimate";
    }
    if (bar.count_ratio) {
        title += "; count ratio " + format_ratio(*bar.count_ratio) + " (instructions per call)";
    }
    return title;
}

// The count ratio's mark: a diamond on the bar's line, white inside so that it shows on a dark bar.
void count_mark(Svg& svg, double x, double middle, const char* extra) {
    svg.add("<path d=\"M" + svg_length(x) + " " + svg_length(middle - 6) + " L" +
            svg_length(x + 5) + " " + svg_length(middle) + " L" + svg_length(x) + " " +
            svg_length(middle + 6) + " L" + svg_length(x - 5) + " " + svg_length(middle) +
            " Z\" fill=\"#FFFFFF\" stroke=\"" + ink + "\" stroke-width=\"1.5\"" + extra + "/>");
}

// Where everything goes: the label column, the plot with its scale, the two columns of text.
struct Layout {
    bool several = false;  // more than one candidate: each bar names its candidate
    double plot_left = 0;
    double plot_right = 0;
    double plot_top = 80;
    double group_height = 0;  // one label's bars
    double plot_bottom = 0;
    double ratio_x = 0;
    double verdict_x = 0;
    Scale scale;
    ChartAxis axis;
};

Layout lay_out_chart(const Comparison& comparison, const std::vector<std::string>& names,
                     const std::vector<ChartBar>& bars) {
    Layout layout;
    const std::size_t candidates = comparison.executables.size() - 1;
    layout.several = candidates > 1;
    double label_width = 0;
    for (const char* label : report_labels) {
        label_width = std::max(label_width, drawn_width(label));
    }
    if (layout.several) {
        double name_width = 0;
        for (std::size_t candidate = 1; candidate < names.size(); ++candidate) {
            name_width = std::max(name_width, drawn_width(names[candidate]));
        }
        label_width += character_width + name_width;
    }
    const double ratio_width = drawn_width("0.000 raw ");
    const double verdict_width = drawn_width(verdict_text(Verdict::no_clear_difference));
    layout.plot_left = padding + label_width + 12;
    layout.plot_right = chart_width - padding - ratio_width - verdict_width - 12;
    layout.ratio_x = layout.plot_right + 12;
    layout.verdict_x = layout.ratio_x + ratio_width;
    layout.group_height = static_cast<double>(candidates) * bar_pitch + group_gap;
    layout.plot_bottom = layout.plot_top + static_cast<double>(label_count) * layout.group_height;
    layout.scale.centre = (layout.plot_left + layout.plot_right) / 2;
    layout.scale.half_width = (layout.plot_right - layout.plot_left) / 2 - 4;
    layout.axis = chart_axis(bars, layout.scale.half_width, least_tick_gap);
    layout.scale.limit = layout.axis.limit;
    return layout;
}

// Bands behind every other label, so that a row is easy to follow across; the ticks' lines.
void draw_grid(Svg& svg, const Layout& layout) {
    for (std::size_t label = 0; label < label_count; label += 2) {
        svg.rect(padding / 2, layout.plot_top + static_cast<double>(label) * layout.group_height,
                 chart_width - padding, layout.group_height,
                 std::string("fill=\"") + band_colour + "\"");
    }
    for (const double tick : layout.axis.ticks) {
        for (const double at : {tick, 1 / tick}) {
            svg.line(layout.scale.x(at), layout.plot_top, layout.scale.x(at), layout.plot_bottom,
                     std::string("stroke=\"") + grid_colour + "\" stroke-width=\"1\"");
        }
    }
}

// One bar in a group of its own: the label (on a label's first bar), the candidate's name (with
// several), the bar and its whisker, the ratio and the verdict; its class names what it shows.
void draw_bar(Svg& svg, const Layout& layout, const Comparison& comparison,
              const std::vector<std::string>& names, const ChartBar& bar, std::size_t within) {
    const double top = layout.plot_top + static_cast<double>(bar.label) * layout.group_height +
                       group_gap / 2 + static_cast<double>(within) * bar_pitch +
                       (bar_pitch - bar_height) / 2;
    const double middle = top + bar_height / 2;
    const double text_y = middle + font_size / 3;
    const char* mark = bar.verdict == Verdict::faster   ? "faster"
                       : bar.verdict == Verdict::slower ? "slower"
                                                        : "unclear";
    const char* kind = !bar.drawn ? "none" : bar.estimate ? "estimate" : "medians";
    svg.add(std::string("<g class=\"bar ") + mark + " " + kind + "\">");
    svg.add("<title>" + xml_text(bar_title(comparison, names, bar)) + "</title>");
    if (within == 0) {
        svg.text(padding, text_y, report_labels[bar.label], "class=\"label\"");
    }
    if (layout.several) {
        svg.text(layout.plot_left - 12, text_y, names[bar.candidate],
                 "class=\"candidate\" text-anchor=\"end\"");
    }
    if (bar.drawn) {
        const Scale& scale = layout.scale;
        const double from = std::min(scale.x(bar.ratio), scale.centre);
        const double to = std::max(scale.x(bar.ratio), scale.centre);
        // A ratio of 1 still shows, as a sliver on the line.
        svg.rect(from, top, std::max(to - from, 1.0), bar_height,
                 bar_style(bar.verdict, bar.estimate));
        whisker(svg, scale, bar, middle);
    }
    if (bar.count_ratio && *bar.count_ratio > 0) {
        count_mark(svg, layout.scale.x(*bar.count_ratio), middle, " class=\"count\"");
    }
    svg.text(layout.ratio_x, text_y,
             bar.drawn ? format_ratio(bar.ratio) + (bar.estimate ? "" : " medians") : "none",
             "class=\"ratio\"");
    svg.text(layout.verdict_x, text_y, verdict_text(bar.verdict),
             std::string("class=\"verdict\"") +
                 (bar.verdict == Verdict::no_clear_difference ? "" : " font-weight=\"bold\""));
    svg.add("</g>");
}

// The line at 1 over the bars, the axis and its ticks below them; returns the y under them.
double draw_axis(Svg& svg, const Layout& layout) {
    const Scale& scale = layout.scale;
    const std::string stroke = std::string("stroke=\"") + ink + "\"";
    svg.line(scale.centre, layout.plot_top - 4, scale.centre, layout.plot_bottom + 4,
             stroke + " stroke-width=\"1.5\" class=\"unity\"");
    svg.line(scale.x(0), layout.plot_bottom, scale.x(HUGE_VAL), layout.plot_bottom,
             stroke + " stroke-width=\"1\" class=\"axis\"");
    const double ticks_y = layout.plot_bottom + 16;
    svg.text(scale.centre, ticks_y, "1", "text-anchor=\"middle\" class=\"tick\"");
    for (const double tick : layout.axis.ticks) {
        for (const double at : {tick, 1 / tick}) {
            svg.text(scale.x(at), ticks_y, tick_text(at), "text-anchor=\"middle\" class=\"tick\"");
        }
    }
    svg.text(scale.centre, ticks_y + 16,
             "candidate's figure / baseline's figure (logarithmic scale)",
             "text-anchor=\"middle\"");
    return ticks_y + 16;
}

// What the bars are: the verdict's estimate, paired or not, or the ratio of medians.
std::string bars_text(const Comparison& comparison) {
    const bool runner = comparison.session.instrument == Instrument::kernel_runner;
    const bool paired =
        comparison.executables.size() > 1 && comparison.executables[1].against_baseline->paired;
    return runner && paired
               ? "bars: each row's ratio, the verdict's estimate: the mean over the pairs "
                 "of placements in the kernel runner of the log ratio of the builds' "
                 "medians, each less the span's own " +
                     format_ticks(comparison.baseline().reading_cost.value) +
                     " ticks, taken back to a ratio"
           : paired ? "bars: each row's ratio, the verdict's estimate: the ratio of "
                      "the builds' low-third means over the rounds"
                    : "bars: each row's ratio, the candidate's median over the "
                      "baseline's";
}

// What the whiskers are, with the least confidence of each kind drawn: an estimate's interval, or
// the two medians' intervals of a ratio of medians.
std::string whiskers_text(const std::vector<ChartBar>& bars) {
    std::optional<double> least_estimate;
    std::optional<double> least_medians;
    for (const ChartBar& bar : bars) {
        if (bar.drawn) {
            std::optional<double>& least = bar.estimate ? least_estimate : least_medians;
            least = std::min(least.value_or(1.0), bar.confidence);
        }
    }
    std::string whiskers = "whiskers: ";
    if (least_estimate) {
        whiskers += "the estimate's interval, as the tables give it (at least " +
                    format_percent(*least_estimate) + ")";
    }
    if (least_medians) {
        whiskers += std::string(least_estimate ? "; outlined bars: " : "") +
                    "from the candidate's low end over the baseline's high end to its high end "
                    "over the baseline's low end, of the two medians' intervals (both hold with at "
                    "least " +
                    format_percent(*least_medians) + ")";
    }
    return whiskers + (least_estimate || least_medians ? "; " : "") +
           "an arrow: the whisker goes on beyond the axis";
}

// What each kind of bar means, then who was compared, built how; returns the y under it.
double draw_legend(Svg& svg, const Comparison& comparison, const std::vector<ChartBar>& bars,
                   double y) {
    const double key_x = padding + 40;
    // Each item one or more lines from `x`, wrapped to the chart's width.
    const auto item = [&](double x, const std::string& text) {
        const std::size_t width =
            static_cast<std::size_t>((chart_width - padding - x) / character_width);
        const std::string lines = wrap(text, width, "", "");
        for (std::size_t start = 0; start < lines.size();) {
            const std::size_t end = lines.find('\n', start);
            svg.text(x, y, lines.substr(start, end - start));
            start = end + 1;
            y += 16;
        }
        y += 2;
    };
    const auto swatch = [&](const std::string& style) {
        svg.rect(padding, y - bar_height + 3, 28, bar_height - 2, style);
    };

    svg.add("<g class=\"legend\">");
    const bool runner = comparison.session.instrument == Instrument::kernel_runner;
    item(padding, bars_text(comparison));
    swatch(bar_style(Verdict::faster, true));
    item(key_x, "faster: the candidate takes clearly fewer ticks (p (Bonferroni) below " +
                    format_p(family_error) + ")");
    swatch(bar_style(Verdict::slower, true));
    item(key_x, "slower: the candidate takes clearly more ticks");
    swatch(bar_style(Verdict::no_clear_difference, true));
    item(key_x, std::string("no clear difference: the ") + (runner ? "placements" : "runs") +
                    " do not tell the builds apart");
    swatch(std::string("fill=\"#FFFFFF\" stroke=\"") + ink +
           "\" stroke-width=\"2\" stroke-dasharray=\"5 3\"");
    item(key_x,
         "outlined, \"medians\": the ratio of the medians, where the builds were measured apart "
         "and no paired estimate is given");
    const double middle = y - 4;
    const std::string stroke = std::string("stroke=\"") + ink + "\" stroke-width=\"1.5\"";
    svg.line(padding + 2, middle, padding + 26, middle, stroke);
    svg.line(padding + 2, middle - 5, padding + 2, middle + 5, stroke);
    svg.line(padding + 26, middle - 5, padding + 26, middle + 5, stroke);
    item(key_x, whiskers_text(bars));
    const bool counted = std::any_of(bars.begin(), bars.end(), [](const ChartBar& bar) {
        return bar.count_ratio.has_value();
    });
    if (counted) {
        count_mark(svg, padding + 14, y - 4, "");
        item(key_x,
             "diamonds: the count ratio, the candidate's instructions per call over the "
             "baseline's, counted exactly by callgrind; a bar ending right of its diamond means "
             "more ticks per instruction than the baseline's, left of it fewer");
    }
    y += 8;
    // The header's entries: each executable by name, role and path, what built it under it.
    for (const HeaderEntry& entry : header_entries(comparison.executables)) {
        item(entry.name.empty() ? key_x : padding,
             entry.name.empty() ? entry.key + " " + entry.value
                                : entry.name + ": " + entry.key + " " + entry.value);
    }
    svg.add("</g>");
    // The last line's baseline lies 18 above `y`; its descenders 4 below that.
    return y - 14;
}

}  // namespace

std::vector<ChartBar> chart_bars(const Comparison& comparison) {
    std::vector<ChartBar> bars;
    const auto& base = comparison.baseline().figures;
    for (std::size_t label = 0; label < label_count; ++label) {
        for (std::size_t index = 1; index < comparison.executables.size(); ++index) {
            const Executable& candidate = comparison.executables[index];
            const RowComparison& row = candidate.against_baseline->rows[label];
            const FigureSummary& baseline = base[label];
            const FigureSummary& figure = candidate.figures[label];
            ChartBar bar;
            bar.label = label;
            bar.candidate = index;
            bar.verdict = row.verdict;
            bar.count_ratio = row.count_ratio;
            bar.estimate = row.paired_ratio.has_value();
            bar.drawn = bar.estimate || row.ratio.has_value();
            if (bar.estimate) {
                bar.ratio = row.paired_ratio->value;
                bar.low = row.paired_ratio->low;
                bar.high = row.paired_ratio->high;
                bar.confidence = row.paired_ratio->confidence;
            } else if (bar.drawn) {
                // A ratio means a baseline median above 0, so the interval's high end is too;
                // its low end may be 0, and the whisker then has no end.
                const Estimate& mine = figure.gross;
                const Estimate& theirs = baseline.gross;
                bar.ratio = *row.ratio;
                bar.low = mine.low / theirs.high;
                bar.high = theirs.low > 0 ? mine.high / theirs.low : HUGE_VAL;
                bar.confidence = std::max(0.0, mine.confidence + theirs.confidence - 1);
            }
            bars.push_back(bar);
        }
    }
    return bars;
}

ChartAxis chart_axis(const std::vector<ChartBar>& bars, double half_width, double least_tick_gap) {
    double widest = smallest_limit;
    for (const ChartBar& bar : bars) {
        if (bar.drawn) {
            widest = std::max(widest, extent(bar.ratio) * bar_margin);
        }
        if (bar.count_ratio && *bar.count_ratio > 0) {
            widest = std::max(widest, extent(*bar.count_ratio) * bar_margin);
        }
    }
    const std::vector<double> values = round_values();
    ChartAxis axis;
    axis.limit = values.back();
    for (const double value : values) {
        if (value >= widest) {
            axis.limit = value;
            break;
        }
    }
    // From the end inwards, so that the end of the axis is always labelled.
    const double scale = half_width / std::log(axis.limit);
    double last = HUGE_VAL;
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
        if (*value > axis.limit) {
            continue;
        }
        const double position = std::log(*value) * scale;
        if (last - position >= least_tick_gap && position >= least_tick_gap) {
            axis.ticks.insert(axis.ticks.begin(), *value);
            last = position;
        }
    }
    return axis;
}

std::string render_svg(const Comparison& comparison) {
    std::vector<std::string> names;
    for (const Executable& executable : comparison.executables) {
        names.push_back(executable.name);
    }
    const std::vector<ChartBar> bars = chart_bars(comparison);
    const Layout layout = lay_out_chart(comparison, names, bars);

    Svg svg;
    svg.add(std::string("<defs><pattern id=\"") + hatch_id +
            "\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
            "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#FFFFFF\"/>"
            "<line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"6\" stroke=\"" +
            unclear_colour + "\" stroke-width=\"2.5\"/></pattern></defs>");
    // White behind everything: a viewer with a dark background would hide the dark text.
    svg.add("<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>");

    std::string candidates;
    for (std::size_t candidate = 1; candidate < names.size(); ++candidate) {
        candidates += (candidates.empty() ? "" : ", ") + names[candidate];
    }
    // The bars are each row's one ratio, the tables' too: the title and the heading say so.
    const std::string title = "ccbench: " + candidates + " over " + names[0] + ", ticks per call";
    svg.text(padding, 24, title, "font-size=\"15\" font-weight=\"bold\"");
    svg.text(padding, 44,
             comparison.session.created + ", " + runs_description(comparison) + ", " +
                 comparison.session.environment.processor);
    const double headings_y = layout.plot_top - 10;
    svg.text(layout.scale.centre - 8, headings_y, "\u2190 fewer ticks: faster",
             "text-anchor=\"end\"");
    svg.text(layout.scale.centre + 8, headings_y, "slower: more ticks \u2192");
    svg.text(layout.ratio_x, headings_y, "ratio", "class=\"heading\"");
    svg.text(layout.verdict_x, headings_y, "verdict", "class=\"heading\"");

    draw_grid(svg, layout);
    for (std::size_t index = 0; index < bars.size(); ++index) {
        draw_bar(svg, layout, comparison, names, bars[index], index % (names.size() - 1));
    }
    const double legend_y = draw_axis(svg, layout) + 30;
    const double height = draw_legend(svg, comparison, bars, legend_y) + padding;

    std::size_t faster = 0;
    std::size_t slower = 0;
    std::size_t medians = 0;
    for (const ChartBar& bar : bars) {
        faster += bar.drawn && bar.verdict == Verdict::faster ? 1 : 0;
        slower += bar.drawn && bar.verdict == Verdict::slower ? 1 : 0;
        medians += bar.drawn && !bar.estimate ? 1 : 0;
    }
    const std::string description =
        std::to_string(bars.size()) + " bars: " + std::to_string(faster) + " faster, " +
        std::to_string(slower) + " slower, " + std::to_string(bars.size() - faster - slower) +
        " no clear difference; " + std::to_string(medians) + " of them ratios of the medians";
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + svg_length(chart_width) +
           "\" height=\"" + svg_length(height) + "\" viewBox=\"0 0 " + svg_length(chart_width) +
           " " + svg_length(height) +
           "\" role=\"img\" aria-labelledby=\"ccbench-chart-title ccbench-chart-description\" "
           "font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"" +
           svg_length(font_size) + "\" fill=\"" + ink + "\">\n<title id=\"ccbench-chart-title\">" +
           xml_text(title) + "</title>\n<desc id=\"ccbench-chart-description\">" +
           xml_text(description) + "</desc>\n" + svg.body() + "</svg>\n";
}
