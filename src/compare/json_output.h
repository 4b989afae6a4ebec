// A comparison as JSON: every run's figures, the summaries, ratios and tests, the reading cost and
// the header. The schema ("ccbench-compare/1") is described in docs/compare-json.md.
#pragma once

#include <string>

#include "comparison.h"

constexpr const char* json_schema = "ccbench-compare/1";

std::string render_json(const Comparison& comparison);
