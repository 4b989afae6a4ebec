// A comparison as CSV (quoted as RFC 4180 has it, lines ending in a line feed): a header line, then
// one row per label and executable, in label order and, within a label, the executables' order. The
// comparison columns are empty for the baseline; an empty cell is also a value that does not exist
// (a net ratio of a net figure that is not clearly above zero, say). A comparison measured in the
// kernel runner has two more columns: the instrument, and ccbench's own figure from the whole run
// of each executable (its runs are then the runner's blocks).
#pragma once

#include <string>

#include "comparison.h"

std::string render_csv(const Comparison& comparison);
