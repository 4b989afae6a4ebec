// The verdict of a row from the rounds that pair the builds, and the practical floor every
// verdict is held to.
#pragma once

#include <cstddef>
#include <vector>

#include "comparison.h"

// The log ratio, candidate over baseline, of each round's two runs of one label; empty when a
// figure of either is not positive (a ratio the rounds cannot give).
std::vector<double> round_log_ratios(const Program& baseline, const Program& candidate,
                                     std::size_t label);

// The confidence of every paired interval at a look of a design of `looks` looks: simultaneous
// over the eleven rows (Bonferroni), so that an interval clear of 1 goes with a verdict.
double paired_confidence(unsigned looks);

// The Hodges-Lehmann estimate of the log ratios with its signed-rank interval at `confidence`,
// taken back to a ratio.
Estimate paired_ratio_estimate(const std::vector<double>& log_ratios, double confidence);

// Whether a ratio differs from 1 by more than the floor: above 1 + floor or below 1 / (1 + floor),
// so that the floor means the same for faster and for slower.
bool beyond_floor(double ratio, double floor);

// The verdict of a row: faster or slower when the adjusted p-value is below family_error and the
// estimated ratio lies beyond the floor; no clear difference otherwise.
Verdict floored_verdict(double adjusted_p_value, double ratio, double floor);
