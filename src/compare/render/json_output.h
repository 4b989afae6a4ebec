// A comparison as JSON: every run's figures, the summaries, ratios and tests, the reading cost and
// the header. The schema ("ccbench-compare/2") is described in docs/compare-json.md.
#pragma once

#include <string>

#include "comparison.h"
#include "saved_comparison.h"

std::string render_json(const Comparison& comparison);
