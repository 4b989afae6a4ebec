// The kernel runner's side of a comparison on made-up figures: the plan of blocks it draws, its
// blocks turned into each build's runs, and the verdicts over pairs of placements (one placement
// far off, figures on the counter's 26-tick steps, a planted difference).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "block_schedule.h"
#include "comparison.h"
#include "runner_comparison.h"
#include "runner_figures.h"
#include "statistics.h"
#include "verdict_names.h"

namespace {

// A runner of `builds` builds with `placements` copies each, in the runner's order.
std::vector<RunnerCopy> copies_of(std::size_t builds, std::size_t placements) {
    std::vector<RunnerCopy> copies;
    for (std::size_t build = 0; build < builds; ++build) {
        for (std::size_t copy = 0; copy < placements; ++copy) {
            copies.push_back({build, copy, 16 * copy, 0});
        }
    }
    return copies;
}

// Row l of every copy takes 1000 (l + 1) ticks a call, the second build's twice that; in a block
// each call costs a tenth more (the loop's own ticks, a refill) and each entry 20000 ticks of
// preparation.
RunnerCalibration calibration_of(const std::vector<RunnerCopy>& copies) {
    RunnerCalibration calibration;
    calibration.ticks_per_second = 1e9;
    for (const RunnerCopy& copy : copies) {
        std::array<double, label_count> ticks{};
        std::array<double, label_count> block_ticks{};
        std::array<double, label_count> entry{};
        for (std::size_t label = 0; label < label_count; ++label) {
            ticks[label] = 1000.0 * static_cast<double>(label + 1) * (copy.build == 1 ? 2 : 1);
            block_ticks[label] = 1.1 * ticks[label];
            entry[label] = 20000;
        }
        calibration.ticks_per_call.push_back(ticks);
        calibration.block_ticks_per_call.push_back(block_ticks);
        calibration.entry_ticks.push_back(entry);
    }
    return calibration;
}

// The seconds a planned block takes at calibration_of's costs: its calls, its two entries and
// its empty spans (60 ticks each).
double block_seconds(const PlannedBlock& block, const RunnerCalibration& calibration) {
    const double per_call = calibration.block_ticks_per_call[block.copy][block.label];
    return (per_call * (block.calls + block.warm_up_calls) + 2 * 20000 + 60.0 * 256) / 1e9;
}

TEST(BlockSchedule, MeasuresEveryRowOfEveryPairOnceASweepInSlotsOfOneBlockABuild) {
    const std::vector<RunnerCopy> copies = copies_of(3, 4);
    const RunnerCalibration calibration = calibration_of(copies);
    const BlockPlan plan = draw_block_plan(copies, calibration, 2, 6.6, 7);
    ASSERT_EQ(plan.slots.size(), 2 * label_count * 4);
    std::map<std::pair<std::size_t, std::size_t>, int> cells;  // (label, placement): slots
    std::set<std::vector<std::size_t>> orders;
    double longest = 0;
    for (std::size_t at = 0; at < plan.slots.size(); ++at) {
        const PlannedSlot& slot = plan.slots[at];
        ASSERT_EQ(slot.blocks.size(), 3U);
        std::set<std::size_t> builds;
        std::vector<std::size_t> order;
        double slot_seconds = 0;
        for (const PlannedBlock& block : slot.blocks) {
            const RunnerCopy& copy = copies[block.copy];
            EXPECT_EQ(block.label, slot.blocks[0].label);
            EXPECT_EQ(copy.copy, copies[slot.blocks[0].copy].copy);
            builds.insert(copy.build);
            order.push_back(copy.build);
            EXPECT_GE(block.warm_up_calls, 1U);
            // Every block about 6.6 s / 264 blocks: 25 ms at 1e9 ticks a second, all it costs
            // in the runner, within one call.
            const double per_call = calibration.block_ticks_per_call[block.copy][block.label];
            EXPECT_NEAR(block_seconds(block, calibration), 0.025, per_call / 1e9 + 1e-9);
            EXPECT_NEAR(block.warm_up_calls, 0.1 * (block.calls + block.warm_up_calls), 1.0);
            slot_seconds += block_seconds(block, calibration);
            longest = std::max(longest, block_seconds(block, calibration));
        }
        EXPECT_NEAR(slot.expected_seconds, slot_seconds, 1e-12);
        EXPECT_EQ(builds.size(), 3U);
        orders.insert(order);
        // Each sweep holds every cell once.
        const std::size_t sweep = at / (label_count * 4);
        ++cells[{slot.blocks[0].label, copies[slot.blocks[0].copy].copy}];
        if ((at + 1) % (label_count * 4) == 0) {
            for (const auto& [cell, count] : cells) {
                EXPECT_EQ(count, static_cast<int>(sweep + 1));
            }
        }
    }
    EXPECT_EQ(cells.size(), label_count * 4);
    EXPECT_GT(orders.size(), 1U);  // the builds' order is drawn
    // The planned time is the time asked for, and the deadline one longest block past it.
    EXPECT_NEAR(planned_seconds(plan), 6.6, 0.01);
    EXPECT_DOUBLE_EQ(plan.deadline_seconds, planned_seconds(plan) + longest);
}

TEST(BlockSchedule, GivesEveryBuildEachPlaceInASlotAlike) {
    const std::vector<RunnerCopy> copies = copies_of(2, 5);
    const BlockPlan plan = draw_block_plan(copies, calibration_of(copies), 4, 1, 11);
    // (label, placement): how often the first build's block came first.
    std::map<std::pair<std::size_t, std::size_t>, int> first;
    for (const PlannedSlot& slot : plan.slots) {
        const RunnerCopy& head = copies[slot.blocks[0].copy];
        first[{slot.blocks[0].label, head.copy}] += head.build == 0 ? 1 : 0;
    }
    ASSERT_EQ(first.size(), label_count * 5);
    for (const auto& [cell, count] : first) {
        EXPECT_EQ(count, 2);
    }
}

TEST(BlockSchedule, TheSameSeedGivesTheSamePlanAndAnotherAnother) {
    const std::vector<RunnerCopy> copies = copies_of(2, 3);
    const RunnerCalibration calibration = calibration_of(copies);
    const auto flat = [&](std::uint64_t seed) {
        std::vector<std::size_t> order;
        for (const PlannedSlot& slot : draw_block_plan(copies, calibration, 2, 1, seed).slots) {
            for (const PlannedBlock& block : slot.blocks) {
                order.push_back(block.copy * 100 + block.label);
            }
        }
        return order;
    };
    EXPECT_EQ(flat(3), flat(3));
    EXPECT_NE(flat(3), flat(4));
}

// The verdict benchmark's plant: only the planted rows of the last build's copies spin, each call
// (factor - 1) times its copy's calibrated ticks, their calls as without it, the slot's expected
// seconds with the spin.
TEST(BlockSchedule, APlantSpinsOnlyInThePlantedRowsOfTheLastBuild) {
    const std::vector<RunnerCopy> copies = copies_of(2, 3);
    RunnerCalibration calibration = calibration_of(copies);
    calibration.ticks_per_call[4][9] = 3333;  // copy 1 of the second build, cpi
    const std::vector<PlantedFactor> plant = {{9, 1.02}, {3, 1.5}};
    const BlockPlan plain = draw_block_plan(copies, calibration, 2, 1, 5);
    const BlockPlan planted = draw_block_plan(copies, calibration, 2, 1, 5, plant);
    ASSERT_EQ(planted.slots.size(), plain.slots.size());
    std::size_t spun = 0;
    for (std::size_t at = 0; at < planted.slots.size(); ++at) {
        double spin_seconds = 0;
        for (std::size_t b = 0; b < planted.slots[at].blocks.size(); ++b) {
            const PlannedBlock& block = planted.slots[at].blocks[b];
            EXPECT_EQ(block.calls, plain.slots[at].blocks[b].calls);
            EXPECT_EQ(block.copy, plain.slots[at].blocks[b].copy);
            const double per_call = calibration.ticks_per_call[block.copy][block.label];
            const bool last = copies[block.copy].build == 1;
            const std::uint64_t expected = !last              ? 0
                                           : block.label == 9 ? std::llround(0.02 * per_call)
                                           : block.label == 3 ? std::llround(0.5 * per_call)
                                                              : 0;
            EXPECT_EQ(block.spin_ticks, expected) << block.copy << " " << block.label;
            spun += block.spin_ticks > 0 ? 1 : 0;
            spin_seconds += static_cast<double>(block.spin_ticks) *
                            (block.calls + block.warm_up_calls) / calibration.ticks_per_second;
        }
        EXPECT_NEAR(planted.slots[at].expected_seconds,
                    plain.slots[at].expected_seconds + spin_seconds, 1e-12);
    }
    EXPECT_EQ(spun, 2u * 2 * 3);  // two rows, two sweeps, three placements
    EXPECT_EQ(planted_spin_ticks(plant, 9, 3333), 67u);
    EXPECT_EQ(planted_spin_ticks(plant, 0, 3333), 0u);
}

TEST(BlockSchedule, ACallLongerThanABlockIsStillOneTimedCall) {
    const std::vector<RunnerCopy> copies = copies_of(2, 2);
    RunnerCalibration calibration = calibration_of(copies);
    const BlockPlan plan = draw_block_plan(copies, calibration, 1, 1e-6, 1);
    for (const PlannedSlot& slot : plan.slots) {
        for (const PlannedBlock& block : slot.blocks) {
            EXPECT_EQ(block.calls, 1U);
            EXPECT_EQ(block.warm_up_calls, 1U);
        }
    }
    calibration.ticks_per_call.pop_back();  // a calibration that is not of these copies
    EXPECT_TRUE(draw_block_plan(copies, calibration, 1, 1, 1).slots.empty());
}

// A runner's blocks: per slot, a block of row `label` of each build's copy `placement`, with
// ticks_per_call(build, placement, label, sweep) ticks a call over 100 calls.
using TicksOf = std::function<double(std::size_t, std::size_t, std::size_t, std::size_t)>;

struct Measured {
    KernelRunner runner;
    PlanResult result;
};

Measured measured(std::size_t placements, std::size_t sweeps, const TicksOf& ticks) {
    Measured out;
    out.runner.copies = copies_of(2, placements);
    std::size_t slot = 0;
    for (std::size_t sweep = 0; sweep < sweeps; ++sweep) {
        for (std::size_t label = 0; label < label_count; ++label) {
            for (std::size_t placement = 0; placement < placements; ++placement, ++slot) {
                for (std::size_t build = 0; build < 2; ++build) {
                    MeasuredBlock block;
                    block.slot = slot;
                    block.label = label;
                    block.copy = build * placements + placement;
                    block.calls = 100;
                    block.ticks = static_cast<std::uint64_t>(
                        std::llround(100 * ticks(build, placement, label, sweep)));
                    block.empty_spans = 256;
                    block.empty_ticks = 256 * 52;
                    out.result.blocks.push_back(block);
                }
            }
        }
    }
    out.result.slots_run = slot;
    return out;
}

Program program_of(const Measured& measured, std::size_t build) {
    const RunnerFigures figures = runner_figures(measured.runner, measured.result, build);
    Program program;
    program.path = build == 0 ? "first/ccbench" : "second/ccbench";
    program.runner = RunnerBuild{};
    for (const RunnerCopy& copy : measured.runner.copies) {
        if (copy.build == build) {
            program.layouts.push_back({program.path, copy.offset, {}});
            program.runner->copies.push_back(copy);
        }
    }
    program.runs = figures.runs;
    program.run_layouts = figures.run_layouts;
    program.run_reading_costs = figures.run_reading_costs;
    program.reading_cost = figures.reading_cost;
    return program;
}

TEST(RunnerFigures, AreEachCopysBlocksRowByRowPairedSlotBySlot) {
    Measured blocks = measured(
        3, 2, [](std::size_t build, std::size_t placement, std::size_t label, std::size_t sweep) {
            return 1000.0 * (build + 1) + 100.0 * placement + 10.0 * label + sweep + 0.4;
        });
    // One block of row 5 of placement 2 lost for both builds: that copy has one run.
    blocks.result.blocks.erase(std::remove_if(blocks.result.blocks.begin(),
                                              blocks.result.blocks.end(),
                                              [](const MeasuredBlock& block) {
                                                  return block.label == 5 && block.copy % 3 == 2 &&
                                                         block.slot >= 33;
                                              }),
                               blocks.result.blocks.end());
    for (std::size_t build = 0; build < 2; ++build) {
        const RunnerFigures figures = runner_figures(blocks.runner, blocks.result, build);
        ASSERT_EQ(figures.runs.size(), 5U);
        EXPECT_EQ(figures.run_layouts, (std::vector<std::size_t>{0, 0, 1, 1, 2}));
        for (std::size_t run = 0; run < 5; ++run) {
            const std::size_t placement = figures.run_layouts[run];
            const std::size_t sweep = run % 2;
            for (std::size_t label = 0; label < label_count; ++label) {
                // The mean ticks a call, rounded: ...0.4 goes down.
                EXPECT_EQ(figures.runs[run][label],
                          1000 * (build + 1) + 100 * placement + 10 * label + sweep);
            }
            EXPECT_DOUBLE_EQ(figures.run_reading_costs[run], 52);
        }
        EXPECT_EQ(figures.reading_cost.pairs_per_batch, 256U);
        EXPECT_DOUBLE_EQ(figures.reading_cost.batches.front(), 52);
    }
}

const RowComparison& first_row(const Comparison& comparison) {
    return comparison.executables[1].against_baseline->rows[0];
}

Comparison compared(const Measured& blocks) {
    Session session;
    session.instrument = Instrument::kernel_runner;
    return compare(session, {program_of(blocks, 0), program_of(blocks, 1)});
}

// Placement p moves both builds alike by a factor of its own, up to 1.5x; the blocks have a
// little noise of their own.
double placed(std::size_t placement) { return 1 + 0.5 * std::fmod(placement * 0.618, 1.0); }
double wobble(std::size_t placement, std::size_t label, std::size_t sweep) {
    return 1 + 0.001 * static_cast<double>((placement * 31 + label * 7 + sweep * 13) % 5);
}

struct Case {
    const char* name;
    double factor;        // the second build's figures over the first's, in every placement
    std::size_t far_off;  // a placement whose second build is 3x slower, or 99 for none
    bool on_steps;        // figures on the counter's 26-tick steps
    Verdict verdict;
};

class RunnerVerdicts : public ::testing::TestWithParam<Case> {};

TEST_P(RunnerVerdicts, ComeFromThePairsOfPlacements) {
    const Case& c = GetParam();
    const Comparison comparison = compared(measured(
        16, 4, [&](std::size_t build, std::size_t placement, std::size_t label, std::size_t sweep) {
            double ticks = 20000 * placed(placement) * wobble(placement, label, sweep + build);
            if (build == 1) {
                ticks *= placement == c.far_off ? 3 : c.factor;
            }
            return c.on_steps ? 26 * std::round(ticks / 26) : ticks;
        }));
    const RowComparison& row = first_row(comparison);
    EXPECT_EQ(row.verdict_test, VerdictTest::placement_pairs);
    EXPECT_EQ(row.verdict, c.verdict);
    ASSERT_TRUE(row.paired_ratio);
    // The estimate is the mean log ratio over the pairs: a far-off pair moves it by its share.
    const double expected = c.far_off < 16 ? std::exp(std::log(3.0) / 16) : c.factor;
    EXPECT_NEAR(row.paired_ratio->value, expected, 0.004);
    EXPECT_LE(row.paired_ratio->low, row.paired_ratio->value);
    EXPECT_GE(row.paired_ratio->high, row.paired_ratio->value);
    // Placement moves each build by 1.5x, yet the pairs take it out: the interval is narrow.
    if (c.far_off >= 16) {
        EXPECT_LT(row.paired_ratio->high - row.paired_ratio->low, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerVerdicts,
    ::testing::Values(Case{"Same", 1.0, 99, false, Verdict::no_clear_difference},
                      Case{"SameOnTheCountersSteps", 1.0, 99, true, Verdict::no_clear_difference},
                      Case{"TwoPercentSlower", 1.02, 99, false, Verdict::slower},
                      Case{"TwoPercentFasterOnSteps", 1 / 1.02, 99, true, Verdict::faster},
                      // One placement's pair 3x apart and the rest the same: no verdict, since
                      // one pair of sixteen is what placement can do alone.
                      Case{"OnePlacementFarOff", 1.0, 5, false, Verdict::no_clear_difference}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RunnerVerdicts, TheBuildsSwappedMirrorTheRatio) {
    const TicksOf ticks = [](std::size_t build, std::size_t placement, std::size_t label,
                             std::size_t sweep) {
        return 30000 * placed(placement) * wobble(placement, label, sweep) *
               (build == 1 ? 1.05 : 1.0);
    };
    const Measured forward = measured(16, 4, ticks);
    const Measured backward =
        measured(16, 4,
                 [&](std::size_t build, std::size_t placement, std::size_t label,
                     std::size_t sweep) { return ticks(1 - build, placement, label, sweep); });
    const Comparison forward_comparison = compared(forward);
    const Comparison backward_comparison = compared(backward);
    const RowComparison& one = first_row(forward_comparison);
    const RowComparison& other = first_row(backward_comparison);
    EXPECT_EQ(one.verdict, Verdict::slower);
    EXPECT_EQ(other.verdict, Verdict::faster);
    EXPECT_NEAR(one.paired_ratio->value * other.paired_ratio->value, 1, 1e-6);
    EXPECT_NEAR(one.paired_ratio->low * other.paired_ratio->high, 1, 1e-3);
    // The estimate is the kernel's own: the span's 52 ticks out of every copy's figure, so a
    // candidate 5% slower in its spans is more than 5% slower in its kernel; it is the net ratio.
    EXPECT_GT(one.paired_ratio->value, 1.05);
    ASSERT_TRUE(one.net_ratio);
    EXPECT_DOUBLE_EQ(*one.net_ratio, one.paired_ratio->value);
    // So is the geometric mean's, of every row alike here.
    const GeometricMean& mean = forward_comparison.executables[1].against_baseline->geometric_mean;
    ASSERT_TRUE(mean.paired_ratio);
    EXPECT_NEAR(mean.paired_ratio->value, one.paired_ratio->value, 1e-5);
    EXPECT_GT(mean.paired_ratio->value, 1.05 + 5e-5);
}

// A baseline measured in another kernel runner pairs with none of the candidate's placements: the
// test is the rank-sum test of the placements, each copy's median, so that nine placements of
// each give the p-value of nine against nine, however many blocks each copy has.
TEST(RunnerVerdicts, BetweenSessionsComeFromTheRankSumOfThePlacements) {
    const Comparison comparison = runner_comparison(2, true);
    const CandidateComparison& candidate = *comparison.executables[1].against_baseline;
    EXPECT_FALSE(candidate.paired);
    EXPECT_TRUE(candidate.can_reach_level);
    for (std::size_t label = 0; label < label_count; ++label) {
        SCOPED_TRACE(report_labels[label]);
        const RowComparison& row = candidate.rows[label];
        EXPECT_EQ(row.verdict_test, VerdictTest::placement_rank_sum);
        EXPECT_FALSE(row.paired_ratio);
        EXPECT_EQ(row.verdict, label == 2   ? Verdict::faster
                               : label == 8 ? Verdict::slower
                                            : Verdict::no_clear_difference);
    }
    // Every placement of the candidate beyond every one of the baseline's.
    EXPECT_DOUBLE_EQ(candidate.rows[8].test.p_value,
                     smallest_p_value(runner_placements, runner_placements));
    EXPECT_EQ(candidate.rows[8].test.u, 81);
    EXPECT_STREQ(verdict_test_name(candidate.rows[8].verdict_test), "placement rank-sum");
}

}  // namespace
