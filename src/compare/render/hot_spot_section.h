// The hot spots of a comparison as a section of tables: for every row with a clear verdict, the
// baseline's and the candidate's hottest loop and hottest instructions of the row's kernel side
// by side, with their shares of the row's time, and what those shares rest on. Built once for
// the page and Markdown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comparison.h"
#include "table_model.h"

// The section, with no tables when no runs were sampled or no row has a clear verdict.
TableSection hot_spots_section(const Comparison& comparison);

// A share of `total` as a percentage with one decimal ("44.5%"), "<0.1%" below it; "-" when
// total is 0.
std::string share_percent(std::uint64_t part, std::uint64_t total);

// Where a build's time samples come from, after "from": "3 runs of each executable under perf
// record -e cpu-clock", or "4.5 s of each build's rows in the kernel runner under perf record -e
// cpu-clock" where they were taken there.
std::string sampling_source(unsigned runs, double runner_seconds);

// The hot spots whose sampling the text names: the first ones taken in the kernel runner, else the
// first executable's with any. A saved baseline or a stored build measured again is not sampled
// now, so where it is the baseline the candidates' say where the samples came from. Null where
// none has hot spots.
const ExecutableHotSpots* sampling_of(const std::vector<Executable>& executables);
