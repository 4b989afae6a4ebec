// The time samples of runs of an executable, as data (read/perf_samples.h takes them under perf):
// each sample in the executable at an address of its file, each one elsewhere by the object and
// the symbol perf names. The kernel runner's samples of a build's copies take this form too, each
// address the one the build's own executable gives that instruction.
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
    // Taken in the kernel runner: the row it was measuring (label_count where not known, as in
    // a whole run), and whether it fell in the runner's own code around the kernel (its timing
    // of each call and preparation of each row, which no build holds).
    std::size_t row = label_count;
    bool measurement = false;
};

struct SampledRuns {
    unsigned runs = 0;  // runs sampled
    // Sampled in the kernel runner instead, for this long (its stretches of this build's rows);
    // 0 for whole runs.
    double runner_seconds = 0;
    double runner_span_ticks = 0;  // there, the mean ticks of an empty span: what a figure holds
    std::vector<std::vector<TimeSample>> samples;  // per run, in the order they were taken
    std::vector<Figures> reports;  // the figures of each run that printed a valid report
};
