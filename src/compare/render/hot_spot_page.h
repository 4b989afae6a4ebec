// The page's hot spots: for every row with a clear verdict, the baseline's and the candidate's
// hottest loop and hottest instructions of the row's kernel side by side, with their shares of
// the row's time, and what those shares rest on.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// The section, or empty when no runs were sampled or no row has a clear verdict.
std::string hot_spots_html(const Comparison& comparison);

// A share of `total` as a percentage with one decimal ("44.5%"), "<0.1%" below it; "-" when
// total is 0.
std::string share_percent(std::uint64_t part, std::uint64_t total);
