// The command line: what each option sets and where a saved baseline takes its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

TEST(Options, DefaultsAreTheDocumentedOnes) {
    const Result<Options> parsed = parse_options({"a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->runs, 0u);  // rounds until the stopping rule stops
    EXPECT_EQ(parsed->timeout_seconds, default_timeout_seconds);
    EXPECT_EQ(parsed->stopping.max_seconds, 0);  // the time of the default rounds
    EXPECT_EQ(parsed->stopping.floor, default_floor);
    EXPECT_EQ(parsed->stopping.target_width, default_target_width);
    EXPECT_EQ(parsed->processor, -1);
    EXPECT_EQ(parsed->json_path, "");
    EXPECT_EQ(parsed->csv_path, "");
    EXPECT_EQ(parsed->layouts, all_layouts);
    EXPECT_FALSE(parsed->seed.has_value());
    EXPECT_NE(usage().find("time of " + std::to_string(default_rounds) +
                           " rounds at the warm-up's pace)"),
              std::string::npos);
    EXPECT_NE(usage().find("smallest difference a verdict names (default 1)"), std::string::npos);
    EXPECT_NE(usage().find("a row is settled (default 4)"), std::string::npos);
}

// The settings of the stopping rule and the processor, and what is wrong with a bad one.
TEST(Options, ReadsTheStoppingRuleAndTheProcessor) {
    const Result<Options> parsed = parse_options(
        {"--max-time", "30", "--floor=2.5", "--width", "3", "--cpu", "1", "a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->runs, 0u);
    EXPECT_EQ(parsed->stopping.max_seconds, 30);
    EXPECT_DOUBLE_EQ(parsed->stopping.floor, 0.025);
    EXPECT_DOUBLE_EQ(parsed->stopping.target_width, 0.03);
    EXPECT_EQ(parsed->processor, 1);
    EXPECT_EQ(parse_options({"--floor", "0", "a", "b"})->stopping.floor, 0);
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--floor", "100", "a", "b"}, "--floor needs a percentage from 0 and below 100, not \"100\""},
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
    EXPECT_EQ(parsed->json_path, "out.json");
    EXPECT_EQ(parsed->csv_path, "out.csv");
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
    EXPECT_EQ(parsed->svg_path, "c.svg");
    EXPECT_EQ(parsed->html_path, "c.html");
    EXPECT_EQ(parse_options({"a", "b"})->svg_path, "");
    EXPECT_EQ(parse_options({"a", "b"})->html_path, "");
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

// Two of several executables for --disasm; with --disasm alone.
TEST(Options, SidesChooseTwoForDisasm) {
    const Result<Options> parsed = parse_options({"--disasm", "f", "--sides", "3,b", "a", "b", "c"});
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
