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
    EXPECT_EQ(parsed.options.layouts, all_layouts);
    EXPECT_FALSE(parsed.options.seed.has_value());
    EXPECT_NE(usage().find("(default " + std::to_string(default_runs) + ", or " +
                           std::to_string(runs_per_layout) + " of each layout"),
              std::string::npos);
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

TEST(Options, ReadsTheLayoutsAndTheSeed) {
    const ParsedOptions parsed = parse_options({"--layouts", "0", "--seed=9007199254740991", "a", "b"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.layouts, 0u);
    EXPECT_EQ(parsed.options.seed, largest_seed);
    EXPECT_FALSE(parsed.options.runs_given);
    EXPECT_TRUE(parse_options({"--runs", "9", "a", "b"}).options.runs_given);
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

TEST(Options, HelpNeedsNoExecutables) {
    const ParsedOptions parsed = parse_options({"--help"});
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.help);
}

}  // namespace
