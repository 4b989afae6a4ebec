// Reading back a comparison written earlier with --json: its baseline takes an executable's place.
#pragma once

#include <string>

#include "comparison_input.h"
#include "result.h"
#include "saved_schema.h"

// The saved baseline of the file at `path` (its figures, build record, processor and reading
// cost), marked as loaded from `path`; or a message naming the file and what is wrong.
Result<LoadedProgram> load_saved_baseline(const std::string& path);
