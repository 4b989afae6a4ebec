// The comparison as a chart (SVG): one horizontal bar per label and candidate, from the line at 1
// to the candidate's ratio over the baseline on a logarithmic axis centred at 1, so that twice as
// slow and twice as fast lie equally far out. Left of 1 the candidate takes fewer ticks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comparison.h"

// What one bar shows.
struct ChartBar {
    std::size_t label = 0;
    std::size_t candidate = 0;  // index into Comparison::executables
    // Whether there is a ratio to draw at all: none when the baseline's median is 0.
    bool drawn = false;
    // The verdict's estimate with its interval (the builds paired); otherwise the ratio of the
    // medians, the builds measured apart.
    bool estimate = false;
    double ratio = 1;
    // The whisker: the estimate's interval; for a ratio of medians the lowest and the highest
    // ratio the two medians' intervals allow, the candidate's low end over the baseline's high end
    // and its high end over the baseline's low end, both holding at once with at least
    // `confidence`.
    double low = 1;
    double high = 1;
    double confidence = 0;
    Verdict verdict = Verdict::no_clear_difference;
    // The candidate's instructions per call over the baseline's, where both were counted: marked
    // on the bar's line, on the same axis.
    std::optional<double> count_ratio;
};

// The bars in label order, each label's candidates together in the order given.
std::vector<ChartBar> chart_bars(const Comparison& comparison);

// The ratio axis: from 1 / limit to limit, with labelled ticks at 1 and at each tick value t (and
// its reciprocal 1 / t) listed here, from the innermost out.
struct ChartAxis {
    double limit = 1;
    std::vector<double> ticks;
};

// The smallest axis from a fixed series of round values (1.25, 1.5, 2, 3, 4, 5, 10, 20, 50, ...)
// that holds every bar and every count mark with a margin, never narrower than 0.8 to 1.25; ticks
// at least `least_tick_gap` pixels apart where the axis is `half_width` pixels from 1 to either
// end. Whiskers may reach beyond it; they end in an arrow there.
ChartAxis chart_axis(const std::vector<ChartBar>& bars, double half_width, double least_tick_gap);

// The whole chart as a standalone SVG document, also fit to be placed inside an HTML page.
std::string render_svg(const Comparison& comparison);
