// The gate (--fail-if-slower RATIO): its rule on one row, and through the whole tool its exit
// status and what it lists on standard error, one case a row.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "comparison.h"
#include "gate.h"
#include "markup_check.h"
#include "process.h"
#include "report_labels.h"
#include "report_script.h"
#include "test_files.h"

namespace {

const std::string tool = COMPARE_PROGRAM;
constexpr double tool_time_limit = hang_guard_seconds;

// An executable in the test's folder, and what becomes of it: a script printing the same report
// in every run, scaled; a failing one; or a copy of the fake with the kernels' code, whose name
// makes it twice as slow.
enum class Kind { report, failing, same_code, same_code_slower };

struct Executable {
    Kind kind;
    int scale_percent = 100;  // of a report
};

struct GateCase {
    const char* name;
    std::vector<Executable> executables;  // the first is the baseline
    const char* ratio;
    int status;
    // The gate's listing on standard error, exactly; empty: none.
    std::string listing;
    // Texts the printed comparison must hold: a verdict of the table (after its column's two
    // spaces), the gate's notes.
    std::vector<std::string> in_output;
};

class Gate : public ::testing::TestWithParam<GateCase> {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string make(const Executable& executable, std::size_t index) {
        // A folder each, which names it in the output.
        const std::string folder = folder_ + "/b" + std::to_string(index) +
                                   (executable.kind == Kind::same_code_slower ? "-slower" : "");
        std::filesystem::create_directory(folder);
        const std::string path = folder + "/ccbench";
        switch (executable.kind) {
            case Kind::report:
            case Kind::failing: {
                std::ofstream(path)
                    << (executable.kind == Kind::report ? report_script(executable.scale_percent)
                                                        : std::string("#!/bin/sh\nexit 1\n"));
                chmod(path.c_str(), 0755);
                return path;
            }
            case Kind::same_code:
            case Kind::same_code_slower:
                std::filesystem::copy_file(FAKE_KERNELS_PROGRAM, path);
                return path;
        }
        return path;
    }

    std::string folder_;
};

// Each row of a slower candidate as the listing shows it.
std::string listed(const char* candidate, const char* ratio) {
    std::string text;
    for (const char* label : eleven_labels) {
        text += std::string("  ") + label + "  " + candidate + "  ratio " + ratio + "\n";
    }
    return text;
}

TEST_P(Gate, ExitsWithItsStatus) {
    const GateCase& gate = GetParam();
    // 9 rounds: the fewest with which the paired test of the rounds can show a difference.
    std::vector<std::string> arguments = {tool, "--runs", "9", "--fail-if-slower", gate.ratio};
    for (std::size_t index = 0; index < gate.executables.size(); ++index) {
        arguments.push_back(make(gate.executables[index], index));
    }
    const ProcessResult result = run_process(arguments, {}, tool_time_limit);
    EXPECT_EQ(result.exit_status, gate.status) << result.err;
    const std::size_t start = result.err.find("ccbench-compare: --fail-if-slower");
    EXPECT_EQ(start == std::string::npos ? "" : result.err.substr(start), gate.listing);
    // Notes unwrapped: their lines go on after four spaces.
    std::string unwrapped = result.out;
    for (std::size_t at; (at = unwrapped.find("\n    ")) != std::string::npos;) {
        unwrapped.replace(at, 5, " ");
    }
    for (const std::string& text : gate.in_output) {
        EXPECT_NE(unwrapped.find(text), std::string::npos) << text << "\n" << result.out;
    }
}

const std::string failed_b1 =
    "--fail-if-slower 1.500: failed, 11 rows are clearly slower than the baseline (b0) by more "
    "than that: b1 in inc (ratio 2.000), vinc (ratio 2.000), copy (ratio 2.000),";
const std::string head_two_b1 =
    "ccbench-compare: --fail-if-slower 1.500: 11 rows are clearly slower than the baseline (b0) "
    "by more than that:\n";

INSTANTIATE_TEST_SUITE_P(
    Statuses, Gate,
    ::testing::Values(
        // Twice the figures: clearly slower, beyond 1.5, within 2.5.
        GateCase{"ClearlySlowerAboveTheRatio",
                 {{Kind::report}, {Kind::report, 200}},
                 "1.5",
                 3,
                 head_two_b1 + listed("b1", "2.000"),
                 {"  slower", failed_b1}},
        GateCase{"ClearlySlowerBelowTheRatio",
                 {{Kind::report}, {Kind::report, 200}},
                 "2.5",
                 0,
                 "",
                 {"  slower",
                  "--fail-if-slower 2.500: passed, no row is clearly slower than the "
                  "baseline (b0) by more than that"}},
        // The same figures: no clear difference, even at a ratio of 1.
        GateCase{"NoClearDifference",
                 {{Kind::report}, {Kind::report}},
                 "1",
                 0,
                 "",
                 {"  no clear difference", "--fail-if-slower 1.000: passed"}},
        // Clearly faster is never too slow.
        GateCase{"ClearlyFaster",
                 {{Kind::report}, {Kind::report, 50}},
                 "1",
                 0,
                 "",
                 {"  faster", "--fail-if-slower 1.000: passed"}},
        // The same code, twice the figures: excused, and a note says why.
        GateCase{"IdenticalCode",
                 {{Kind::same_code}, {Kind::same_code_slower}},
                 "1.5",
                 0,
                 "",
                 {"--fail-if-slower 1.500: passed",
                  "but its code for those rows is the baseline's byte for byte apart from "
                  "addresses"}},
        // Of three, only the slower candidate is listed.
        GateCase{"OneOfTwoCandidates",
                 {{Kind::report}, {Kind::report, 200}, {Kind::report, 101}},
                 "1.5",
                 3,
                 head_two_b1 + listed("b1", "2.000"),
                 {"b2 / b0", failed_b1}},
        // A run that fails ends the comparison with 1 before any gate.
        GateCase{"FailedRunWins",
                 {{Kind::report}, {Kind::report, 200}, {Kind::failing}},
                 "1.5",
                 1,
                 "",
                 {}}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return info.param.name; });

// One candidate's row as the analysis left it, and what the gate makes of it at 1.05.
struct RuleCase {
    const char* name;
    Verdict verdict;
    std::optional<double> ratio;         // of the medians
    std::optional<double> paired_ratio;  // the per-round estimate, where the rounds pair
    bool same_code;
    const char* outcome;  // "failing", "excused" or "passes"
    double listed_ratio;  // the ratio the gate reports, when it lists the row
    // Whether the candidate's runs are enough for any row to show a clear difference, and what
    // the gate then says.
    bool can_reach_level = true;
    GateOutcome gate = GateOutcome::passed;
};

class GateRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(GateRule, JudgesTheRowByItsVerdictsRatio) {
    const RuleCase& rule = GetParam();
    Comparison comparison;
    comparison.executables.resize(2);
    CandidateComparison against;
    against.can_reach_level = rule.can_reach_level;
    RowComparison& row = against.rows[3];
    row.verdict = rule.verdict;
    row.ratio = rule.ratio;
    if (rule.paired_ratio) {
        const double value = *rule.paired_ratio;
        row.paired_ratio = Estimate{value, value, value, 0.99};
    }
    comparison.executables[1].against_baseline = against;
    comparison.executables[1].code.emplace();
    comparison.executables[1].code->same_labels[3] = rule.same_code;

    const GateResult gate = apply_gate(comparison, 1.05);
    const std::string outcome = rule.outcome;
    const std::vector<GateRow>& listed = outcome == "failing" ? gate.failing : gate.excused;
    EXPECT_EQ(gate.failing.size() + gate.excused.size(), outcome == "passes" ? 0u : 1u);
    if (outcome != "passes") {
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].candidate, 1u);
        EXPECT_EQ(listed[0].label, 3u);
        EXPECT_EQ(listed[0].ratio, rule.listed_ratio);
    }
    EXPECT_EQ(gate.outcome, rule.gate);
    EXPECT_EQ(gate.unjudged,
              rule.can_reach_level ? std::vector<std::size_t>{} : std::vector<std::size_t>{1});
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GateRule,
    ::testing::Values(
        RuleCase{"SlowerBeyond", Verdict::slower, 1.2, std::nullopt, false, "failing", 1.2, true,
                 GateOutcome::failed},
        RuleCase{"SlowerWithin", Verdict::slower, 1.04, std::nullopt, false, "passes", 0},
        RuleCase{"SlowerAtTheRatio", Verdict::slower, 1.05, std::nullopt, false, "passes", 0},
        RuleCase{"NoClearDifferenceBeyond", Verdict::no_clear_difference, 1.5, std::nullopt, false,
                 "passes", 0},
        RuleCase{"FasterBeyond", Verdict::faster, 1.5, std::nullopt, false, "passes", 0},
        RuleCase{"NoRatio", Verdict::slower, std::nullopt, std::nullopt, false, "passes", 0},
        // Where the rounds pair the builds the verdict goes by their estimate, and so does the
        // gate: medians 8% apart, rounds 3%, passes; the other way round, fails.
        RuleCase{"PairedWithinMediansBeyond", Verdict::slower, 1.08, 1.03, false, "passes", 0},
        RuleCase{"PairedBeyondMediansWithin", Verdict::slower, 1.03, 1.08, false, "failing", 1.08,
                 true, GateOutcome::failed},
        RuleCase{"SameCode", Verdict::slower, 1.5, 1.5, true, "excused", 1.5},
        // Runs too few for any row to show a difference: the gate could not have failed, so it
        // has not passed; a row failing it still fails it.
        RuleCase{"TooFewRuns", Verdict::no_clear_difference, 2.0, std::nullopt, false, "passes", 0,
                 false, GateOutcome::undecided},
        RuleCase{"TooFewRunsOneFailing", Verdict::slower, 1.2, std::nullopt, false, "failing", 1.2,
                 false, GateOutcome::failed}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// A candidate measured apart from the baseline (a saved or stored one, whose rounds do not pair
// them): its counter reading cost against the baseline's, and what the gate makes of a row
// clearly slower by 2.5 at 1.05. Costs as far apart as two states of the processor (10%) say the
// machine was in another state: the gate then judges neither way.
struct StateCase {
    const char* name;
    bool paired;
    double baseline_cost;
    double candidate_cost;
    GateOutcome outcome;
};

class GateAcrossStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(GateAcrossStates, JudgesOnlyRunsOfOneMachineState) {
    const StateCase& state = GetParam();
    Comparison comparison;
    comparison.executables.resize(2);
    comparison.executables[0].reading_cost.value = state.baseline_cost;
    comparison.executables[1].reading_cost.value = state.candidate_cost;
    CandidateComparison against;
    against.paired = state.paired;
    against.can_reach_level = true;
    against.rows[7].verdict = Verdict::slower;
    against.rows[7].ratio = 2.5;
    comparison.executables[1].against_baseline = against;
    comparison.executables[1].code.emplace();

    const GateResult gate = apply_gate(comparison, 1.05);
    EXPECT_EQ(gate.outcome, state.outcome);
    EXPECT_EQ(gate.failing.size(), state.outcome == GateOutcome::failed ? 1u : 0u);
    EXPECT_EQ(gate.across_states, state.outcome == GateOutcome::undecided
                                      ? std::vector<std::size_t>{1}
                                      : std::vector<std::size_t>{});
}

INSTANTIATE_TEST_SUITE_P(
    Costs, GateAcrossStates,
    ::testing::Values(StateCase{"OneState", false, 13951, 14500, GateOutcome::failed},
                      StateCase{"CostTwiceAsHighNow", false, 13951, 33910, GateOutcome::undecided},
                      StateCase{"CostHalfNow", false, 33910, 13951, GateOutcome::undecided},
                      StateCase{"JustApart", false, 10000, 11000, GateOutcome::undecided},
                      // Paired rounds share the machine's state, whatever it was.
                      StateCase{"PairedRounds", true, 13951, 33910, GateOutcome::failed},
                      StateCase{"CostUnknown", false, 0, 33910, GateOutcome::failed}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// A candidate whose code is the baseline's in every row can fail no gate, however few its runs.
TEST(GateRule, TheBaselinesCodeThroughoutIsDecidedWithAnyRuns) {
    Comparison comparison;
    comparison.executables.resize(2);
    comparison.executables[1].against_baseline = CandidateComparison{};
    comparison.executables[1].code.emplace();
    comparison.executables[1].code->same_labels.fill(true);
    EXPECT_EQ(apply_gate(comparison, 1.05).outcome, GateOutcome::passed);
    comparison.executables[1].code->same_labels[10] = false;
    EXPECT_EQ(apply_gate(comparison, 1.05).outcome, GateOutcome::undecided);
}

}  // namespace
