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
    // The median of the runs of each of its layouts; none for a layout that did not run. In the
    // kernel runner, where the layouts are its copies, the mean of each copy's lowest third of
    // blocks.
    std::vector<std::optional<double>> layout_medians;
    // The slowest layout's median over the fastest's; only when two or more layouts ran and the
    // fastest's median is above zero.
    std::optional<double> spread;
    std::size_t fastest = 0;  // layouts, when there is a spread
    std::size_t slowest = 0;
    // Whether the layouts' runs differ more than runs do among themselves: the p-value of a
    // Kruskal-Wallis test of the runs grouped by layout, by permutation. 1 without a spread.
    double p_value = 1;
};

// Random regroupings the permutation test draws: its p-value is then within about 0.005 of the
// exact one near 0.05, and 11 rows of two builds take a few milliseconds.
constexpr std::size_t placement_permutations = 2000;
// The level below which a build's layouts count as different: a spread that random grouping of
// the same runs would often give is run-to-run noise, not placement.
constexpr double placement_level = 0.05;

// The p-value of the Kruskal-Wallis statistic of `values` grouped by `groups` (a group index per
// value) against regroupings of the same values with the same group sizes, drawn from a fixed
// seed: the share of them, the observed one counted, whose statistic is at least as large. Ranks,
// so that one disturbed run counts as one rank; by permutation, so that small groups and ties
// need no approximation. With 3 runs of each of 5 layouts it finds two layouts set 20% apart
// from three at once, one layout alone only with more runs.
double layouts_differ(const std::vector<double>& values, const std::vector<std::size_t>& groups);

std::array<PlacementFigure, label_count> placement_figures(const Program& program);

// What placement says about a row's verdict.
enum class PlacementEffect {
    unknown,  // no build ran more than one layout, or the row has no verdict
    larger,   // a build whose layouts clearly differ (placement_level) has a spread that
              // exceeds the difference between the builds' medians
    holds,    // the difference holds in every placement: every layout of the faster build
              // is faster than every layout of the other
    smaller,  // neither: the spread is smaller, yet some layouts overlap
};

struct RowPlacement {
    PlacementEffect effect = PlacementEffect::unknown;
    std::size_t widest = 0;  // the program (0: baseline, 1: candidate) with the larger spread
    double spread = 1;       // its spread; 1 when no build's layouts clearly differ
    double p_value = 1;      // that its layouts differ: below placement_level where one's do
    double difference = 1;   // the larger median over the smaller
};

// For a row whose medians' ratio (candidate over baseline) is `ratio` and whose verdict says the
// candidate is `faster` or not (`slower`); `decided` false for no clear difference.
RowPlacement row_placement(const PlacementFigure& baseline, const PlacementFigure& candidate,
                           double ratio, bool decided, bool faster);
