// Placement from runs made up here: each build's spread over its layouts, whether a verdict
// holds in every placement or is smaller than where the code lies, the row notes and the summary
// saying so, and the order in which a comparison runs the layouts, round by round.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "comparison.h"
#include "layouts.h"
#include "round_plan.h"
#include "row_notes.h"
#include "terminal_output.h"

namespace {

// figure(layout, run): every label gets the same figure.
using FigureOf = std::function<double(std::size_t, std::size_t)>;

// A program of `runs` runs in a folder named `name`, its runs turning through `layouts` layouts.
Program program(const std::string& name, std::size_t runs, std::size_t layouts,
                const FigureOf& figure) {
    Program result;
    result.path = name + "/ccbench";
    for (std::size_t layout = 0; layout < layouts; ++layout) {
        result.layouts.push_back({result.path, 16 * layout});
    }
    for (std::size_t run = 0; run < runs; ++run) {
        const std::size_t layout = run % layouts;
        Figures figures{};
        figures.fill(static_cast<std::uint32_t>(figure(layout, run)));
        result.runs.push_back(figures);
        result.run_layouts.push_back(layout);
    }
    result.reading_cost.batches.assign(2 * runs + 1, 1000);
    return result;
}

Comparison compared(Program baseline, Program candidate) {
    Session session;
    session.runs = static_cast<unsigned>(baseline.runs.size());
    session.reading_cost.batches.assign(2 * session.runs + 1, 1000);
    return compare(session, {std::move(baseline), std::move(candidate)});
}

// A little noise per run, below a percent.
double noise(std::size_t run) { return static_cast<double>((run * 7919) % 500); }

struct Case {
    const char* name;
    std::size_t runs;
    FigureOf baseline;
    std::size_t baseline_layouts;
    FigureOf candidate;
    std::size_t candidate_layouts;
    Verdict verdict;
    PlacementEffect effect;
    // The first row note and how many there are (every label has the same figures).
    std::string first_note;
    std::size_t notes = 0;
};

class Placement : public ::testing::TestWithParam<Case> {};

TEST_P(Placement, SaysWhetherTheVerdictIsAboutTheCode) {
    const Case& c = GetParam();
    const Comparison comparison =
        compared(program("first", c.runs, c.baseline_layouts, c.baseline),
                 program("second", c.runs, c.candidate_layouts, c.candidate));
    const RowComparison& row = comparison.executables[1].against_baseline->rows[0];
    EXPECT_EQ(row.verdict, c.verdict);
    EXPECT_EQ(row.placement.effect, c.effect);
    const std::vector<std::string> notes = row_notes(comparison);
    ASSERT_EQ(notes.size(), c.notes);
    if (!notes.empty()) {
        EXPECT_EQ(notes[0], c.first_note);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Placement,
    ::testing::Values(
        // The baseline does not move; one of the candidate's five layouts is as slow as the
        // baseline, the others 25% faster: clearly faster, by less than its placement moves it.
        Case{"PlacementLargerThanTheDifference", 30,
             [](std::size_t, std::size_t run) { return 100000 + noise(run); }, 1,
             [](std::size_t layout, std::size_t run) {
                 return (layout == 2 ? 101000 : 80000) + noise(run);
             },
             5, Verdict::faster, PlacementEffect::larger,
             "inc: second's figure moves 1.262x between placements (its layouts differ, p "
             "0.0044), more than the difference between the builds (1.248x); the verdict is about "
             "placement, not code",
             label_count},
        // A candidate 5% faster than all five layouts of the baseline, two of them 20% slower:
        // the difference holds in every placement, however much the baseline's moves.
        Case{"FasterThanEveryPlacement", 15,
             [](std::size_t layout, std::size_t run) {
                 return (layout == 0 || layout == 4 ? 120000 : 100000) + noise(run);
             },
             5, [](std::size_t, std::size_t run) { return 95000 + noise(run); }, 1, Verdict::faster,
             PlacementEffect::holds,
             "the difference holds in every placement in inc, vinc, copy, cmin(0), cmin(R), "
             "cisort, cqsort, qsort, ctsort, cpi, flops: each layout of the faster build is "
             "faster than each of the other's (placement moves these figures by up to 1.201x)",
             1},
        // Twice as fast in every layout of both builds, each moving by 4% at most.
        Case{"DifferenceHoldsInEveryPlacement", 15,
             [](std::size_t layout, std::size_t run) {
                 return 100000 + 1000 * layout + noise(run);
             },
             5,
             [](std::size_t layout, std::size_t run) { return 50000 + 500 * layout + noise(run); },
             5, Verdict::faster, PlacementEffect::holds,
             "the difference holds in every placement in inc, vinc, copy, cmin(0), cmin(R), "
             "cisort, cqsort, qsort, ctsort, cpi, flops: each layout of the faster build is "
             "faster than each of the other's (placement moves these figures by up to 1.043x)",
             1},
        // Twice as fast in every layout of both builds, whose layouts differ only by run-to-run
        // noise: the difference holds, and with no placement to speak of there is no note.
        Case{"HoldsWhereNoLayoutsDiffer", 15,
             [](std::size_t, std::size_t run) { return 100000 + 4 * noise(run); }, 5,
             [](std::size_t, std::size_t run) { return 50000 + 2 * noise(run); }, 5,
             Verdict::faster, PlacementEffect::holds, "", 0},
        // A single layout each: nothing to say about placement.
        Case{"SingleLayout", 15, [](std::size_t, std::size_t run) { return 100000 + noise(run); },
             1, [](std::size_t, std::size_t run) { return 50000 + noise(run); }, 1, Verdict::faster,
             PlacementEffect::unknown, "", 0},
        // No verdict: the spread is not a note, whatever its size.
        Case{"NoVerdict", 15,
             [](std::size_t layout, std::size_t run) {
                 return (layout == 0 ? 130000 : 100000) + noise(run);
             },
             5,
             [](std::size_t layout, std::size_t run) {
                 return (layout == 1 ? 130000 : 100000) + noise(run);
             },
             5, Verdict::no_clear_difference, PlacementEffect::unknown, "", 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The summary that opens the output marks each clear row whose placement moves it more than the
// builds differ, beside its verdict; with no such row, there is no such column.
TEST(Placement, TheSummaryMarksTheVerdictsAboutPlacement) {
    const Program baseline =
        program("first", 30, 1, [](std::size_t, std::size_t run) { return 100000 + noise(run); });
    // As in PlacementLargerThanTheDifference, but inc twice as fast in every layout.
    Program candidate = program("second", 30, 5, [](std::size_t layout, std::size_t run) {
        return (layout == 2 ? 101000 : 80000) + noise(run);
    });
    for (std::size_t run = 0; run < candidate.runs.size(); ++run) {
        candidate.runs[run][0] = static_cast<std::uint32_t>(50000 + noise(run));
    }
    const Comparison comparison = compared(baseline, candidate);
    const CandidateComparison& against = *comparison.executables[1].against_baseline;
    EXPECT_NE(against.rows[0].placement.effect, PlacementEffect::larger);
    for (std::size_t label = 1; label < label_count; ++label) {
        EXPECT_EQ(against.rows[label].placement.effect, PlacementEffect::larger);
    }
    const std::string text = render_text(comparison);
    const std::string summary = text.substr(0, text.find("\nprocessor "));
    EXPECT_NE(summary.find("\nlabel          ratio [99.55%]  verdict\n"
                           "inc      0.500 [0.500, 0.501]  faster\n"
                           "vinc     0.800 [0.800, 0.801]  faster   about placement (see the "
                           "notes)\n"),
              std::string::npos)
        << summary;
    std::size_t marked = 0;
    for (std::size_t at = 0;
         (at = summary.find("about placement (see the notes)\n", at)) != std::string::npos; ++at) {
        ++marked;
    }
    EXPECT_EQ(marked, label_count - 1);
    // Twice as fast in the one layout it has: a clear verdict about the code.
    const std::string plain =
        render_text(compared(baseline, program("second", 30, 1, [](std::size_t, std::size_t run) {
                                 return 50000 + noise(run);
                             })));
    EXPECT_NE(plain.find("\nlabel          ratio [99.55%]  verdict\n"
                         "inc      0.500 [0.500, 0.501]  faster\n"),
              std::string::npos)
        << plain;
    EXPECT_EQ(plain.find("about placement"), std::string::npos) << plain;
}

TEST(PlacementFigure, IsTheSlowestLayoutsMedianOverTheFastests) {
    // Layout 2 runs twice at 150 and 110 (median 130), the others at 100; layout 3 never runs.
    Program build = program("first", 6, 4, [](std::size_t, std::size_t) { return 100; });
    build.run_layouts = {0, 1, 2, 0, 1, 2};
    build.runs[2].fill(150);
    build.runs[5].fill(110);
    const PlacementFigure figure = placement_figures(build)[0];
    ASSERT_EQ(figure.layout_medians.size(), 4u);
    EXPECT_EQ(figure.layout_medians[2], 130);
    EXPECT_FALSE(figure.layout_medians[3].has_value());
    ASSERT_TRUE(figure.spread.has_value());
    EXPECT_DOUBLE_EQ(*figure.spread, 1.3);
    EXPECT_EQ(figure.slowest, 2u);
    // The executable alone: no spread.
    EXPECT_FALSE(
        placement_figures(program("first", 6, 1, [](std::size_t, std::size_t) { return 100; }))[0]
            .spread.has_value());
}

// Two of five layouts 20% slower, as a loop across a line makes them, against the same runs
// grouped so that every layout has one slow run: only the first is placement.
TEST(LayoutsDiffer, WhenTheirRunsSetThemApart) {
    std::vector<double> values;
    std::vector<std::size_t> by_layout;
    std::vector<std::size_t> mixed;
    for (std::size_t run = 0; run < 15; ++run) {
        const std::size_t layout = run % 5;
        values.push_back((layout == 0 || layout == 4 ? 120000 : 100000) + noise(run));
        by_layout.push_back(layout);
        mixed.push_back((run / 3 + (layout == 0 || layout == 4 ? 0 : run)) % 5);
    }
    EXPECT_LT(layouts_differ(values, by_layout), 0.01);
    EXPECT_GT(layouts_differ(values, mixed), 0.2);
    EXPECT_EQ(layouts_differ(values, std::vector<std::size_t>(15, 0)), 1);
}

// The first `rounds` layouts a LayoutDraw gives.
std::vector<std::size_t> drawn_layouts(std::uint64_t seed, std::size_t program, std::size_t layouts,
                                       std::size_t rounds) {
    LayoutDraw draw(seed, program, layouts);
    std::vector<std::size_t> order;
    while (order.size() < rounds) {
        order.push_back(draw.next());
    }
    return order;
}

// Each turn of a build's layouts runs every layout once, in an order the seed fixes.
TEST(LayoutOrder, TurnsThroughEveryLayoutInAnOrderTheSeedFixes) {
    const std::vector<std::size_t> order = drawn_layouts(42, 0, 5, 15);
    ASSERT_EQ(order.size(), 15u);
    for (std::size_t turn = 0; turn < 3; ++turn) {
        std::vector<std::size_t> layouts(order.begin() + 5 * turn, order.begin() + 5 * turn + 5);
        std::sort(layouts.begin(), layouts.end());
        EXPECT_EQ(layouts, (std::vector<std::size_t>{0, 1, 2, 3, 4})) << "turn " << turn;
    }
    EXPECT_EQ(drawn_layouts(42, 0, 5, 15), order);
    EXPECT_NE(drawn_layouts(43, 0, 5, 15), order);
    EXPECT_NE(drawn_layouts(42, 1, 5, 15), order);  // each build its own order
    // A part of a turn: the first rounds of the same order.
    const std::vector<std::size_t> part = drawn_layouts(42, 0, 5, 7);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), order.begin()));
    EXPECT_EQ(drawn_layouts(42, 0, 1, 4), (std::vector<std::size_t>{0, 0, 0, 0}));
}

// The rounds run each program in the next layout of its own draw, whichever turn it has in the
// round; the warm-up runs the programs as given.
TEST(LayoutOrder, EachRoundRunsTheNextLayoutOfEachProgram) {
    RoundPlan plan(2, 7, {LayoutDraw(42, 0, 5), LayoutDraw(42, 1, 3)});
    std::vector<std::vector<std::size_t>> drawn(2);
    for (unsigned round = 0; round < 12; ++round) {
        for (const PlannedRun& run : plan.round(round)) {
            drawn.at(run.program).push_back(run.layout);
        }
    }
    EXPECT_EQ(drawn[0], drawn_layouts(42, 0, 5, 12));
    EXPECT_EQ(drawn[1], drawn_layouts(42, 1, 3, 12));
    for (const PlannedRun& run : plan.warm_up()) {
        EXPECT_EQ(run.layout, 0u);
    }
    for (const PlannedRun& run : RoundPlan(2, 7).round(0)) {
        EXPECT_EQ(run.layout, 0u);  // without draws, every run is of the program itself
    }
}

}  // namespace
