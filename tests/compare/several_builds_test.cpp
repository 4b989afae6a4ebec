// Comparisons of three and five builds from fixed figures and code: the terminal's blocks, the
// fastest build and the same-code letters of each row, the chart's bars and legend, and the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "builds_table.h"
#include "fixed_comparison.h"
#include "html_output.h"
#include "json.h"
#include "json_output.h"
#include "markup_check.h"
#include "output_file.h"
#include "svg_output.h"
#include "terminal_output.h"
#include "test_files.h"

namespace {

// The words of the line of the builds table that starts with `label`.
std::vector<std::string> builds_row(const std::string& text, const std::string& label) {
    return words_of_line(text.substr(text.find("\nbuilds: ")), label);
}

std::size_t widest_line(const std::string& text) {
    std::size_t widest = 0;
    for (const std::string& line : lines_of(text)) {
        widest = std::max(widest, line.size());
    }
    return widest;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

using Words = std::vector<std::string>;

struct RowCase {
    std::size_t builds;
    const char* label;
    Words row;  // label, fastest, ratio, verdict words, then a letter per build
};

class BuildsRow : public ::testing::TestWithParam<RowCase> {};

// third is 3/4 of second, fourth the baseline's figures, fifth 3/2 of them (fixed_comparison.h).
TEST_P(BuildsRow, NamesTheFastestAndTheSameCode) {
    const RowCase& row = GetParam();
    EXPECT_EQ(builds_row(render_tables(several_builds(row.builds)), row.label), row.row);
}

INSTANTIATE_TEST_SUITE_P(
    Fixed, BuildsRow,
    ::testing::Values(
        RowCase{3, "inc", {"inc", "third", "0.409", "faster", "a", "b", "c"}},
        // third holds second's code in cmin(0): the same letter.
        RowCase{3, "cmin(0)", {"cmin(0)", "a<&\"'>", "-", "the", "baseline", "a", "b", "b"}},
        // None below the baseline: the baseline is the fastest.
        RowCase{3, "vinc", {"vinc", "a<&\"'>", "-", "the", "baseline", "a", "b", "c"}},
        RowCase{3, "cpi", {"cpi", "third", "0.723", "faster", "a", "b", "c"}},
        RowCase{5, "inc", {"inc", "third", "0.409", "faster", "a", "b", "c", "a", "b"}},
        RowCase{5,
                "cmin(0)",
                {"cmin(0)", "a<&\"'>", "-", "the", "baseline", "a", "b", "b", "a", "b"}},
        // fourth equals the baseline: the first of equals is the fastest.
        RowCase{5, "vinc", {"vinc", "a<&\"'>", "-", "the", "baseline", "a", "b", "c", "a", "b"}},
        RowCase{5, "copy", {"copy", "third", "0.757", "faster", "a", "b", "c", "a", "b"}}),
    [](const ::testing::TestParamInfo<RowCase>& info) {
        std::string name = std::to_string(info.param.builds) + "Builds";
        for (const char c : std::string(info.param.label)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : "";
        }
        return name;
    });

// A letter per distinct code in the order of the builds; a build whose code was not read, "-".
TEST(BuildsTable, LettersFollowTheBuildsAndSkipUnreadCode) {
    Comparison comparison = several_builds(5);
    EXPECT_EQ(identity_letters(comparison, 3), Words({"a", "b", "b", "a", "b"}));
    comparison.executables[1].code->problem = "stripped";
    EXPECT_EQ(identity_letters(comparison, 3), Words({"a", "-", "b", "a", "b"}));
    // With no code read at all, no letters: the table keeps its other columns.
    for (Executable& executable : comparison.executables) {
        executable.code->problem = "stripped";
    }
    EXPECT_EQ(builds_row(render_tables(comparison), "inc"),
              Words({"inc", "third", "0.409", "faster"}));
}

// Each candidate in a block of its own, each as wide as the table of two builds, whatever the
// number of builds; the table of builds only where there are more than two.
TEST(BuildsTable, TerminalBlocksStayAsWideAsTwoBuilds) {
    const std::string two = render_tables(fixed_comparison());
    EXPECT_EQ(two.find("\nbuilds: "), std::string::npos);
    EXPECT_EQ(occurrences(two, " against "), 0u);
    for (const std::size_t builds : {3u, 5u}) {
        const std::string text = render_tables(several_builds(builds));
        // A figures block and a net block per candidate.
        EXPECT_EQ(occurrences(text, "\nsecond against a<&\"'>:\n"), 2u);
        EXPECT_EQ(occurrences(text, " against a<&\"'>:\n"), 2 * (builds - 1));
        // As wide as two builds but for a longer name than "second" in a heading.
        EXPECT_LE(widest_line(text), widest_line(two) + 12) << text;
        EXPECT_NE(text.find("\nbuilds: the fastest of each row, and which made the same code\n"),
                  std::string::npos);
    }
    // Every block is the table of two for its candidate, under its heading.
    const std::string five = render_tables(several_builds(5));
    const std::string fifth = five.substr(five.find("\nfifth against a<&\"'>:\n"));
    EXPECT_NE(fifth.find("a<&\"'> (baseline)"), std::string::npos);
    EXPECT_EQ(builds_row(five, "cqsort"),
              Words({"cqsort", "third", "0.614", "faster", "a", "b", "c", "a", "b"}));
}

// The chart: a bar per label and candidate, each label's in the order of the builds, and a legend
// naming every build.
TEST(BuildsChart, HasABarPerLabelAndCandidateAndALegend) {
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    for (const std::size_t builds : {3u, 5u}) {
        const std::string path = folder + "/chart" + std::to_string(builds) + ".svg";
        ASSERT_EQ(write_output_file(path, render_svg(several_builds(builds))).error(), "");
        const std::string bars = "//" + element("g") + "[contains(@class, 'bar ')]";
        EXPECT_EQ(xpath(path, "count(" + bars + ")"), std::to_string(label_count * (builds - 1)));
        EXPECT_EQ(xpath(path,
                        "string((" + bars + ")[2]/" + element("text") + "[@class='candidate'])"),
                  "third");
        EXPECT_EQ(xpath(path, "string((" + bars + ")[" + std::to_string(builds) + "]/" +
                                  element("text") + "[@class='label'])"),
                  "vinc");
        const std::string legend = xpath(path, "string(//" + element("g") + "[@class='legend'])");
        const std::vector<std::string> names = {"a<&\"'>: baseline", "second: candidate",
                                                "third: candidate", "fourth: candidate",
                                                "fifth: candidate"};
        for (std::size_t build = 0; build < names.size(); ++build) {
            EXPECT_EQ(legend.find(names[build]) != std::string::npos, build < builds)
                << names[build];
        }
    }
    std::filesystem::remove_all(folder);
}

// The page: the table of builds with its letters, every build's columns in the figures.
TEST(BuildsPage, HoldsEveryBuildAndTheTableOfBuilds) {
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/page.html";
    ASSERT_EQ(write_output_file(path, render_html(several_builds(5))).error(), "");
    EXPECT_EQ(xml_problems(path), "");
    const std::string builds = "//" + element("table") + "[@class='builds']";
    const std::string cmin = builds + "/" + element("tbody") + "/" + element("tr") + "[4]/";
    EXPECT_EQ(xpath(path, "string(" + cmin + element("td") + "[1])"), "cmin(0)");
    EXPECT_EQ(xpath(path, "string(" + cmin + element("td") + "[2])"), hostile_name);
    EXPECT_EQ(xpath(path, "count(" + cmin + element("td") + "[@class='code'])"), "5");
    EXPECT_EQ(xpath(path, "concat(" + cmin + element("td") + "[5], " + cmin + element("td") +
                              "[6], " + cmin + element("td") + "[7], " + cmin + element("td") +
                              "[8], " + cmin + element("td") + "[9])"),
              "abbab");
    // A group of columns per build in the figures table; a table of verdicts per candidate, with
    // its group and the code's.
    EXPECT_EQ(xpath(path, "count(//" + element("table") + "[@class='figures']//" + element("th") +
                              "[@class='group'])"),
              "5");
    EXPECT_EQ(xpath(path, "count(//" + element("table") + "[@class='verdicts'])"), "4");
    EXPECT_EQ(xpath(path, "count(//" + element("table") + "[@class='verdicts']//" + element("th") +
                              "[@class='group'])"),
              "8");
    std::filesystem::remove_all(folder);
}

// The JSON keeps the letters as numbers: each executable's code of a row names the first with
// the same code.
TEST(BuildsJson, NamesTheFirstExecutableWithTheSameCode) {
    const Result<JsonValue> root = parse_json(render_json(several_builds(5)));
    ASSERT_TRUE(root) << root.error();
    const JsonValue* executables = root->find("executables");
    ASSERT_NE(executables, nullptr);
    ASSERT_EQ(executables->array.size(), 5u);
    const std::vector<double> cmin = {0, 1, 1, 0, 1};
    const std::vector<double> inc = {0, 1, 2, 0, 1};
    for (std::size_t index = 0; index < 5; ++index) {
        const JsonValue* labels = executables->array[index].find("code")->find("labels");
        ASSERT_NE(labels, nullptr);
        EXPECT_EQ(labels->array[3].find("same_code_as")->number, cmin[index]) << index;
        EXPECT_EQ(labels->array[0].find("same_code_as")->number, inc[index]) << index;
    }
}

}  // namespace
