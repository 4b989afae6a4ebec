// Where the time goes, from fixed hot spots: the page's and Markdown's section of the rows with a
// clear verdict, and --code's time of each row by function, built once as tables: a split
// function's part on a line of its own, a function one build inlined, the measurement apart, rough
// shares on few samples, and an executable without samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "fixed_comparison.h"
#include "hot_spot_section.h"
#include "html_output.h"
#include "markdown_output.h"
#include "markup_check.h"
#include "row_time_table.h"
#include "terminal_output.h"

namespace {

// The baseline: 200 samples in tree_sort, its .cold part and the PLT's malloc, its destructor out
// of line; the measurement apart.
RowHotSpots baseline_row() {
    RowHotSpots row;
    row.time = 200;
    row.parts.kernel = 190;
    row.parts.elsewhere = 10;
    row.parts.measurement = 30;
    row.parts.places = {{"libc.so.6 malloc", 10}};
    row.functions = {{"tree_sort", "", 180}, {"tree_sort", ".cold", 10}, {"TreeNode::~TreeNode", "", 0}};
    row.instructions = {{"tree_sort", 0xaf, "cmp    %ecx,%ebx", 130, 0, 0},
                        {"tree_sort", 0xb9, "lea    0x10(%rdx),%rcx", 40, 0, 0},
                        {"tree_sort.cold", 0x4, "call   <abort@plt>", 10, 0, 0}};
    row.loop = {true, "tree_sort", 0xad, 0xc4, 178};
    return row;
}

// The candidate: 50 samples, too few for plain shares, the destructor inlined.
RowHotSpots candidate_row() {
    RowHotSpots row;
    row.time = 50;
    row.parts.kernel = 50;
    row.parts.measurement = 5;
    row.functions = {{"tree_sort", "", 50}};
    row.instructions = {{"tree_sort", 0xd7, "setge  %sil", 21, 0, 0},
                        {"tree_sort", 0xeb, "test   %rdi,%rdi", 15, 0, 0}};
    row.loop = {true, "tree_sort", 0xd0, 0xee, 50};
    return row;
}

// Every row of each executable alike; `candidate_problem`: the candidate's runs gave no samples.
Comparison with_hot_spots(const std::string& candidate_problem = "") {
    Comparison comparison = fixed_comparison();
    for (std::size_t index = 0; index < comparison.executables.size(); ++index) {
        ExecutableHotSpots spots;
        spots.runs = 3;
        for (RowHotSpots& row : spots.rows) {
            row = index == 0 ? baseline_row() : candidate_row();
            if (index > 0 && !candidate_problem.empty()) {
                row = RowHotSpots();
                row.problem = candidate_problem;
            }
        }
        comparison.executables[index].hot_spots = spots;
    }
    return comparison;
}

std::size_t line_at(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(HotSpotSection, HasATableForEachRowWithAClearVerdict) {
    const TableSection section = hot_spots_section(with_hot_spots());
    std::vector<std::string> headings;
    for (const Table& table : section.tables) {
        headings.push_back(table.heading);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{
                            "inc: second faster, ratio 0.545", "vinc: second slower, ratio 1.909",
                            "cmin(0): second slower, ratio 1.500", "cmin(R): second faster, ratio 0.333",
                            "cqsort: second faster, ratio 0.818", "ctsort: second slower, ratio 1.227",
                            "flops: second slower, ratio 2.818"}));
    EXPECT_TRUE(hot_spots_section(fixed_comparison()).tables.empty());
}

// Both builds side by side, the loop first, then as many lines as the one with more hot
// instructions; under it what each build's shares rest on.
TEST(HotSpotSection, ShowsBothBuildsSideBySideInMarkdown) {
    const std::vector<std::string> lines = lines_of(render_markdown(with_hot_spots()));
    const std::size_t at = line_at(lines, "### ctsort: second slower, ratio 1.227");
    ASSERT_LT(at + 9, lines.size());
    const std::string a = markdown_text(hostile_name);
    const std::vector<std::string> expected = {
        "| " + a + " (baseline)<br>where | instruction | time | second<br>where | instruction | time |",
        "| :--- | :--- | ---: | :--- | :--- | ---: |",
        "| hottest loop | tree\\_sort +0xad to +0xc4 | 89.0% | hottest loop | tree\\_sort +0xd0 to +0xee | 100.0% |",
        "| tree\\_sort+0xaf | cmp    %ecx,%ebx | 65.0% | tree\\_sort+0xd7 | setge  %sil | 42.0% |",
        "| tree\\_sort+0xb9 | lea    0x10(%rdx),%rcx | 20.0% | tree\\_sort+0xeb | test   %rdi,%rdi | 30.0% |",
        "| tree\\_sort.cold+0x4 | call   \\<abort@plt\\> | 5.0% |  |  |  |",
        "",
        a + ": 200 samples in the row (tree\\_sort 90.0%, tree\\_sort.cold 5.0%, TreeNode::\\~TreeNode "
            "0%); elsewhere while it was measured 5.0%, most in libc.so.6 malloc 5.0%; the "
            "measurement around the kernel (counter readings, refills), counted apart: 30 samples. "
            "second: 50 samples in the row (tree\\_sort 100.0%); fewer than 100 samples: rough "
            "shares; the measurement around the kernel (counter readings, refills), counted apart: "
            "5 samples.",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + at + 2, lines.begin() + at + 10), expected);
    // Under the figures, before the net figures.
    EXPECT_LT(line_at(lines, "## Figures"), line_at(lines, "## Hot spots"));
    EXPECT_LT(line_at(lines, "## Hot spots"), line_at(lines, "## Net of the counter reading"));
}

TEST(HotSpotSection, IsOnThePageWithEachInstructionAsCode) {
    const std::string page = render_html(with_hot_spots("perf was not found on PATH"));
    EXPECT_NE(page.find("<h2>Hot spots</h2>"), std::string::npos);
    EXPECT_NE(page.find("<h3>ctsort: second slower, ratio 1.227</h3>\n<div class=\"wide\">\n<table class=\"hot\">"),
              std::string::npos);
    EXPECT_NE(page.find("<td>tree_sort+0xaf</td><td><code>cmp    %ecx,%ebx</code></td>"
                        "<td class=\"number\">65.0%</td><td></td><td></td><td class=\"number\"></td>"),
              std::string::npos);
    EXPECT_NE(page.find("second: none, perf was not found on PATH.</p>"), std::string::npos);
    const std::string without = render_html(fixed_comparison());
    EXPECT_EQ(without.find("Hot spots"), std::string::npos);
    EXPECT_EQ(render_markdown(fixed_comparison()).find("Hot spots"), std::string::npos);
}

// --code's time table: a row's functions, a split part under its function, "inlined" where a
// build has no code of it, elsewhere, and the measurement in no share.
TEST(RowTimeTable, GivesEachPartItsOwnLine) {
    const Comparison comparison = with_hot_spots();
    const std::optional<Table> table = row_time_table(comparison.executables);
    ASSERT_TRUE(table);
    const std::vector<std::string> lines = lines_of(text_table(*table));
    const std::size_t at = line_at(lines, "ctsort            tree_sort            90.0%      180   100.0%       50");
    ASSERT_LT(at + 4, lines.size()) << text_table(*table);
    const std::vector<std::string> expected = {
        "                    .cold part          5.0%       10        -        -",
        "                  TreeNode::~TreeNode     0%        0  inlined        -",
        "                  elsewhere             5.0%       10       0%        0",
        "                  measurement (apart)              30                 5",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + at + 1, lines.begin() + at + 5), expected);
    EXPECT_EQ(lines[3], "label             function             share  samples    share  samples");
    // cmin(0) and cmin(R) share a line.
    EXPECT_NE(line_at(lines, "cmin(0), cmin(R)  tree_sort            90.0%      180   100.0%       50"),
              lines.size());
}

TEST(RowTimeTable, SaysWhyAnExecutableHasNoSamples) {
    const Comparison comparison = with_hot_spots("perf was not found on PATH");
    const std::optional<Table> table = row_time_table(comparison.executables);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->after.size(), 1u);
    EXPECT_NE(table->after[0].find(" second: no samples, perf was not found on PATH."),
              std::string::npos);
    const std::string text = text_table(*table);
    EXPECT_NE(text.find("\nctsort            tree_sort            90.0%      180      -        -\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(row_time_table(fixed_comparison().executables));
}

}  // namespace
