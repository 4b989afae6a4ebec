// A complete comparison as plain data: every summary, ratio and test result that a rendering
// (table, JSON, CSV) shows. Computed from the runs alone, apart from how it is shown.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "code_comparison.h"
#include "comparison_input.h"
#include "estimate.h"
#include "gate.h"
#include "hot_spots.h"
#include "placement.h"
#include "reading_groups.h"
#include "statistics.h"
#include "swap_test.h"

// Family-wise error of the verdicts: over the eleven rows of one candidate, the chance that a
// build compared with itself shows any difference at all stays at or below 5%.
constexpr double family_error = 0.05;
// Confidence of every interval shown: the usual 95%, or what the order statistics of a small
// sample can give nearest above it.
constexpr double interval_confidence = 0.95;

enum class Verdict { faster, slower, no_clear_difference };

// The test a row's verdict comes from: the paired swap test of each build's low-third mean where
// the rounds pair the builds (swap_test.h), the Mann-Whitney rank-sum test of the runs where they
// do not (a saved baseline); the sign-flip test of the mean log ratio over pairs of placements
// where the kernel runner measured the builds (a placement of each build is one pair), and the
// rank-sum test of the placements' medians where it measured them in two sessions (a saved
// baseline measured in the runner, whose placements pair with none of the others'); and the
// signed-rank test of the rounds' log ratios, which only comparisons stored before the swap test
// name (the history shows them as they were).
enum class VerdictTest {
    low_third_swap,
    rank_sum,
    signed_rank,
    placement_pairs,
    placement_rank_sum
};

// Every test, for readers of their names.
constexpr VerdictTest verdict_tests[] = {VerdictTest::low_third_swap, VerdictTest::rank_sum,
                                         VerdictTest::signed_rank, VerdictTest::placement_pairs,
                                         VerdictTest::placement_rank_sum};

// One label of one executable.
struct FigureSummary {
    double median = 0;
    double min = 0;
    double max = 0;
    // The median with its distribution-free interval, gross of the reading cost.
    Estimate gross;
    // The median net of the reading cost with its distribution-free interval: of the runs' figures
    // each less the cost measured right before it. For a comparison saved without those costs,
    // the figure's median interval minus the session cost's, holding with at least the sum of
    // both confidences minus one.
    Estimate net;
    bool net_above_zero = false;  // the whole net interval lies above zero
    PlacementFigure placement;    // per layout of the executable, and its spread over them
};

// One label of a candidate against the baseline.
struct RowComparison {
    std::optional<double> ratio;  // median / baseline's median; none if the baseline's is 0
    MannWhitney test;             // the candidate's net figures against the baseline's
    // The swap test of the rounds' low-third means; only where the rounds pair the builds.
    std::optional<SwapTest> paired_test;
    VerdictTest verdict_test = VerdictTest::rank_sum;  // which of the two gave the verdict
    // The verdict's p-value adjusted by Bonferroni over the eleven rows and for the looks (over the
    // share of the error the look the rounds ended at spends): the verdict can be faster or
    // slower when it is below family_error and the row's interval lies clear of 1.
    double adjusted_p_value = 1;
    Verdict verdict = Verdict::no_clear_difference;
    // The paired estimate of the ratio: the ratio of the builds' low-third means of their log
    // figures with the interval that inverts the same swap test, at the simultaneous confidence
    // of the verdicts (1 - family_error * share / 11), taken back to a ratio. Only for two
    // executables run alternately in this session, whose rounds pair them.
    std::optional<Estimate> paired_ratio;
    // The ratio of the builds' quiet net figures (net_ratio_test in swap_test.h: each build's
    // low-third level less the low-third level of the session's reading-cost batches) with the
    // interval of the swap test at the confidence of paired_ratio; only where the rounds pair the
    // builds and both quiet net figures lie above zero.
    std::optional<Estimate> paired_net_ratio;
    // The net ratio: paired_net_ratio's where the rounds pair the builds, else net median /
    // baseline's net median, only when both lie clearly above zero.
    std::optional<double> net_ratio;
    // Whether the verdict holds over the builds' layouts, or is smaller than where code lies.
    RowPlacement placement;
    // The difference holds in every placement and a build's placements clearly differ (below
    // placement_level): only then is the holding worth telling, elsewhere the spread is noise.
    bool holds_over_clear_placements = false;
    // Instructions per call / the baseline's; only where both were counted.
    std::optional<double> count_ratio;
};

// The p-value of the test the row's verdict comes from, before any adjustment.
double verdict_p_value(const RowComparison& row);

// The ratio the row's verdict is held against the floor with: the paired estimate where the
// rounds pair the builds, else the ratio of medians; none when neither exists.
std::optional<double> verdict_ratio(const RowComparison& row);

struct GeometricMean {
    std::optional<double> ratio;  // of the eleven ratios
    // The paired estimate of the geometric mean, from each run's mean log figure over the rows.
    std::optional<Estimate> paired_ratio;
    std::optional<double> net_ratio;  // of the net ratios there are
    std::size_t net_labels = 0;       // how many rows the net ratio is taken over
};

// Why no row of a candidate can show a clear difference: the test's units (runs, rounds or, in
// the kernel runner, placements) of each side, the smallest p-value they can give against the
// level of a row, and how many would do.
struct TooFewUnits {
    bool placements = false;  // the units are the kernel runner's placements
    std::size_t baseline = 0;
    std::size_t candidate = 0;
    double smallest_p_value = 1;
    double level = 0;  // row_level of the look's share
    unsigned needed = 0;
};

// A candidate against the baseline.
struct CandidateComparison {
    bool paired = false;  // its rounds alternated with the baseline's in this session
    std::array<RowComparison, label_count> rows{};
    GeometricMean geometric_mean;
    // Whether any row could show a clear difference with these numbers of runs at all.
    bool can_reach_level = false;
    std::optional<TooFewUnits> too_few;  // where it cannot
    double floor = 0;                    // the practical floor its verdicts were held to
};

enum class Role { baseline, candidate };

// Everything about one executable of a comparison, in one place.
struct Executable {
    Program program;  // what was read: its path or saved source, build record, runs, reading cost
    ProgramFindings findings;  // its counts and hot loops
    Role role = Role::candidate;
    std::string name;  // its short name in headings (executable_names.h)
    std::array<FigureSummary, label_count> figures{};     // empty in a comparison of code alone
    Estimate reading_cost;                                // the cost its net figures subtract
    std::optional<CandidateComparison> against_baseline;  // a candidate's; none for the baseline
    std::optional<ExecutableCode> code;                   // none when the code was not looked at
    std::optional<ExecutableHotSpots> hot_spots;          // none when no runs were sampled
    // A stored build measured again: each row's median in the stored comparison, beside the
    // figures it has now.
    std::optional<std::array<double, label_count>> then;
    // A loaded executable whose session paid a counter reading (or, in the kernel runner, an
    // empty span) further from what this session pays than two states of the processor lie apart
    // (other_machine_state): the cost now; none otherwise.
    std::optional<double> other_state_cost_now;

    const std::string& path() const { return program.path; }
    bool is_baseline() const { return role == Role::baseline; }
};

struct Comparison {
    Session session;
    std::vector<Executable> executables;  // the baseline first, then the candidates
    Estimate reading_cost;                // this session's
    // What the gate (--fail-if-slower) found, judged once after the code is read, so that every
    // rendering and the exit status tell the same; none without a gate.
    std::optional<GateResult> gate;
    // The rows where the session's reading cost is more than half the baseline's median: there the
    // ratios say more about the reading than about the kernel.
    std::vector<std::size_t> reading_dominated_rows;
    // The states of the processor the session's reading-cost batches fall into (reading_groups.h):
    // two or more say the subtracted cost is less certain than its interval.
    std::vector<ReadingGroup> reading_states;
    double quiet_reading_cost = 0;  // quiet_cost of the session's reading cost

    const Executable& baseline() const { return executables.front(); }
};

// The executables of `programs` with their roles (the first is the baseline) and names, without
// figures: what a comparison of code starts from.
std::vector<Executable> executables_of(std::vector<Program> programs);

// The confidence of a candidate's per-round intervals, the same for every row (the rounds are
// the same); none when it has none.
std::optional<double> paired_confidence(const CandidateComparison& candidate);

// Whether some executable's runs ran more than one layout: then the figures have a placement.
bool measured_over_layouts(const Comparison& comparison);

// The least confidence of any net interval of the comparison: what a table of them holds with.
double net_confidence(const Comparison& comparison);

// Everything about these runs; programs[0] is the baseline.
Comparison compare(Session session, std::vector<Program> programs);

// Adds each executable's code (in order; see code_summary.h).
void attach_code(Comparison& comparison, std::vector<ExecutableCode> code);

// The quiet level of a session's reading cost: the exponential of the low-third mean of the logs of
// its batches.
double quiet_cost(const ReadingCost& cost);

// The estimate of a reading cost: the median batch and its interval.
Estimate reading_cost_estimate(const ReadingCost& cost);

// The fewest runs of each of two executables with which the corrected test can find a difference
// in any row at the level of a look spending `share` of the error: the smallest n whose smallest
// p-value (of the test used, paired or not) lies below family_error * share / label_count.
unsigned runs_needed(bool paired = false, double share = 1);
