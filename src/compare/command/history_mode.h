// --history FILE: what a store of comparisons holds, row by row, as the options filter it.
#pragma once

#include "history.h"
#include "options.h"
#include "result.h"

// The history of the store --history names, with --tag, --build and --machine; nothing is run.
Result<History> read_history(const Options& options);
