// Reading back a comparison written earlier with --json: its baseline takes an executable's place.
#pragma once

#include <string>

#include "comparison_input.h"

// The schema a saved comparison carries: what render_json writes and load_saved_baseline accepts.
constexpr const char* json_schema = "ccbench-compare/1";

// Fills `program` with the saved baseline of the file at `path` (its figures, build record,
// processor and reading cost), marked as loaded from `path`. On failure returns false with a
// message naming the file and what is wrong.
bool load_saved_baseline(const std::string& path, Program& program, std::string& error);
