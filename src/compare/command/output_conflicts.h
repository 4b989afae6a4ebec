// Outputs that would destroy what the comparison reads or writes: an output that is one of the
// executables, the saved comparison given to --load, a store of comparisons (--baseline-from,
// --store, --history), or two outputs that are one file (only the last would be kept). Found before
// any run, from the command line and the files as they are.
#pragma once

#include <string>
#include <vector>

#include "options.h"
#include "result.h"

// Fails with a message naming the output and what it would replace, unless every output is a file
// of its own. Two outputs may share a stream, a pipe, a terminal or a device: they are written one
// after the other and lose nothing.
Status check_output_conflicts(const Options& options);
