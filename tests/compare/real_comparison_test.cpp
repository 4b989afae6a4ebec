// One real comparison with a small number of runs: the shape of the table and of the JSON, not
// the figures. Against the two real builds, and against two ELF stand-ins that print a valid
// report at once.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "json.h"
#include "json_check.h"
#include "markup_check.h"
#include "process.h"
#include "report_labels.h"
#include "report_rows.h"
#include "test_files.h"

namespace {

const std::string tool = COMPARE_PROGRAM;
// A full run of a real build takes 5 to 15 s on a slow machine; four of them fit well within.
constexpr double tool_time_limit = hang_guard_seconds;
constexpr int runs = 2;

struct Pair {
    const char* name;
    std::string baseline;
    std::string candidate;
    std::string baseline_name;  // its column heading
    std::string candidate_name;
    std::string baseline_compiler;  // part of its .comment
    std::string candidate_compiler;
    bool code = false;  // the executables hold the kernels' code: the table has a code column
    // callgrind can count them (they have the measurements): the table has the count columns
    bool counted = false;
    // The builds have layout variants beside them: each of the two runs ran another layout, and
    // each executable's range is followed by its spread over them.
    bool layouts = false;
};

class RealComparison : public ::testing::TestWithParam<Pair> {};

TEST_P(RealComparison, PrintsTheWholeTableAndWritesTheJson) {
    const Pair& pair = GetParam();
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    const std::string json = folder + "/comparison.json";
    const std::string svg = folder + "/comparison.svg";
    const std::string html = folder + "/comparison.html";
    const ProcessResult result =
        run_process({tool, "--runs", std::to_string(runs), "--json", json, "--svg", svg, "--html",
                     html, pair.baseline, pair.candidate},
                    {}, tool_time_limit);
    const std::string saved = file_text(json);
    // The chart and the page: well-formed, one bar per label, alone and inside the page.
    for (const std::string& file : {svg, html}) {
        EXPECT_EQ(xml_problems(file), "");
        for (const char* label : eleven_labels) {
            EXPECT_EQ(xpath(file, "count(//" + element("g") + "[starts-with(@class, 'bar ')][" +
                                      element("text") + "[@class='label']='" + label + "'])"),
                      "1")
                << file << " " << label;
        }
    }
    std::filesystem::remove_all(folder);
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    // Two runs each cannot reach the corrected level, and the tool says so.
    EXPECT_NE(result.err.find("warning: with 2 runs"), std::string::npos) << result.err;

    // The verdicts first: none clear with two runs, so no table, only the line saying so; the
    // header, the notes and the tables after them.
    const std::size_t header = result.out.find("\nprocessor ");
    ASSERT_NE(header, std::string::npos) << result.out;
    const std::size_t summary = result.out.find('\n') + 1;
    std::string said;
    for (const std::string& word : words(result.out.substr(summary, header - summary))) {
        said += (said.empty() ? "" : " ") + word;
    }
    const std::string& b = pair.candidate_name;
    const std::string& a = pair.baseline_name;
    EXPECT_EQ(said, "verdicts: " + b + " against " + a + ", each clear row's ratio of ticks, " + b +
                        "'s over " + a + "'s (below 1: " + b +
                        " is faster), with its 50% interval; every row is in the tables below " +
                        b + " against " + a + ": no clear difference in any row");
    const std::string out = result.out.substr(header);
    ASSERT_EQ(rows(out, "processor").size(), 1u) << out;
    // The header names each executable under its column heading; the tables' titles start with
    // the same headings.
    const auto baseline_rows = rows(out, pair.baseline_name);
    const auto candidate_rows = rows(out, pair.candidate_name);
    ASSERT_FALSE(baseline_rows.empty()) << out;
    ASSERT_FALSE(candidate_rows.empty()) << out;
    EXPECT_EQ(baseline_rows[0],
              (std::vector<std::string>{pair.baseline_name, "baseline", pair.baseline}));
    EXPECT_EQ(candidate_rows[0],
              (std::vector<std::string>{pair.candidate_name, "candidate", pair.candidate}));
    const auto compilers = rows(out, "compiler");
    const auto flags = rows(out, "flags");
    ASSERT_EQ(compilers.size(), 2u) << out;
    ASSERT_EQ(flags.size(), 2u) << out;
    std::ostringstream baseline_compiler;
    std::ostringstream candidate_compiler;
    for (const std::string& word : compilers[0]) {
        baseline_compiler << word << ' ';
    }
    for (const std::string& word : compilers[1]) {
        candidate_compiler << word << ' ';
    }
    EXPECT_NE(baseline_compiler.str().find(pair.baseline_compiler), std::string::npos) << out;
    EXPECT_NE(candidate_compiler.str().find(pair.candidate_compiler), std::string::npos) << out;
    // Both builds record the flags they were compiled with.
    for (const auto& line : flags) {
        EXPECT_GE(line.size(), 2u);
        EXPECT_NE(line[1], "not") << out;
    }

    // The figures table, then the net table: each label once in each, then the geometric mean.
    for (const char* label : eleven_labels) {
        const auto label_rows = rows(out, label);
        ASSERT_EQ(label_rows.size(), 2u) << label << "\n" << out;
        // label, two medians with ranges, the per-round ratio [low, high], p, verdict (too few
        // runs for any other than "no clear difference"), and with the code the bytes of each
        // build's code for the row ("94/81"); over layouts, each build's spread over them
        // ("1.043x") after its range; counted, each build's instructions per call after that and
        // the count ratio before the ratio
        const std::size_t per_build = 2 + (pair.layouts ? 1 : 0) + (pair.counted ? 1 : 0);
        EXPECT_EQ(label_rows[0].size(),
                  12u + (pair.code ? 1 : 0) + (pair.layouts ? 2 : 0) + (pair.counted ? 3 : 0))
            << label;
        for (std::size_t build = 0; build < 2 && pair.layouts; ++build) {
            const std::string& spread = label_rows[0][1 + build * per_build + 2];
            EXPECT_EQ(spread.back(), 'x') << label << " " << spread;
        }
        if (pair.counted) {
            const std::size_t instrs = 3 + (pair.layouts ? 1 : 0);
            EXPECT_GT(std::stoul(label_rows[0][instrs]), 0u) << label;
            EXPECT_GT(std::stoul(label_rows[0][instrs + per_build]), 0u) << label;
            EXPECT_GT(std::stod(label_rows[0][1 + 2 * per_build]), 0.0) << label;
        }
        // The ratio, the paired estimate with its interval: "1.999 [1.996, 2.002]".
        const std::size_t ratio = 1 + 2 * per_build + (pair.counted ? 1 : 0);
        EXPECT_GT(std::stod(label_rows[0][ratio]), 0.0) << label;
        EXPECT_EQ(label_rows[0][ratio + 1].front(), '[') << label;
        EXPECT_EQ(label_rows[0][ratio + 2].back(), ']') << label;
        const auto verdict_end = label_rows[0].end() - (pair.code ? 1 : 0);
        EXPECT_EQ(std::vector<std::string>(verdict_end - 3, verdict_end),
                  (std::vector<std::string>{"no", "clear", "difference"}));
        if (pair.code) {
            const std::string cell = label_rows[0].back();
            const std::size_t slash = cell.find('/');
            ASSERT_NE(slash, std::string::npos) << cell;
            EXPECT_GT(std::stoul(cell.substr(0, slash)), 0u) << cell;
            EXPECT_GT(std::stoul(cell.substr(slash + 1)), 0u) << cell;
        }
        // label, two net figures with intervals, net ratio with its interval; where a build's
        // net figure is not clearly above zero (a busy host's reading can swallow a short row),
        // it shows "~0" and the net ratio "-"
        const std::vector<std::string>& net = label_rows[1];
        const bool near_zero = std::find(net.begin(), net.end(), "~0") != net.end();
        if (near_zero) {
            EXPECT_EQ(net.size(), 8u) << label;
            EXPECT_EQ(net.back(), "-") << label;
        } else {
            EXPECT_EQ(net.size(), 10u) << label;
        }
    }
    EXPECT_EQ(rows(out, "geomean").size(), 2u);

    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(saved, root, error)) << error;
    EXPECT_EQ(root.find("schema")->string, "ccbench-compare/3");
    EXPECT_EQ(root.find("labels")->array.size(), 11u);
    EXPECT_EQ(root.find("reading_cost")->find("batches")->array.size(),
              2u * runs);  // one before each run
    const std::vector<JsonValue>& executables = root.find("executables")->array;
    ASSERT_EQ(executables.size(), 2u);
    for (const JsonValue& executable : executables) {
        const std::vector<JsonValue>& runs_saved = executable.find("runs")->array;
        ASSERT_EQ(runs_saved.size(), static_cast<std::size_t>(runs));
        for (const JsonValue& run : runs_saved) {
            EXPECT_EQ(run.array.size(), 11u);
        }
        EXPECT_EQ(executable.find("figures")->array.size(), 11u);
        EXPECT_FALSE(executable.find("command_lines")->array.empty());
        const JsonValue& code = *executable.find("code");
        EXPECT_EQ(code.find("problem")->string.empty(), pair.code) << code.find("problem")->string;
        EXPECT_EQ(code.find("labels")->array.size(), pair.code ? 11u : 0u);
        EXPECT_EQ(executable.find("layouts")->array.size() > 1, pair.layouts);
        EXPECT_EQ(executable.find("run_layouts")->array.size(), static_cast<std::size_t>(runs));
        const JsonValue& counts = *executable.find("counts");
        EXPECT_EQ(counts.find("problem")->string.empty(), pair.counted)
            << counts.find("problem")->string;
        EXPECT_EQ(counts.find("labels")->array.size(), pair.counted ? 11u : 0u);
    }
    // Without the counts, a note says why.
    EXPECT_EQ(out.find("no counts for") == std::string::npos, pair.counted) << out;
    // Without the code, a note says why.
    EXPECT_EQ(out.find("no code sizes for") == std::string::npos, pair.code) << out;
    EXPECT_EQ(executables[0].find("path")->string, pair.baseline);
    EXPECT_EQ(executables[1].find("path")->string, pair.candidate);
    const std::vector<JsonValue>& comparisons = root.find("comparisons")->array;
    ASSERT_EQ(comparisons.size(), 1u);
    EXPECT_TRUE(comparisons[0].find("paired")->boolean);
    EXPECT_EQ(comparisons[0].find("rows")->array.size(), 11u);
    EXPECT_EQ(comparisons[0].find("rows")->array[0].find("same_code")->type,
              pair.code ? JsonValue::Type::boolean : JsonValue::Type::null);
    EXPECT_EQ(comparisons[0].find("rows")->array[0].find("count_ratio")->type,
              pair.counted ? JsonValue::Type::number : JsonValue::Type::null);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, RealComparison,
    ::testing::Values(Pair{"FirstAndSecondBuild", FIRST_PROGRAM, SECOND_PROGRAM, "first", "second",
                           "GCC:", "clang version", true, true, true},
                      Pair{"ElfStandIns", FAKE_PROGRAM, FAKE_SLOWER_PROGRAM, "A", "B", "", "",
                           false, false, false}),
    [](const ::testing::TestParamInfo<Pair>& info) { return info.param.name; });

}  // namespace
