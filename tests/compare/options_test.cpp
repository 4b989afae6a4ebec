// The command line: what each option sets and where a saved baseline takes its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

TEST(Options, DefaultsAreTheDocumentedOnes) {
    const Result<Options> parsed = parse_options({"a", "b"});
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->runs, default_runs);
    EXPECT_EQ(parsed->timeout_seconds, default_timeout_seconds);
    EXPECT_EQ(parsed->json_path, "");
    EXPECT_EQ(parsed->csv_path, "");
    EXPECT_EQ(parsed->layouts, all_layouts);
    EXPECT_FALSE(parsed->seed.has_value());
    EXPECT_NE(usage().find("(default " + std::to_string(default_runs) + ", or " +
                           std::to_string(runs_per_layout) + " of each layout"),
              std::string::npos);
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
    EXPECT_FALSE(parsed->runs_given);
    EXPECT_TRUE(parse_options({"--runs", "9", "a", "b"})->runs_given);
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
