// The verdict of a row from the rounds that pair the builds, and the practical floor every
// verdict is held to.
#pragma once

#include <cstddef>
#include <vector>

#include "comparison.h"

// Each build's log figures of one label, round by round: the rounds that pair them.
struct RoundLogs {
    std::vector<double> baseline;
    std::vector<double> candidate;
};

// The rounds' log figures of one label (round r of each build is the pair); empty when a figure
// of either is not positive (a ratio the rounds cannot give).
RoundLogs round_logs(const Program& baseline, const Program& candidate, std::size_t label);

// Per round, the mean over the labels of each build's log figures: the figure of the geometric
// mean; empty when a figure is not positive.
RoundLogs round_mean_logs(const Program& baseline, const Program& candidate);

// Each build's log figures of one label, placement by placement, where the kernel runner measured
// them: the median of each copy's blocks, copy p of the one paired with copy p of the other (they
// ran in the same slots). Pairs where either figure is missing or not positive are left out.
RoundLogs placement_logs(const PlacementFigure& baseline, const PlacementFigure& candidate,
                         double cost = 0);

// Per placement, the mean over the labels of each build's log figures, each figure less `cost`
// (the span's, so that the mean is of the kernels' own ticks as the rows' estimates are); empty
// when a label has no pair for some placement, or a figure is not above the cost.
RoundLogs placement_mean_logs(const std::array<FigureSummary, label_count>& baseline,
                              const std::array<FigureSummary, label_count>& candidate,
                              double cost = 0);

// The confidence of every paired interval at a look that spends `share` of the family-wise error:
// simultaneous over the eleven rows (Bonferroni), so that an interval clear of 1 goes with a
// verdict.
double paired_confidence(double share);

// The swap test of the rounds' logs (swap_test.h), its estimate and interval taken back to a
// ratio.
struct PairedRatio {
    SwapTest test;
    Estimate ratio;
};
PairedRatio paired_ratio(const RoundLogs& logs, double confidence, double share = low_share);

// Whether a ratio differs from 1 by more than the floor: above 1 + floor or below 1 / (1 + floor),
// so that the floor means the same for faster and for slower.
bool beyond_floor(double ratio, double floor);

// The verdict of a row: faster or slower when the adjusted p-value is below family_error and the
// estimated ratio lies beyond the floor; no clear difference otherwise.
Verdict floored_verdict(double adjusted_p_value, double ratio, double floor);
