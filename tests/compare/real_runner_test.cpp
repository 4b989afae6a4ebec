// Real comparisons in the kernel runner through the tool, on the real builds: two builds, their
// JSON, store and history read back and compared again with a later build; three builds in one
// runner, each candidate paired with the baseline. The shape of what the tool says, and a
// difference far beyond any noise (ctsort is 2.8 times slower in the second build), not figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "json.h"
#include "json_check.h"
#include "process.h"
#include "report_labels.h"
#include "report_rows.h"
#include "saved_comparison.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string tool = COMPARE_PROGRAM;

// The first row of the figures' table whose first word is `first`; none where there is none.
std::vector<std::string> first_figure_row(const std::string& text, const std::string& first) {
    const std::vector<std::vector<std::string>> found = figure_rows(text, first);
    return found.empty() ? std::vector<std::string>{} : found.front();
}

JsonValue parsed(const std::string& path) {
    JsonValue root;
    std::string error;
    EXPECT_TRUE(read_json(file_text(path), root, error)) << error;
    return root;
}

// A copy of `program` in `folder`, with its kernel archive and record beside it where `archive`:
// a build of the same code under another name, or one the kernel runner cannot take.
std::string copy_of(const std::string& program, const std::string& folder, bool archive) {
    fs::create_directories(folder);
    const std::string copy = folder + "/ccbench";
    fs::copy_file(program, copy);
    if (archive) {
        for (const char* suffix : {"-kernels.a", "-kernels.txt"}) {
            fs::copy_file(program + suffix, copy + suffix);
        }
    }
    return copy;
}

class RealRunner : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string folder_;
};

TEST_F(RealRunner, ComparesTwoBuildsByPlacementsAndReadsThemBack) {
    const std::string json = folder_ + "/comparison.json";
    const std::string store = folder_ + "/history.db";
    const ProcessResult result =
        run_process({tool, "--placements", "12", "--max-time", "8", "--no-count", "--sampled-runs",
                     "0", "--json", json, "--store", store, FIRST_PROGRAM, SECOND_PROGRAM},
                    {}, hang_guard_seconds);
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::string& out = result.out;
    EXPECT_EQ(out.rfind("ccbench-compare ", 0), 0u) << out;
    EXPECT_NE(out.substr(0, out.find('\n'))
                  .find(": the kernels of first, second in one kernel runner, 12 placements each, "
                        "beside a whole run of each executable"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("second / first (paired, placement sign-flip test)"), std::string::npos)
        << out;

    const JsonValue root = parsed(json);
    EXPECT_EQ(root.find("instrument")->string, "kernel_runner");
    EXPECT_EQ(root.find("runner")->find("placements")->number, 12);
    EXPECT_EQ(root.find("floor")->number, 0.005);  // the runner's, --floor not given
    const std::vector<JsonValue>& executables = root.find("executables")->array;
    ASSERT_EQ(executables.size(), 2u);
    const JsonValue& rows = *root.find("comparisons")->array.at(0).find("rows");
    for (std::size_t label = 0; label < 11; ++label) {
        SCOPED_TRACE(eleven_labels[label]);
        EXPECT_EQ(rows.array[label].find("verdict_test")->string, "placement sign-flip");
        // The ccbench column: each build's own figure from its whole run, after its placements.
        const std::vector<std::string> row = first_figure_row(out, eleven_labels[label]);
        ASSERT_GT(row.size(), 9u) << out;
        for (std::size_t build = 0; build < 2; ++build) {
            const JsonValue& whole = *executables[build].find("whole_run");
            ASSERT_EQ(whole.array.size(), 11u);
            EXPECT_EQ(row[1 + 4 * build + 3],
                      std::to_string(static_cast<long long>(whole.array[label].number)));
        }
    }
    EXPECT_EQ(rows.array[8].find("verdict")->string, "slower");
    const std::vector<std::string> ctsort = first_figure_row(out, "ctsort");
    EXPECT_EQ(ctsort[ctsort.size() - 2], "slower") << out;
    for (const JsonValue& executable : executables) {
        EXPECT_EQ(executable.find("runner")->find("copies")->array.size(), 12u);
        EXPECT_EQ(executable.find("layouts")->array.size(), 12u);
    }

    // The JSON loads back whole, its baseline the runs its blocks give.
    const Result<LoadedProgram> loaded = load_saved_baseline(json);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(loaded->program.runner);
    EXPECT_EQ(loaded->program.runs.size(), executables[0].find("runs")->array.size());
    EXPECT_EQ(loaded->program.runner->blocks.size(),
              executables[0].find("runner")->find("blocks")->array.size());

    // The saved baseline against the second build measured again, alone in a runner of its own:
    // unpaired, placement against placement.
    const std::string again = folder_ + "/again.json";
    const ProcessResult later =
        run_process({tool, "--placements", "9", "--max-time", "3", "--no-count", "--sampled-runs",
                     "0", "--floor", "2", "--json", again, "--load", json, SECOND_PROGRAM},
                    {}, hang_guard_seconds);
    ASSERT_EQ(later.exit_status, 0) << describe(later);
    EXPECT_NE(later.out.find("second / first (unpaired, placement rank-sum test)"),
              std::string::npos)
        << later.out;
    const JsonValue later_root = parsed(again);
    EXPECT_EQ(later_root.find("floor")->number, 0.02);  // --floor's, in the runner too
    const JsonValue& later_rows = *later_root.find("comparisons")->array.at(0).find("rows");
    for (const JsonValue& row : later_rows.array) {
        EXPECT_EQ(row.find("verdict_test")->string, "placement rank-sum");
    }
    EXPECT_EQ(later_rows.array[8].find("verdict")->string, "slower");
    EXPECT_NE(later_root.find("executables")->array[0].find("runner")->type, JsonValue::Type::null);

    // The stored baseline is measured again beside the second build, from the kernel archive the
    // store kept: paired, placement by placement.
    const ProcessResult stored =
        run_process({tool, "--placements", "12", "--max-time", "3", "--no-count", "--sampled-runs",
                     "0", "--baseline-from", store + ":first", SECOND_PROGRAM},
                    {}, hang_guard_seconds);
    ASSERT_EQ(stored.exit_status, 0) << describe(stored);
    EXPECT_NE(stored.out.find("second / first (paired, placement sign-flip test)"),
              std::string::npos)
        << stored.out;
    const std::vector<std::string> stored_ctsort = first_figure_row(stored.out, "ctsort");
    EXPECT_EQ(stored_ctsort[stored_ctsort.size() - 2], "slower") << stored.out;

    // The history holds it as the runner's.
    const ProcessResult history = run_process({tool, "--history", store}, {}, hang_guard_seconds);
    ASSERT_EQ(history.exit_status, 0) << describe(history);
    EXPECT_NE(history.out.find("  second / first  runner  "), std::string::npos) << history.out;

    // A build the runner cannot take (no kernel archive beside it), or whole runs, beside a
    // baseline of the runner: refused before anything runs, naming both.
    const std::string bare = copy_of(SECOND_PROGRAM, folder_ + "/bare", false);
    const ProcessResult refused =
        run_process({tool, "--no-count", "--load", json, bare}, {}, hang_guard_seconds);
    EXPECT_EQ(refused.exit_status, 1) << describe(refused);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("ccbench-compare: " + bare +
                               " cannot be measured in the kernel runner (no kernel archive "
                               "beside the executable: "),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("), where " + std::string(FIRST_PROGRAM) + " (loaded from " + json +
                               ") was measured: figures of two instruments do not compare, so "
                               "nothing was run"),
              std::string::npos)
        << refused.err;
    const ProcessResult whole = run_process({tool, "--no-count", "--whole-runs", "--baseline-from",
                                             store + ":first", SECOND_PROGRAM},
                                            {}, hang_guard_seconds);
    EXPECT_EQ(whole.exit_status, 1) << describe(whole);
    EXPECT_NE(whole.err.find("was measured in the kernel runner, so the builds compared with it "
                             "are measured there too: --whole-runs would measure whole runs"),
              std::string::npos)
        << whole.err;
}

// Three builds in one runner: every build's copies there, every candidate paired with the
// baseline placement by placement. The third is the first under another name.
TEST_F(RealRunner, MeasuresThreeBuildsInOneRunner) {
    const std::string third = copy_of(FIRST_PROGRAM, folder_ + "/third", true);
    const std::string json = folder_ + "/comparison.json";
    const ProcessResult result =
        run_process({tool, "--placements", "9", "--max-time", "6", "--no-count", "--sampled-runs",
                     "0", "--json", json, FIRST_PROGRAM, SECOND_PROGRAM, third},
                    {}, hang_guard_seconds);
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_NE(result.out.find("the kernels of first, second, third in one kernel runner, 9 "
                              "placements each"),
              std::string::npos)
        << result.out;
    const JsonValue root = parsed(json);
    const JsonValue& runner = *root.find("runner");
    EXPECT_EQ(runner.find("placements")->number, 9);
    const double slots = runner.find("slots_run")->number;
    EXPECT_GT(slots, 0);
    // A slot holds one block of each build.
    for (const JsonValue& executable : root.find("executables")->array) {
        const JsonValue& own = *executable.find("runner");
        EXPECT_EQ(own.find("copies")->array.size(), 9u);
        EXPECT_EQ(static_cast<double>(own.find("blocks")->array.size()), slots);
    }
    const std::vector<JsonValue>& comparisons = root.find("comparisons")->array;
    ASSERT_EQ(comparisons.size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
        EXPECT_EQ(comparisons[index].find("candidate")->number, static_cast<double>(index + 1));
        EXPECT_TRUE(comparisons[index].find("paired")->boolean);
        for (const JsonValue& row : comparisons[index].find("rows")->array) {
            EXPECT_EQ(row.find("verdict_test")->string, "placement sign-flip");
        }
    }
    EXPECT_EQ(comparisons[0].find("rows")->array[8].find("verdict")->string, "slower");
    EXPECT_NE(result.out.find("second / first (paired, placement sign-flip test)"),
              std::string::npos);
    EXPECT_NE(result.out.find("third / first (paired, placement sign-flip test)"),
              std::string::npos);
}

}  // namespace
