// How much where the code lies moves the figures: each build's figure per layout, its spread over
// its layouts, and whether a row's difference between two builds is larger than that spread.
// Plain data from the runs; no text.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "comparison_input.h"

// One build's figure for one label, per layout.
struct PlacementFigure {
    // The median of the runs of each of its layouts; none for a layout that did not run.
    std::vector<std::optional<double>> layout_medians;
    // The slowest layout's median over the fastest's; only when two or more layouts ran and the
    // fastest's median is above zero.
    std::optional<double> spread;
    std::size_t fastest = 0;  // layouts, when there is a spread
    std::size_t slowest = 0;
};

std::array<PlacementFigure, label_count> placement_figures(const Program& program);

// What placement says about a row's verdict.
enum class PlacementEffect {
    unknown,         // no build ran more than one layout, or the row has no verdict
    larger,          // a build's spread exceeds the difference between the builds' medians
    holds,           // the difference holds in every placement: every layout of the faster build
                     // is faster than every layout of the other
    smaller,         // neither: the spread is smaller, yet some layouts overlap
};

struct RowPlacement {
    PlacementEffect effect = PlacementEffect::unknown;
    std::size_t widest = 0;  // the program (0: baseline, 1: candidate) with the larger spread
    double spread = 1;       // its spread
    double difference = 1;   // the larger median over the smaller
};

// For a row whose medians' ratio (candidate over baseline) is `ratio` and whose verdict says the
// candidate is `faster` or not (`slower`); `decided` false for no clear difference.
RowPlacement row_placement(const PlacementFigure& baseline, const PlacementFigure& candidate,
                           double ratio, bool decided, bool faster);
