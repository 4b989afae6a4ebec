// The command line: what each option sets and where a saved baseline takes its place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

TEST(Options, DefaultsAreTheDocumentedOnes) {
    const ParsedOptions parsed = parse_options({"a", "b"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.runs, 0u);  // rounds until the stopping rule stops
    EXPECT_EQ(parsed.options.timeout_seconds, default_timeout_seconds);
    EXPECT_EQ(parsed.options.stopping.max_seconds, default_max_seconds);
    EXPECT_EQ(parsed.options.stopping.floor, default_floor);
    EXPECT_EQ(parsed.options.stopping.target_width, default_target_width);
    EXPECT_EQ(parsed.options.processor, -1);
    EXPECT_EQ(parsed.options.json_path, "");
    EXPECT_EQ(parsed.options.csv_path, "");
    EXPECT_NE(usage().find("(default 120)"), std::string::npos);
    EXPECT_NE(usage().find("smallest difference a verdict names (default 1)"), std::string::npos);
    EXPECT_NE(usage().find("a row is settled (default 4)"), std::string::npos);
}

// The settings of the stopping rule and the processor, and what is wrong with a bad one.
TEST(Options, ReadsTheStoppingRuleAndTheProcessor) {
    const ParsedOptions parsed = parse_options(
        {"--max-time", "30", "--floor=2.5", "--width", "3", "--cpu", "1", "a", "b"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.runs, 0u);
    EXPECT_EQ(parsed.options.stopping.max_seconds, 30);
    EXPECT_DOUBLE_EQ(parsed.options.stopping.floor, 0.025);
    EXPECT_DOUBLE_EQ(parsed.options.stopping.target_width, 0.03);
    EXPECT_EQ(parsed.options.processor, 1);
    EXPECT_EQ(parse_options({"--floor", "0", "a", "b"}).options.stopping.floor, 0);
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
        EXPECT_EQ(parse_options(arguments).error, error);
    }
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

TEST(Options, HelpNeedsNoExecutables) {
    const ParsedOptions parsed = parse_options({"--help"});
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.help);
}

}  // namespace
