// The command line: what each option sets and where a saved baseline takes its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "runner_settings.h"

namespace {

// The output files asked for, as given: "--json out.json, --csv out.csv".
std::string outputs_of(const Options& options) {
    std::string text;
    for (const NamedOutput& output : options.outputs) {
        text += (text.empty() ? "" : ", ") + output.option + " " + output.path;
    }
    return text;
}

TEST(Options, DefaultsAreTheDocumentedOnes) {
    const Result<Options> parsed = parse_options({"a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->runs, 0u);  // rounds until the stopping rule stops
    EXPECT_EQ(parsed->timeout_seconds, default_timeout_seconds);
    EXPECT_EQ(parsed->stopping.max_seconds, 0);  // the time of the default rounds
    EXPECT_EQ(parsed->stopping.floor, default_floor);
    EXPECT_EQ(parsed->stopping.target_width, default_target_width);
    EXPECT_EQ(parsed->processor, -1);
    EXPECT_TRUE(parsed->outputs.empty());
    EXPECT_EQ(parsed->layouts, all_layouts);
    EXPECT_FALSE(parsed->seed.has_value());
    EXPECT_NE(usage().find("time of " + std::to_string(default_rounds) +
                           " rounds at the warm-up's pace)"),
              std::string::npos);
    EXPECT_NE(usage().find("smallest difference a verdict names (default 1, in the\n"
                           "                     kernel runner 0.5)"),
              std::string::npos);
    EXPECT_NE(usage().find("a row is settled (default 4)"), std::string::npos);
}

// The settings of the stopping rule and the processor, and what is wrong with a bad one.
TEST(Options, ReadsTheStoppingRuleAndTheProcessor) {
    const Result<Options> parsed =
        parse_options({"--max-time", "30", "--floor=2.5", "--width", "3", "--cpu", "1", "a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->runs, 0u);
    EXPECT_EQ(parsed->stopping.max_seconds, 30);
    EXPECT_DOUBLE_EQ(parsed->stopping.floor, 0.025);
    EXPECT_DOUBLE_EQ(parsed->stopping.target_width, 0.03);
    EXPECT_EQ(parsed->processor, 1);
    EXPECT_EQ(parse_options({"--floor", "0", "a", "b"})->stopping.floor, 0);
    // The kernel runner holds its verdicts to half a percent unless --floor names a floor, the
    // whole runs' 1% among them.
    for (const auto& [arguments, floor] : std::vector<std::pair<std::vector<std::string>, double>>{
             {{"a", "b"}, 0.005},
             {{"--floor", "2", "a", "b"}, 0.02},
             {{"--floor", "1", "a", "b"}, 0.01},
             {{"--floor", "0", "a", "b"}, 0}}) {
        const Result<Options> options = parse_options(arguments);
        ASSERT_TRUE(options) << options.error();
        EXPECT_DOUBLE_EQ(runner_stopping(options->stopping).floor, floor) << arguments[1];
        EXPECT_EQ(runner_stopping(options->stopping).target_width, options->stopping.target_width);
    }
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--floor", "100", "a", "b"},
         "--floor needs a percentage from 0 and below 100, not \"100\""},
        {{"--width", "0", "a", "b"}, "--width needs a percentage above 0 and below 100, not \"0\""},
        {{"--width=-1", "a", "b"}, "--width needs a percentage above 0 and below 100, not \"-1\""},
        {{"--max-time", "0", "a", "b"},
         "--max-time needs a number of seconds above 0 (at most a day), not \"0\""},
        {{"--cpu", "x", "a", "b"}, "--cpu needs a processor's number (0, 1, ...), not \"x\""},
        {{"--cpu", "-1", "a", "b"}, "--cpu needs a processor's number (0, 1, ...), not \"-1\""},
    };
    for (const auto& [arguments, error] : bad) {
        const Result<Options> options = parse_options(arguments);
        ASSERT_FALSE(options);
        EXPECT_EQ(options.error(), error);
    }
}

TEST(Options, ReadsEachOptionInBothForms) {
    const Result<Options> parsed = parse_options(
        {"--runs", "12", "--timeout=2.5", "--json=out.json", "--csv", "out.csv", "a", "b", "c"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->runs, 12u);
    EXPECT_EQ(parsed->timeout_seconds, 2.5);
    EXPECT_EQ(outputs_of(*parsed), "--json out.json, --csv out.csv");
    ASSERT_EQ(parsed->sources.size(), 3u);
    EXPECT_EQ(parsed->sources[2].path, "c");
}

TEST(Options, ReadsTheLayoutsAndTheSeed) {
    const Result<Options> parsed =
        parse_options({"--layouts", "0", "--seed=9007199254740991", "a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->layouts, 0u);
    EXPECT_EQ(parsed->seed, largest_seed);
}

TEST(Options, ReadsTheChartAndThePage) {
    const Result<Options> parsed = parse_options({"--svg", "c.svg", "--html=c.html", "a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(outputs_of(*parsed), "--svg c.svg, --html c.html");
}

// A saved baseline stands where its option stands among the executables.
TEST(Options, LoadTakesThePlaceOfAnExecutable) {
    const Result<Options> first = parse_options({"--load", "old.json", "new"});
    ASSERT_TRUE(first) << first.error();
    ASSERT_EQ(first->sources.size(), 2u);
    EXPECT_TRUE(first->sources[0].saved);
    EXPECT_EQ(first->sources[0].path, "old.json");
    EXPECT_FALSE(first->sources[1].saved);

    const Result<Options> second = parse_options({"new", "--load=old.json"});
    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(second->sources[0].saved);
    EXPECT_TRUE(second->sources[1].saved);
}

TEST(Options, AfterTwoDashesEverythingIsAPath) {
    const Result<Options> parsed = parse_options({"--", "--runs", "-x"});
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->sources.size(), 2u);
    EXPECT_EQ(parsed->sources[0].path, "--runs");
    EXPECT_EQ(parsed->sources[1].path, "-x");
}

TEST(Options, CodeAndDisasmChooseWhatIsShown) {
    EXPECT_EQ(parse_options({"a", "b"})->mode, Mode::figures);
    const Result<Options> code = parse_options({"a", "--code", "b", "c"});
    ASSERT_TRUE(code) << code.error();
    EXPECT_EQ(code->mode, Mode::code);
    EXPECT_EQ(code->sources.size(), 3u);
    const Result<Options> disasm = parse_options({"--disasm=TreeNode::~TreeNode", "a", "b"});
    ASSERT_TRUE(disasm) << disasm.error();
    EXPECT_EQ(disasm->mode, Mode::disassembly);
    EXPECT_EQ(disasm->function, "TreeNode::~TreeNode");
    EXPECT_EQ(parse_options({"--disasm", "--code", "a", "b"})->function, "--code");
}

// The message of a refused command line; empty for a sound one.
std::string error_of(const std::vector<std::string>& arguments) {
    const Result<Options> parsed = parse_options(arguments);
    return parsed ? "" : parsed.error();
}

// A ratio of 1 or more: 1 fails on any clearly slower row. Only with a comparison of figures.
TEST(Options, FailIfSlowerTakesARatioOfOneOrMore) {
    EXPECT_FALSE(parse_options({"a", "b"})->fail_if_slower);
    const Result<Options> parsed = parse_options({"--fail-if-slower", "1.05", "a", "b", "c"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->fail_if_slower, 1.05);
    EXPECT_EQ(parse_options({"--fail-if-slower=1", "a", "b"})->fail_if_slower, 1.0);
    for (const char* refused : {"0.99", "0", "-1", "1.05x", "", "1001", "nan", "inf"}) {
        EXPECT_EQ(error_of({std::string("--fail-if-slower=") + refused, "a", "b"}),
                  std::string("--fail-if-slower needs a ratio from 1 to 1000 (1.05: 5% slower), "
                              "not \"") +
                      refused + "\"");
    }
    EXPECT_EQ(error_of({"--code", "--fail-if-slower", "1.1", "a", "b"}),
              "--fail-if-slower goes with a comparison of figures, not with --code");
}

// A second value would silently replace the first (a second --json never writes the first
// file), and of two options that contradict each other one would be silently ignored: both are
// refused. --load alone repeats, each a baseline in an executable's place.
TEST(Options, RefusesRepeatsAndContradictions) {
    const std::string twice = " is given twice; give each option once";
    const std::string stopping_rule =
        " cannot be combined: a fixed number of rounds leaves out the stopping rule, whose ";
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--json", "r1", "--json", "r2", "a", "b"}, "--json" + twice},
        {{"--markdown=r1", "--markdown", "r1", "a", "b"}, "--markdown" + twice},
        {{"--runs", "9", "--runs=12", "a", "b"}, "--runs" + twice},
        {{"--fail-if-slower", "1.1", "--fail-if-slower", "1.2", "a", "b"},
         "--fail-if-slower" + twice},
        {{"--no-count", "a", "--no-count", "b"}, "--no-count" + twice},
        {{"--code", "--code", "a", "b"}, "--code" + twice},
        {{"-h", "--help"}, "--help" + twice},
        {{"--count", "full", "--no-count", "a", "b"},
         "--count and --no-count cannot be combined: one asks for counts, the other for none"},
        {{"--no-count", "--count=instructions", "a", "b"},
         "--count and --no-count cannot be combined: one asks for counts, the other for none"},
        {{"--runs", "20", "--max-time", "60", "a", "b"},
         "--runs and --max-time" + stopping_rule + "time budget it is"},
        {{"--width=2", "--runs", "20", "a", "b"},
         "--runs and --width" + stopping_rule + "settled width it is"},
    };
    for (const auto& [arguments, error] : refused) {
        EXPECT_EQ(error_of(arguments), error);
    }
    const Result<Options> loaded = parse_options({"--load", "x.json", "--load=y.json", "c"});
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->sources.size(), 3u);
}

// --history --measure-again: the stored builds by --last or by each --tag, the kernel runner's
// options and executables beside them; the options of whole runs, a gate or a loaded baseline
// refused, and --last or a second --tag anywhere else.
TEST(Options, MeasureAgainChoosesStoredBuildsByLastOrByTag) {
    const Result<Options> last =
        parse_options({"--history", "h.db", "--measure-again", "--placements", "12", "--max-time",
                       "20", "--plant", "cpi=1.5", "--json", "s.json", "build/first/ccbench"});
    ASSERT_TRUE(last) << last.error();
    EXPECT_TRUE(last->measure_again);
    EXPECT_EQ(last->last, default_last);
    EXPECT_EQ(last->placements, 12u);
    ASSERT_EQ(last->sources.size(), 1u);
    const Result<Options> tags = parse_options(
        {"--history", "h.db", "--measure-again", "--tag", "c3", "--tag=c1", "--build", "first"});
    ASSERT_TRUE(tags) << tags.error();
    EXPECT_EQ(tags->tags, (std::vector<std::string>{"c3", "c1"}));
    const Result<Options> two =
        parse_options({"--history", "h.db", "--measure-again", "--last", "2"});
    ASSERT_TRUE(two) << two.error();
    EXPECT_EQ(two->last, 2u);

    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--history", "h.db", "--measure-again", "--last", "2", "--tag", "c1"},
         "--last and --tag cannot be combined: --last N measures the latest N stored builds "
         "again, --tag TEXT the latest of each tag"},
        {{"--history", "h.db", "--measure-again", "--last", "33"},
         "--last needs a whole number from 1 to 32, not \"33\""},
        {{"--history", "h.db", "--measure-again", "--whole-runs"},
         "--whole-runs goes with a comparison, not with --history --measure-again"},
        {{"--history", "h.db", "--measure-again", "--fail-if-slower", "1.05"},
         "--fail-if-slower goes with a comparison, not with --history --measure-again"},
        {{"--history", "h.db", "--measure-again", "--load", "x.json"},
         "--load goes with a comparison, not with --history --measure-again"},
        {{"--history", "h.db", "--last", "2"}, "--last goes with --history --measure-again"},
        {{"--history", "h.db", "--tag", "c1", "--tag", "c2"},
         "--tag is given twice; give each option once (--history --measure-again takes a --tag "
         "for each stored build it measures again)"},
        {{"--history", "h.db", "--placements", "12"},
         "--placements goes with a comparison, not with --history"},
        {{"--measure-again", "a", "b"}, "--measure-again goes with --history"},
        {{"--store", "h.db", "--tag", "c1", "--tag", "c2", "a", "b"},
         "--tag is given twice; give each option once (--history --measure-again takes a --tag "
         "for each stored build it measures again)"},
    };
    for (const auto& [arguments, error] : refused) {
        EXPECT_EQ(error_of(arguments), error);
    }
}

// The kernel runner's sweeps and placements, and the verdict benchmark's plant: each row once, a
// factor from 1 to 2; refused with the whole runs, where there is no call to spin in.
TEST(Options, ReadsTheRunnersSweepsAndThePlant) {
    const Result<Options> parsed =
        parse_options({"--sweeps", "8", "--plant", "cmin(0)=1.02,flops=1.005,cpi=1", "a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->sweeps, 8u);
    ASSERT_EQ(parsed->plant.size(), 3u);
    EXPECT_EQ(parsed->plant[0].label, 3u);
    EXPECT_DOUBLE_EQ(parsed->plant[0].factor, 1.02);
    EXPECT_EQ(parsed->plant[1].label, 10u);
    EXPECT_DOUBLE_EQ(parsed->plant[1].factor, 1.005);
    EXPECT_DOUBLE_EQ(parsed->plant[2].factor, 1);
    const Result<Options> defaults = parse_options({"a", "b"});
    EXPECT_EQ(defaults->sweeps, default_sweeps);
    EXPECT_TRUE(defaults->plant.empty());
    const std::string plant =
        "--plant needs LABEL=FACTOR[,LABEL=FACTOR...], each a row once with a factor from 1 to 2 "
        "(cpi=1.02,flops=1.02), not ";
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--sweeps", "0", "a", "b"}, "--sweeps needs a whole number from 1 to 64, not \"0\""},
        // Fewer than 9 pairs of placements cannot call a row of the 11.
        {{"--placements", "8", "a", "b"},
         "--placements needs a whole number from 9 to 64, not \"8\""},
        {{"--sweeps=65", "a", "b"}, "--sweeps needs a whole number from 1 to 64, not \"65\""},
        {{"--plant", "cpi=2.5", "a", "b"}, plant + "\"cpi=2.5\""},
        {{"--plant", "cpi=0.98", "a", "b"}, plant + "\"cpi=0.98\""},
        {{"--plant", "cpi", "a", "b"}, plant + "\"cpi\""},
        {{"--plant", "pi=1.02", "a", "b"}, plant + "\"pi=1.02\""},
        {{"--plant", "cpi=1.02,cpi=1.01", "a", "b"}, plant + "\"cpi=1.02,cpi=1.01\""},
        {{"--plant", "cpi=1.02,", "a", "b"}, plant + "\"cpi=1.02,\""},
        {{"--plant=", "a", "b"}, plant + "\"\""},
        {{"--plant", "cpi=1.02", "--whole-runs", "a", "b"},
         "--whole-runs and --plant cannot be combined: the plant is made in the kernel runner's "
         "calls"},
        {{"--runs", "9", "--plant", "cpi=1.02", "a", "b"},
         "--runs and --plant cannot be combined: --runs measures whole runs, and the plant is "
         "made in the kernel runner's calls"},
        {{"--sweeps", "2", "--whole-runs", "a", "b"},
         "--whole-runs and --sweeps cannot be combined: the sweeps are the kernel runner's"},
    };
    for (const auto& [arguments, error] : refused) {
        const Result<Options> options = parse_options(arguments);
        ASSERT_FALSE(options);
        EXPECT_EQ(options.error(), error);
    }
}

// A gate that could not fail has not passed: with a fixed number of rounds too few for a paired
// row to show a difference, --fail-if-slower is refused before any run. A saved baseline's runs
// are known only once it is read: its gate is judged after the rounds, undecided where too few.
TEST(Options, FailIfSlowerNeedsRoundsThatCanFailIt) {
    const std::string eight =
        "--fail-if-slower cannot fail with --runs 8: with so few rounds no row can show a clear "
        "difference; give --runs 9 or more, or no --runs for the stopping rule";
    EXPECT_EQ(error_of({"--runs", "8", "--fail-if-slower", "1.05", "a", "b"}), eight);
    EXPECT_EQ(error_of({"--fail-if-slower=1", "--runs=8", "a", "--load", "old.json", "b"}), eight);
    for (const std::vector<std::string>& accepted :
         {std::vector<std::string>{"--runs", "9", "--fail-if-slower", "1.05", "a", "b"},
          {"--fail-if-slower", "1.05", "a", "b"},
          {"--runs", "3", "--fail-if-slower", "1.05", "--load", "old.json", "b"},
          {"--runs", "8", "a", "b"}}) {
        EXPECT_EQ(error_of(accepted), "") << accepted[1];
    }
}

// Two of several executables for --disasm; with --disasm alone.
TEST(Options, SidesChooseTwoForDisasm) {
    const Result<Options> parsed =
        parse_options({"--disasm", "f", "--sides", "3,b", "a", "b", "c"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->sides, std::vector<std::string>({"3", "b"}));
    for (const char* refused : {"a", ",b", "a,", "a,b,c"}) {
        EXPECT_NE(error_of({"--disasm", "f", "--sides", refused, "a", "b", "c"}), "") << refused;
    }
    EXPECT_EQ(error_of({"--sides", "1,2", "a", "b"}), "--sides goes with --disasm");
}

TEST(Options, HelpNeedsNoExecutables) {
    const Result<Options> parsed = parse_options({"--help"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_TRUE(parsed->help);
}

}  // namespace
