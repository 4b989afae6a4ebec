// Reading back a comparison written earlier with --json: its baseline takes an executable's place.
#pragma once

#include <string>

#include "comparison_input.h"
#include "result.h"

// The schema a saved comparison carries: what render_json writes and load_saved_baseline accepts.
constexpr const char* json_schema = "ccbench-compare/2";
// The schema before it, whose rows held the count's reading as a sentence where they now hold its
// name; the part a baseline is read from is the same in both, so --load takes it too.
constexpr const char* earlier_json_schema = "ccbench-compare/1";

// The saved baseline of the file at `path` (its figures, build record, processor and reading
// cost), marked as loaded from `path`; or a message naming the file and what is wrong.
Result<Program> load_saved_baseline(const std::string& path);
