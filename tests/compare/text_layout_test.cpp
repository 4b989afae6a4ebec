// The terminal layout: columns, titles, wrapping and number formats, exact to the byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executable_names.h"
#include "text_layout.h"

namespace {

// Each column is as wide as its widest cell and two spaces part the columns. "cmin(0)" makes the
// first column 7 wide, so "label" is followed by 2 + 2 spaces. The empty last cell adds nothing,
// so that line ends at the 5 with no trailing spaces.
TEST(LayOut, AlignsEachColumnToItsWidestCell) {
    EXPECT_EQ(
        lay_out({{"label", "median", "verdict"}, {"inc", "100", "faster"}, {"cmin(0)", "5", ""}},
                {Align::left, Align::right, Align::left}),
        "label    median  verdict\n"
        "inc         100  faster\n"
        "cmin(0)       5\n");
}

// Column 1 starts at offset 5 + 2 = 7, and column 3 at 13. "first title" covers offsets 7 to 17,
// so "c" cannot stand at 13 and follows one space after it, while the columns below stay put.
TEST(LayOut, PutsTitlesAtTheirColumnsWithoutWideningThem) {
    EXPECT_EQ(lay_out({{"label", "a", "b", "c"}, {"x", "1", "2", "3"}},
                      {Align::left, Align::right, Align::right, Align::right},
                      {{1, "first title"}, {3, "c"}}),
              "       first title c\n"
              "label  a  b  c\n"
              "x      1  2  3\n");
}

// The indent counts towards the width: "  three four" is exactly 12 and fits, while "- one two
// three" would be 15 and breaks.
TEST(Wrap, BreaksAtSpacesWithIndents) {
    EXPECT_EQ(wrap("one two three four five", 12, "- ", "  "), "- one two\n  three four\n  five\n");
    EXPECT_EQ(wrap("short", 80, "", ""), "short\n");
    // A word longer than the width stands on a line of its own.
    EXPECT_EQ(wrap("a verylongword b", 6, "", ""), "a\nverylongword\nb\n");
}

// A small negative figure must not print as "-0".
TEST(Formats, Ticks) {
    EXPECT_EQ(format_ticks(16234.4), "16234");
    EXPECT_EQ(format_ticks(16234.5), "16234");  // round half to even
    EXPECT_EQ(format_ticks(-0.2), "0");
    EXPECT_EQ(format_ticks(-2493), "-2493");
}

// The decimals shrink as the ratio grows: three at 2, two at 12.345, none at 123.4.
TEST(Formats, Ratios) {
    EXPECT_EQ(format_ratio(0.66849), "0.668");
    EXPECT_EQ(format_ratio(2), "2.000");
    EXPECT_EQ(format_ratio(12.345), "12.35");
    EXPECT_EQ(format_ratio(123.4), "123");
}

// P-values are cut, not rounded, so that 0.0499999 never reads as 0.050.
TEST(Formats, PValues) {
    EXPECT_EQ(format_p(1), "1.00");
    EXPECT_EQ(format_p(0.0238), "0.023");
    EXPECT_EQ(format_p(0.0466), "0.046");
    EXPECT_EQ(format_p(0.05), "0.050");
    EXPECT_EQ(format_p(0.0499999), "0.049");
    EXPECT_EQ(format_p(0.5), "0.50");
    EXPECT_EQ(format_p(0.00043), "0.00043");
    EXPECT_EQ(format_p(0.0043), "0.0043");
    EXPECT_EQ(format_p(0.00009), "<0.0001");
    EXPECT_EQ(format_level(0.05), "0.05");
}

// Cut as well, yet 0.95, which a double holds slightly too small, must not become 94%.
TEST(Formats, PercentagesNeverClaimMore) {
    EXPECT_EQ(format_percent(0.9609375), "96%");
    EXPECT_EQ(format_percent(0.999), "99%");
    EXPECT_EQ(format_percent(0.05), "5%");
    EXPECT_EQ(format_percent(0.95), "95%");
}

std::vector<std::string> names_of(const std::vector<std::string>& paths) {
    std::vector<Program> programs;
    for (const std::string& path : paths) {
        Program program;
        program.path = path;
        programs.push_back(program);
    }
    return display_names(programs);
}

TEST(DisplayNames, AreTheFoldersWhenTheyTellTheExecutablesApart) {
    EXPECT_EQ(names_of({"build/first/ccbench", "build/second/ccbench"}),
              (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(names_of({"/a/gcc12/ccbench", "/b/clang14/ccbench", "/c/icx/ccbench"}),
              (std::vector<std::string>{"gcc12", "clang14", "icx"}));
}

// Letters replace folders that are equal, absent or too long.
TEST(DisplayNames, AreLettersOtherwise) {
    EXPECT_EQ(names_of({"build/first/ccbench", "other/first/ccbench"}),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names_of({"ccbench", "x/ccbench"}), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names_of({"a/a-very-long-folder-name/ccbench", "b/b/ccbench"}),
              (std::vector<std::string>{"A", "B"}));
}

}  // namespace
