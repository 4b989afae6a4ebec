// The command line: what each option sets and where a saved baseline takes its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

TEST(Options, DefaultsAreTheDocumentedOnes) {
    const ParsedOptions parsed = parse_options({"a", "b"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.runs, default_runs);
    EXPECT_EQ(parsed.options.timeout_seconds, default_timeout_seconds);
    EXPECT_EQ(parsed.options.json_path, "");
    EXPECT_EQ(parsed.options.csv_path, "");
    EXPECT_NE(usage().find("(default " + std::to_string(default_runs) + ")"), std::string::npos);
}

TEST(Options, ReadsEachOptionInBothForms) {
    const ParsedOptions parsed = parse_options(
        {"--runs", "12", "--timeout=2.5", "--json=out.json", "--csv", "out.csv", "a", "b", "c"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.runs, 12u);
    EXPECT_EQ(parsed.options.timeout_seconds, 2.5);
    EXPECT_EQ(parsed.options.json_path, "out.json");
    EXPECT_EQ(parsed.options.csv_path, "out.csv");
    ASSERT_EQ(parsed.options.sources.size(), 3u);
    EXPECT_EQ(parsed.options.sources[2].path, "c");
}

TEST(Options, ReadsTheChartAndThePage) {
    const ParsedOptions parsed = parse_options({"--svg", "c.svg", "--html=c.html", "a", "b"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.svg_path, "c.svg");
    EXPECT_EQ(parsed.options.html_path, "c.html");
    EXPECT_EQ(parse_options({"a", "b"}).options.svg_path, "");
    EXPECT_EQ(parse_options({"a", "b"}).options.html_path, "");
}

// A saved baseline stands where its option stands among the executables.
TEST(Options, LoadTakesThePlaceOfAnExecutable) {
    const ParsedOptions first = parse_options({"--load", "old.json", "new"});
    ASSERT_EQ(first.error, "");
    ASSERT_EQ(first.options.sources.size(), 2u);
    EXPECT_TRUE(first.options.sources[0].saved);
    EXPECT_EQ(first.options.sources[0].path, "old.json");
    EXPECT_FALSE(first.options.sources[1].saved);

    const ParsedOptions second = parse_options({"new", "--load=old.json"});
    ASSERT_EQ(second.error, "");
    EXPECT_FALSE(second.options.sources[0].saved);
    EXPECT_TRUE(second.options.sources[1].saved);
}

TEST(Options, AfterTwoDashesEverythingIsAPath) {
    const ParsedOptions parsed = parse_options({"--", "--runs", "-x"});
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.options.sources.size(), 2u);
    EXPECT_EQ(parsed.options.sources[0].path, "--runs");
    EXPECT_EQ(parsed.options.sources[1].path, "-x");
}

TEST(Options, CodeAndDisasmChooseWhatIsShown) {
    EXPECT_EQ(parse_options({"a", "b"}).options.mode, Mode::figures);
    const ParsedOptions code = parse_options({"a", "--code", "b", "c"});
    ASSERT_EQ(code.error, "");
    EXPECT_EQ(code.options.mode, Mode::code);
    EXPECT_EQ(code.options.sources.size(), 3u);
    const ParsedOptions disasm = parse_options({"--disasm=TreeNode::~TreeNode", "a", "b"});
    ASSERT_EQ(disasm.error, "");
    EXPECT_EQ(disasm.options.mode, Mode::disassembly);
    EXPECT_EQ(disasm.options.function, "TreeNode::~TreeNode");
    EXPECT_EQ(parse_options({"--disasm", "--code", "a", "b"}).options.function, "--code");
}

// A ratio of 1 or more: 1 fails on any clearly slower row. Only with a comparison of figures.
TEST(Options, FailIfSlowerTakesARatioOfOneOrMore) {
    EXPECT_FALSE(parse_options({"a", "b"}).options.fail_if_slower);
    const ParsedOptions parsed = parse_options({"--fail-if-slower", "1.05", "a", "b", "c"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.fail_if_slower, 1.05);
    EXPECT_EQ(parse_options({"--fail-if-slower=1", "a", "b"}).options.fail_if_slower, 1.0);
    for (const char* refused : {"0.99", "0", "-1", "1.05x", "", "1001", "nan", "inf"}) {
        EXPECT_EQ(parse_options({std::string("--fail-if-slower=") + refused, "a", "b"}).error,
                  std::string("--fail-if-slower needs a ratio from 1 to 1000 (1.05: 5% slower), "
                              "not \"") +
                      refused + "\"");
    }
    EXPECT_EQ(parse_options({"--code", "--fail-if-slower", "1.1", "a", "b"}).error,
              "--fail-if-slower goes with a comparison of figures, not with --code");
}

// Two of several executables for --disasm; with --disasm alone.
TEST(Options, SidesChooseTwoForDisasm) {
    const ParsedOptions parsed = parse_options({"--disasm", "f", "--sides", "3,b", "a", "b", "c"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.sides, std::vector<std::string>({"3", "b"}));
    for (const char* refused : {"a", ",b", "a,", "a,b,c"}) {
        EXPECT_NE(parse_options({"--disasm", "f", "--sides", refused, "a", "b", "c"}).error, "")
            << refused;
    }
    EXPECT_EQ(parse_options({"--sides", "1,2", "a", "b"}).error, "--sides goes with --disasm");
}

TEST(Options, HelpNeedsNoExecutables) {
    const ParsedOptions parsed = parse_options({"--help"});
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.help);
}

}  // namespace
