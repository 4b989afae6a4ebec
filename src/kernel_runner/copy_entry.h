// The interface between the kernel runner's driver and each copy of a build's kernels.
//
// copy_entry.cpp is compiled once; when a runner is made, its object is renamed together with one
// copy's kernel objects (every symbol they define takes the copy's prefix), so that its calls
// reach that copy's kernels and its entry symbol becomes the copy's own. The driver, linked once,
// reaches every copy through its entry alone: plain C types, no symbol of the kernels.
#pragma once

#include <cstdint>

#include "kernels.h"

extern "C" {

// The rows of ccbench's report, in its order: inc, vinc, copy, cmin(0), cmin(R), cisort, cqsort,
// qsort, ctsort, cpi, flops.
constexpr std::uint32_t runner_rows = 11;
// Changes whenever CopyEntry does.
constexpr std::uint32_t runner_abi_version = 3;

// The memory every copy works on, allocated once by the driver, so that the data's placement is
// the same for every copy and build.
struct RunnerBuffers {
    Element* work;    // 8192 elements: ccbench's work buffer
    Element* master;  // 8192 elements: ccbench's master buffer
    char* digits;     // 257 bytes: the digits of pi and their zero byte
    // Where the timed calls put each span, one a call (the largest span that fits where longer),
    // so that the driver can tell the calls the scheduler interrupted; null: nowhere.
    std::uint32_t* spans;
};

// Prepares the row's input as ccbench does before its first sample, then makes `calls` calls of
// the row's kernel with ccbench's arguments, each after ccbench's per-sample preparation and timed
// alone between two fenced counter readings; `*ticks` becomes the sum of the spans. With
// `spin_ticks`, every call's span goes on past the kernel's return until the counter has passed
// its end reading by that many ticks (the verdict benchmark's planted difference). With no call,
// the preparation alone. False when a call reported failure (ctsort's and cpi's flags, examined
// after each span).
using TimedRow = bool (*)(const RunnerBuffers* buffers, std::uint32_t calls,
                          std::uint64_t spin_ticks, std::uint64_t* ticks);

struct CopyEntry {
    std::uint32_t abi_version;
    std::uint32_t rows;
    TimedRow timed[runner_rows];
    // The sum of `spans` empty spans: two readings with nothing between, the cost of the span
    // itself.
    std::uint64_t (*empty_spans)(std::uint32_t spans);
    // Runs each kernel once on ccbench's inputs and checks its result; null when every one is
    // right, else the first failure as a short text (valid until the next check).
    const char* (*check)(const RunnerBuffers* buffers);
};

// The copy's entry (renamed with the copy's prefix in a runner).
extern const CopyEntry ccbench_copy_entry;
}
