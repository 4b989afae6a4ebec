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
    row.functions = {{"tree_sort", "", 180},
                     {"tree_sort", ".cold", 10},
                     {"TreeNode::~TreeNode", "", 0}};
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

// A row's hottest loop, modelled and measured, in every row: 500 iterations per call and 90% of
// the row's samples in each build, the candidate's model 2.80 times the baseline's cycles and its
// ticks 2.70 times.
HotLoops fixed_loops(bool candidate) {
    HotLoops loops;
    loops.processor = "znver3";
    loops.processor_reason = "the host processor as llvm-mca detects it";
    for (HotLoopFigures& loop : loops.rows) {
        loop.function = "tree_sort";
        loop.start = candidate ? 0xd0 : 0xad;
        loop.end = candidate ? 0xee : 0xc4;
        loop.model.cycles_per_iteration = candidate ? 14.0168 : 5.006;
        loop.model.throughput_bound = candidate ? 1.7 : 1.5;
        loop.model.bound = LoopBound::dependency;
        loop.model.bound_percent = candidate ? 96.84 : 98.68;
        loop.model.chain = candidate ? std::vector<std::string>{"+0xe7 mov    (%rdi,%rsi,1),%rdi",
                                                                "+0xd5 cmp    (%rdi),%ecx"}
                                     : std::vector<std::string>{"+0xbd mov    0x10(%rdx),%rdx",
                                                                "+0xad mov    (%rdx),%ecx"};
        loop.measured.iterations_per_call = 500;
        loop.measured.time_share = 0.9;
        loop.measured.ticks_per_call = candidate ? 270000 : 100000;
        loop.measured.ticks_per_iteration = candidate ? 486 : 180;
        loop.measured.ticks_source = "the median of the comparison's net figures";
    }
    return loops;
}

std::size_t line_at(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Each heading gives the verdict and its estimate, the ratio the tables give.
TEST(HotSpotSection, HasATableForEachRowWithAClearVerdict) {
    const TableSection section = hot_spots_section(with_hot_spots());
    std::vector<std::string> headings;
    for (const Table& table : section.tables) {
        headings.push_back(table.heading);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"inc: second faster, ratio 0.544",
                                                  "vinc: second slower, ratio 1.912",
                                                  "cmin(0): second slower, ratio 1.505",
                                                  "cmin(R): second faster, ratio 0.331",
                                                  "cqsort: second faster, ratio 0.818",
                                                  "ctsort: second slower, ratio 1.228",
                                                  "flops: second slower, ratio 2.823"}));
    EXPECT_TRUE(hot_spots_section(fixed_comparison()).tables.empty());
}

// Both builds side by side, the loop first, then as many lines as the one with more hot
// instructions; under it what each build's shares rest on.
TEST(HotSpotSection, ShowsBothBuildsSideBySideInMarkdown) {
    const std::vector<std::string> lines = lines_of(render_markdown(with_hot_spots()));
    const std::size_t at = line_at(lines, "### ctsort: second slower, ratio 1.228");
    ASSERT_LT(at + 9, lines.size());
    const std::string a = markdown_text(hostile_name);
    const std::vector<std::string> expected = {
        "| " + a +
            " (baseline)<br>where | instruction | time | second<br>where | instruction | time |",
        "| :--- | :--- | ---: | :--- | :--- | ---: |",
        "| hottest loop | tree\\_sort +0xad to +0xc4 | 89.0% | hottest loop | tree\\_sort +0xd0 to "
        "+0xee | 100.0% |",
        "| tree\\_sort+0xaf | cmp    %ecx,%ebx | 65.0% | tree\\_sort+0xd7 | setge  %sil | 42.0% |",
        "| tree\\_sort+0xb9 | lea    0x10(%rdx),%rcx | 20.0% | tree\\_sort+0xeb | test   %rdi,%rdi "
        "| 30.0% |",
        "| tree\\_sort.cold+0x4 | call   \\<abort@plt\\> | 5.0% |  |  |  |",
        "",
        a + ": 200 samples in the row (tree\\_sort 90.0%, tree\\_sort.cold 5.0%, "
            "TreeNode::\\~TreeNode "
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
    EXPECT_NE(page.find("<h3>ctsort: second slower, ratio 1.228</h3>\n<div class=\"wide\">\n<table "
                        "class=\"hot\">"),
              std::string::npos);
    EXPECT_NE(page.find(
                  "<td>tree_sort+0xaf</td><td><code>cmp    %ecx,%ebx</code></td>"
                  "<td class=\"number\">65.0%</td><td></td><td></td><td class=\"number\"></td>"),
              std::string::npos);
    EXPECT_NE(page.find("second: none, perf was not found on PATH.</p>"), std::string::npos);
    const std::string without = render_html(fixed_comparison());
    EXPECT_EQ(without.find("Hot spots"), std::string::npos);
    EXPECT_EQ(render_markdown(fixed_comparison()).find("Hot spots"), std::string::npos);
}

// Under the loop's line, its model and its measurement in each build; under the table, the
// loops in words and what the two ratios say together.
TEST(HotSpotSection, ShowsTheLoopsModelledBesideTheirTicks) {
    Comparison comparison = with_hot_spots();
    comparison.executables[0].findings.hot_loops = fixed_loops(false);
    comparison.executables[1].findings.hot_loops = fixed_loops(true);
    const std::vector<std::string> lines = lines_of(render_markdown(comparison));
    const std::size_t at = line_at(lines, "### ctsort: second slower, ratio 1.228");
    ASSERT_LT(at + 16, lines.size());
    EXPECT_EQ(
        lines[at + 5],
        "| modelled | 5.01 cycles per iteration |  | modelled | 14.0 cycles per iteration |  |");
    EXPECT_EQ(lines[at + 6],
              "| measured | 180 ticks per iteration |  | measured | 486 ticks per iteration |  |");
    const std::string a = markdown_text(hostile_name);
    EXPECT_EQ(
        lines[at + 13],
        a +
            "'s hottest loop, tree\\_sort +0xad to +0xc4: 5.01 cycles per iteration (its "
            "resources alone allow 1.50), bound by a dependency chain (99% of the cycles): "
            "+0xbd mov    0x10(%rdx),%rdx, +0xad mov    (%rdx),%ecx; 500 iterations per "
            "call, 180 ticks per iteration (90.0% of 100000 ticks per call). second's "
            "hottest loop, tree\\_sort +0xd0 to +0xee: 14.0 cycles per iteration (its "
            "resources alone allow 1.70), bound by a dependency chain (97% of the cycles): "
            "+0xe7 mov    (%rdi,%rsi,1),%rdi, +0xd5 cmp    (%rdi),%ecx; 500 iterations per "
            "call, 486 ticks per iteration (90.0% of 270000 ticks per call). second against " +
            a +
            ": modelled 2.80x, measured 2.70x: the loop's dependency chain explains the "
            "difference (ticks are the counter's, not core cycles: only the ratios compare).");
    // The model's processor and what the figures are, once, under the section's heading.
    const std::size_t legend = line_at(lines, "## Hot spots") + 4;
    ASSERT_LT(legend, lines.size());
    EXPECT_EQ(lines[legend].rfind("cycles: llvm-mca's model of the loop's instructions for "
                                  "-mcpu=znver3 (the host processor as llvm-mca detects it), 1000 "
                                  "iterations in a row",
                                  0),
              0u)
        << lines[legend];
}

// --code's time table: a row's functions, a split part under its function, "inlined" where a
// build has no code of it, elsewhere, and the measurement in no share.
TEST(RowTimeTable, GivesEachPartItsOwnLine) {
    const Comparison comparison = with_hot_spots();
    const std::optional<Table> table = row_time_table(comparison.executables);
    ASSERT_TRUE(table);
    const std::vector<std::string> lines = lines_of(text_table(*table));
    const std::size_t at =
        line_at(lines, "ctsort            tree_sort            90.0%      180   100.0%       50");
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
    EXPECT_NE(line_at(lines,
                      "cmin(0), cmin(R)  tree_sort            90.0%      180   100.0%       50"),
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
    EXPECT_NE(text.find(
                  "\nctsort            tree_sort            90.0%      180      -        -\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(row_time_table(fixed_comparison().executables));
}

}  // namespace
