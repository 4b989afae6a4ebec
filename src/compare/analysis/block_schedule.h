// The plan of a kernel runner's measurement: every row of every pair of placements (one copy of
// each build with the same index), in slots drawn at random within sweeps, each slot a block of
// each build's copy in a drawn order, every block about as long.
//
// Why blocks, and why drawn. Alternating the builds call by call lets one build's code disturb
// the other's predictor and cache state (the branchy rows moved by 4%), so each build's calls run
// in a block of their own, a tenth of it not counted, as they run in ccbench itself. Two blocks
// of one slot lie close in time, so the host's slow stretches fall on both; drawing the slots
// over a sweep, and the builds' order within a slot, keeps any drift from lining up with a row,
// a placement or a build.
#pragma once

#include <cstdint>
#include <vector>

#include "runner_measurement.h"
#include "runner_settings.h"

// The plan for `copies` (a runner's, in its order) with `seconds` of blocks: `sweeps` slots for
// each row and pair of placements, each block sized and its time forecast from what the
// calibration read around copy c's whole entry (calibration.block_ticks_per_call[c] a call and
// entry_ticks[c] for each of a block's two entries), so that the plan's time is the blocks' as
// they run. Its deadline is the planned time and its longest block more. The same seed gives the
// same plan. `plant` (the verdict benchmark's) makes every block of a planted label in the last
// build's copies spin (factor - 1) times the copy's calibrated span (ticks_per_call[c]) after
// each call; the blocks' calls are planned as without it, so the plant only lengthens them.
BlockPlan draw_block_plan(const std::vector<RunnerCopy>& copies,
                          const RunnerCalibration& calibration, std::size_t sweeps, double seconds,
                          std::uint64_t seed, const std::vector<PlantedFactor>& plant = {});

// The ticks the plant spins after every call of `label` in a copy of `ticks_per_call` ticks a
// call: 0 where the label is not planted.
std::uint64_t planted_spin_ticks(const std::vector<PlantedFactor>& plant, std::size_t label,
                                 double ticks_per_call);

// The number of builds and of the placements every build has: the pairs a plan can make.
std::size_t runner_builds(const std::vector<RunnerCopy>& copies);
std::size_t runner_pairs(const std::vector<RunnerCopy>& copies);

// The planned seconds of a plan: the sum of its slots' expected seconds.
double planned_seconds(const BlockPlan& plan);
