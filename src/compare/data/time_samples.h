// The time samples of runs of an executable, as data (read/perf_samples.h takes them under perf):
// each sample in the executable at an address of its file, each one elsewhere by the object and
// the symbol perf names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report_format.h"

struct TimeSample {
    bool in_executable = false;
    // In the executable: the address its symbol table would give that instruction; 0 where the
    // sample lies in a mapping of the file that no loaded section holds.
    std::uint64_t address = 0;
    // Elsewhere: the object's file name and the symbol, "libc.so.6 malloc", "[kernel.kallsyms]".
    std::string place;
};

struct SampledRuns {
    unsigned runs = 0;                             // runs sampled
    std::vector<std::vector<TimeSample>> samples;  // per run, in the order they were taken
    std::vector<Figures> reports;  // the figures of each run that printed a valid report
};
