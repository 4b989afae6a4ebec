// The comparison as Markdown, from fixed figures: the verdicts first, then folded the header and
// the notes with everything from outside escaped, GitHub tables of the figures, the net figures
// and the code sizes, and every column of a table in the terminal's text, the page and Markdown
// alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "code_table.h"
#include "fixed_comparison.h"
#include "html_output.h"
#include "markdown_output.h"
#include "markup.h"
#include "markup_check.h"
#include "tables.h"
#include "terminal_output.h"

namespace {

// The cells of a table line: split at every '|' that is not escaped.
std::size_t separators(const std::string& line) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        count += line[i] == '|' && (i == 0 || line[i - 1] != '\\') ? 1 : 0;
    }
    return count;
}

// A comparison with the code of two functions, one split into two parts in the baseline.
Comparison with_code() {
    Comparison comparison = fixed_comparison();
    for (std::size_t index = 0; index < comparison.executables.size(); ++index) {
        ExecutableCode code;
        FunctionCode function;
        function.name = "tree_sort";
        function.parts = {{"tree_sort(int)", "", 300, 80, 128}};
        if (index == 0) {
            function.parts.push_back({"tree_sort(int) [clone .cold]", ".cold", 16, 4, 0});
        }
        for (const PartCode& part : function.parts) {
            function.bytes += part.bytes;
            function.instructions += part.instructions;
            function.vector_bits = std::max(function.vector_bits, part.vector_bits);
        }
        code.functions = {function};
        code.same_functions = {false};
        comparison.executables[index].code = code;
    }
    return comparison;
}

// What a pull request's reader wants first: the clear rows with their estimate and verdict, the
// rows without a clear difference; then, folded, the header, the notes and every table.
TEST(Markdown, StartsWithTheVerdictsThenFoldsTheHeaderAndTheNotes) {
    const std::string text = render_markdown(fixed_comparison());
    const std::vector<std::string> lines = lines_of(text);
    const std::vector<std::string> expected = {
        "# ccbench-compare 2026-01-02T03:04:05Z: 9 rounds of each executable, in turn, after a "
        "warm-up run of each",
        "",
        "## Verdicts",
        "",
        "second against a\\<\\&\"'\\>, each clear row's ratio of ticks, second's over "
        "a\\<\\&\"'\\>'s (below 1: second is faster), with its 99.6% interval (all 11 hold "
        "together with at least 95%); every row is in the tables below",
        "",
        "| label | ratio \\[99.6%\\] | verdict |",
        "| :--- | ---: | :--- |",
        "| inc | 0.544 \\[0.542, 0.550\\] | faster |",
        "| vinc | 1.912 \\[1.901, 1.916\\] | slower |",
        "| cmin(0) | 1.505 \\[1.476, 1.521\\] | slower |",
        "| cmin(R) | 0.331 \\[0.330, 0.338\\] | faster |",
        "| cqsort | 0.818 \\[0.813, 0.823\\] | faster |",
        "| ctsort | 1.228 \\[1.221, 1.233\\] | slower |",
        "| flops | 2.823 \\[2.806, 2.827\\] | slower |",
        "",
        "second against a\\<\\&\"'\\>: no clear difference in copy, cisort, qsort, cpi",
        "",
        "<details><summary>How it was measured, the notes and every figure</summary>",
        "",
        "|  |  |",
        "| :--- | :--- |",
        "| processor | Processor \\<\\&\\> \"x\" |",
        "| rounds | ended: the rounds asked for with --runs; 0 s of runs |",
        "| a\\<\\&\"'\\>, baseline | build/a\\<\\&\"'\\>/ccbench |",
        "| compiler | GCC: \\<script\\>alert(\"\\&\")\\</script\\> \xEF\xBF\xBD \xEF\xBF\xBD end |",
        "| flags | -O3 -DNAME=\"\\<\\&\\>\" |",
        "| second, candidate | build/second/ccbench |",
        "| compiler | Debian clang version 14.0.6 |",
        "| flags | -O3 -DNAME=\"\\<\\&\\>\" |",
        "",
        "## Notes",
        "",
    };
    ASSERT_GT(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    EXPECT_EQ(lines[expected.size()].compare(0, 40, "- one counter reading costs about 1000 t"), 0);
    // Everything after the summary is folded, to the end.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "<details><summary>How it was measured, the notes and every "
                         "figure</summary>"),
              1);
    const std::string end = "\n\n</details>\n";
    ASSERT_GT(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "</details>"), 1);
}

TEST(Markdown, WritesEachTableAsAGitHubTable) {
    const std::string text = render_markdown(with_code());
    const std::vector<std::string> lines = lines_of(text);
    // The first such line after the summary's, at the top.
    const auto at = [&](const std::string& line) {
        const auto folded = std::find(lines.begin(), lines.end(),
                                      "<details><summary>How it was measured, the notes and every "
                                      "figure</summary>");
        return std::find(folded, lines.end(), line) - lines.begin();
    };
    const std::size_t figures = at("## Figures");
    ASSERT_LT(figures + 4, lines.size());
    EXPECT_EQ(lines[figures + 2], "figures: ticks per call, median and range of 9 runs");
    EXPECT_EQ(
        lines[figures + 4],
        "| label | a\\<\\&\"'\\> (baseline)<br>median | min-max | second<br>median | min-max |");
    EXPECT_EQ(lines[figures + 5], "| :--- | ---: | ---: | ---: | ---: |");
    EXPECT_EQ(lines[figures + 6], "| inc | 11000 | 10960-11040 | 6000 | 5960-6040 |");
    // The verdicts in a table of their own, with the code beside them.
    const std::size_t verdicts = at("## Verdicts");
    ASSERT_LT(verdicts + 4, lines.size());
    EXPECT_EQ(lines[verdicts + 2],
              "| label | second / a\\<\\&\"'\\> (paired, low-third swap test)<br>ratio "
              "\\[99.6%\\] | p (Bonferroni) | verdict | code<br>bytes |");
    EXPECT_EQ(lines[verdicts + 3], "| :--- | ---: | ---: | :--- | ---: |");
    EXPECT_EQ(lines[verdicts + 4], "| inc | 0.544 \\[0.542, 0.550\\] | 0.042 | faster | 0/0 |");
    EXPECT_EQ(lines[at("## Net of the counter reading") + 9],
              "| cmin(0) | \\~0 | \\[-9, 9\\] | 500 | \\[491, 509\\] | - |");
    const std::size_t code = at("## Code of the kernels");
    ASSERT_LT(code + 7, lines.size());
    EXPECT_EQ(lines[code + 6],
              "| tree\\_sort | 316 | 84 | 128-bit | 300 | 80 | 128-bit | differs |");
    EXPECT_EQ(lines[code + 7], "| &emsp;.cold part | 16 | 4 | none | - | - | - |  |");
    // Every line of a table has as many cells as its heading.
    std::size_t columns = 0;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] != '|') {
            columns = 0;
            continue;
        }
        if (columns == 0) {
            columns = separators(line);
        }
        EXPECT_EQ(separators(line), columns) << line;
    }
}

// Markdown has no raw HTML from outside and no line break within a cell.
TEST(Markdown, EscapesWhatMarkdownWouldRead) {
    EXPECT_EQ(markdown_text("a|b *c* _d_ `e` [f](g) <h> & ~i~ #j !k \\l"),
              "a\\|b \\*c\\* \\_d\\_ \\`e\\` \\[f\\](g) \\<h\\> \\& \\~i\\~ \\#j \\!k \\\\l");
    EXPECT_EQ(markdown_text("line\nbreak\ttab \x01 \xFF \xC3\xA9"),
              "line break tab \xEF\xBF\xBD \xEF\xBF\xBD \xC3\xA9");
}

// A column is defined once, in the table's builder: the terminal, the page and Markdown all show
// every one of them.
TEST(Tables, EveryColumnShowsInEveryRendering) {
    const Comparison comparison = with_code();
    const std::string text = render_text(comparison) + render_code_tables(comparison.executables);
    const std::string page = render_html(comparison);
    const std::string markdown = render_markdown(comparison);
    for (const Table& table : {figures_table(comparison), net_table(comparison),
                               code_sizes_table(comparison.executables)}) {
        std::size_t columns = 0;
        for (const ColumnGroup& group : table.groups) {
            columns += group.columns.size();
            for (const Column& column : group.columns) {
                EXPECT_NE(text.find(column.heading), std::string::npos) << column.heading;
                EXPECT_NE(page.find(">" + xml_text(column.heading) + "</th>"), std::string::npos)
                    << column.heading;
                EXPECT_NE(markdown.find(markdown_text(column.heading) + " |"), std::string::npos)
                    << column.heading;
            }
        }
        EXPECT_NE(page.find("<table class=\"" + table.name + "\">"), std::string::npos);
        for (const Row& row : table.rows) {
            EXPECT_LE(row.cells.size(), columns) << table.name;
        }
    }
}

}  // namespace
