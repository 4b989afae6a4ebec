// How the kernel runner's measurement is laid out by default, each default with its reason: the
// placements of each build, the sweeps over them, the blocks' warm-up and the time planned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel_runner_data.h"
#include "round_settings.h"

// Copies of each build's kernels in the runner, each at its own drawn offset. Placement is the
// uncertainty that matters once both builds run in one process (the same objects moved within a
// page ran "cisort" 1.85x and "ctsort" 0.92x the ticks), so the interval is over placements. In
// the verdict benchmark (docs/benchmark.md, a loaded host), 16 drawn from 32-placement comparisons
// gave intervals 1.2% to 1.9% wide in inc, cmin(0), cpi and flops, 12 a fifth to a third wider
// (1.4% to 2.5%) and 8 none that excludes 1; all 32 narrow them by a third (0.75% to 1.2%) but
// take twice the time.
constexpr std::size_t default_placements = 16;
// The fewest placements a verdict can come from: the sign-flip test of n pairs gives at best
// 2 / 2^n, and the first row Holm's method takes over the 11 rows needs 0.05 / 11 = 0.0045, which
// 9 pairs reach (0.0039) and 8 do not (0.0078): in the verdict benchmark 8 placements drawn from
// 32 called none of 300 planted 1% differences.
constexpr std::size_t least_placements = 9;
// The most: the runner links every copy, and 64 of two builds link in seconds.
constexpr std::size_t most_placements = 64;
// Times each row of each pair of placements is measured, each time in a slot of its own drawn
// anywhere in a sweep over all of them: the median of 4 blocks stands against one disturbed
// block, and the host's drift over the minute falls on every row and placement alike. At the same
// minute the verdict benchmark found 2 and 8 sweeps no better (self-comparisons' widths in inc,
// cmin(0), cpi, flops: 1.2% to 1.4% at 2, 1.1% to 1.4% at 4, 0.9% to 1.7% at 8; 5 comparisons
// each at 2 and 8), only ctsort narrower with longer blocks (3.2%, 5.6%, 8.2%).
constexpr std::size_t default_sweeps = 4;
// The sweeps --sweeps takes: one slot of each row and pair at least; at 64 a default minute's
// blocks are a few milliseconds, the shortest that still hold many calls of the longest row.
constexpr std::size_t least_sweeps = 1;
constexpr std::size_t most_sweeps = 64;
// Seconds of blocks planned for each build: two builds take about a minute, which measured the
// quiet rows to +-0.5% where whole runs needed five; in the verdict benchmark a default
// comparison took 71 s against whole runs' 237 s, with intervals a fifth to a third as wide in
// inc, cmin(0), cmin(R), cpi and flops.
constexpr double seconds_per_build = 30;
// The share of each block spent on calls before the timed ones: they bring the copy's code and
// data back into the caches and predictors that the other build's block left in their own state.
constexpr double warm_up_share = 0.1;
// Empty spans timed after every block: the cost of the span itself, a few microseconds.
constexpr std::uint32_t empty_spans_per_block = 256;
// The runner stops before a slot that would end more than one block after the planned time, so
// that the time said before the measurement is kept: where the host slows the minute (by up to a
// quarter in the verdict benchmark), the last slots are left out rather than the time stretched.
// Their sweep's blocks are missing alike for every build, each copy's figure taken from those its
// rows have.

// The practical floor of a verdict in the kernel runner, where --floor is not given: the pairs of
// placements already hold what placement moves, and two consecutive real comparisons moved their
// ratios by a few tenths of a percent (inc 1.006 and 1.001, cmin(0) 0.2% apart), so half a
// percent; at the whole runs' 1% a true 1% difference could be called only where its estimate
// fell above 1.01, about half the time.
constexpr double runner_floor = 0.005;

// The settings a comparison in the kernel runner holds its verdicts to: the runner's floor unless
// --floor asked for another.
inline StoppingSettings runner_stopping(StoppingSettings settings) {
    if (!settings.floor_asked) {
        settings.floor = runner_floor;
    }
    return settings;
}

// The kernel runner's seconds of each build's rows that stand for one of --sampled-runs: every row
// gets an eleventh of them, four stretches of it. At 1.5 s the default 3 (4.5 s, some 1700 samples
// a row) gave rows' shares of instructions that moved between two samplings by 0.04 on average
// (half the sum of the differences), where three whole runs moved them by 0.09: steadier in the
// short rows, a little less in the long ones that whole runs spend most of their time in.
constexpr double runner_seconds_per_sampled_run = 1.5;

struct RunnerSettings {
    std::size_t placements = default_placements;
    std::size_t sweeps = default_sweeps;
    double seconds = 0;                // of blocks; 0: seconds_per_build for each build
    std::vector<PlantedFactor> plant;  // the verdict benchmark's: none in a real comparison
};
