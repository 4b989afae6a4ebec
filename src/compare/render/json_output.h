// A comparison as JSON: every run's figures, the summaries, ratios and tests, the reading cost and
// the header. The schema ("ccbench-compare/3") is described in docs/compare-json.md.
#pragma once

#include <string>

#include "comparison.h"
#include "json_writer.h"
#include "saved_schema.h"

std::string render_json(const Comparison& comparison);

// The JSON's estimate object (value, low, high, confidence), or null: the comparison's and the
// history's alike.
void optional_estimate(JsonWriter& out, const std::optional<Estimate>& value);
