// Reading back a comparison written earlier with --json: its baseline takes an executable's place.
#pragma once

#include <string>

#include "comparison_input.h"

// Fills `program` with the saved baseline of the file at `path` (its figures, build record,
// processor and reading cost), marked as loaded from `path`. On failure returns false with a
// message naming the file and what is wrong.
bool load_saved_baseline(const std::string& path, Program& program, std::string& error);
