// The store through the whole tool: --store and --tag after a comparison, --history of a fixed
// store with its filters and formats, --baseline-from a stored build with the gate, and what the
// tool refuses, each with its exit status and message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comparison_store.h"
#include "file_digest.h"
#include "fixed_comparison.h"
#include "json_check.h"
#include "markup_check.h"
#include "process.h"
#include "reading_groups.h"
#include "report_script.h"
#include "stored_record.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string tool = COMPARE_PROGRAM;
constexpr double tool_time_limit = hang_guard_seconds;

class StoreTool : public ::testing::Test {
protected:
    // An ASSERT that fails here ends SetUp at once, and GoogleTest then skips the test body, so no
    // test runs against a store that was only half filled.
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
        fixed_ = folder_ + "/fixed.db";
        // Two comparisons of the fixed figures made on another machine, tagged t1 and t2.
        for (const char* tag : {"t1", "t2"}) {
            Comparison comparison = fixed_comparison();
            comparison.session.environment.host = "bench-9";
            // The digit in the tag picks the day: t1 gives 2026-01-02T03:04:05Z and t2 gives
            // 2026-01-03T03:04:05Z. The tests expect these exact strings, with t1 stored first as
            // comparison 1 and t2 as comparison 2.
            comparison.session.created =
                std::string("2026-01-0") + (tag[1] == '1' ? "2" : "3") + "T03:04:05Z";
            ASSERT_TRUE(store_comparison(fixed_, stored_record(comparison, tag,
                                                               comparison.session.created)));
        }
    }
    // GoogleTest calls this after a failed test too, so builds, stores and reports must all be
    // written under folder_ to be removed with it.
    void TearDown() override { fs::remove_all(folder_); }

    // Writes a script that stands in for a benchmark executable and returns its path. The file is
    // ccbench in every build and the folder differs, since the tool's output calls a build by its
    // folder: first/ccbench is "first". A scale of 200 gives figures twice as slow as 100.
    std::string build(const std::string& name, int scale_percent) {
        fs::create_directory(folder_ + "/" + name);
        const std::string path = folder_ + "/" + name + "/ccbench";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before it is made executable or run.
        std::ofstream(path) << report_script(scale_percent);
        chmod(path.c_str(), 0755);
        return path;
    }

    // Takes the arguments by value because the program's own path is put in front of them; callers
    // pass only what follows it.
    ProcessResult run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), tool);
        return run_process(arguments, {}, tool_time_limit);
    }

    std::string folder_;
    std::string fixed_;
};

TEST_F(StoreTool, HistoryOfAFixedStore) {
    const ProcessResult result = run({"--history", fixed_});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::vector<std::string> lines = lines_of(result.out);
    // Guards the fixed indexes below, which would otherwise read past the end when the output is
    // short.
    ASSERT_GT(lines.size(), 8u) << result.out;
    EXPECT_EQ(lines[0], "ccbench-compare history of " + fixed_ + ": 2 of 2 stored comparisons,");
    EXPECT_EQ(lines[1], "    2026-01-02T03:04:05Z to 2026-01-03T03:04:05Z");
    EXPECT_EQ(lines[3], "inc");
    EXPECT_EQ(lines[4],
              "comparison  tag  time                  machine  builds           ratio  "
              "              paired  level  verdict  moved");
    // The build name holds markup characters and both kinds of quote, and the text table must
    // print them as they are, unescaped.
    EXPECT_EQ(lines[5],
              "         1  t1   2026-01-02T03:04:05Z  bench-9  second / a<&\"'>  0.545  "
              "0.544 [0.542, 0.550]  99.6%  faster");
    EXPECT_EQ(lines[6],
              "         2  t2   2026-01-03T03:04:05Z  bench-9  second / a<&\"'>  0.545  "
              "0.544 [0.542, 0.550]  99.6%  faster");
    EXPECT_TRUE(result.err.empty()) << result.err;
}

TEST_F(StoreTool, HistoryFilteredIntoItsFormats) {
    const std::string json = folder_ + "/history.json";
    const std::string page = folder_ + "/history.html";
    const std::string markdown = folder_ + "/history.md";
    // One run writes all three formats, so the checks below look at the same filtered selection.
    const ProcessResult result = run({"--history", fixed_, "--tag", "t2", "--json", json, "--html",
                                      page, "--markdown", markdown});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    JsonValue history;
    std::string error;
    ASSERT_TRUE(read_json(file_text(json), history, error)) << error;
    ASSERT_EQ(history.find("comparisons")->array.size(), 1u);
    // The filter does not renumber: t2 is still comparison 2 of the store although it is the only
    // one listed.
    EXPECT_EQ(history.find("comparisons")->array[0].number, 2);
    EXPECT_EQ(xml_problems(page), "");
    EXPECT_EQ(xpath(page, "count(//" + element("svg") + ")"), "12");
    // With one comparison left, the range starts and ends at the time of t2, while "1 of 2" still
    // counts the whole store.
    EXPECT_EQ(lines_of(file_text(markdown))[0],
              "# ccbench-compare history of " + fixed_ +
                  ": 1 of 2 stored comparisons, 2026-01-03T03:04:05Z to 2026-01-03T03:04:05Z (tag "
                  "t2)");
}

TEST_F(StoreTool, StoresAComparisonAndGatesAgainstIt) {
    const std::string store = folder_ + "/new.db";
    const std::string first = build("first", 100);
    const std::string second = build("second", 100);
    const ProcessResult stored =
        run({"--runs", "9", "--no-count", "--store", store, "--tag", "abc1234", first, second});
    ASSERT_EQ(stored.exit_status, 0) << describe(stored);
    const Result<std::vector<StoredComparison>> comparisons = read_stored_comparisons(store);
    ASSERT_TRUE(comparisons) << comparisons.error();
    ASSERT_EQ(comparisons->size(), 1u);
    EXPECT_EQ(comparisons->front().tag, "abc1234");
    EXPECT_EQ(comparisons->front().executables[1].program.sha256, *sha256_of_file(second));
    // It says what it stored, and where, once the comparison is in.
    EXPECT_NE(stored.err.find("ccbench-compare: stored as comparison 1 of " + store +
                              ", tag abc1234; ccbench-compare --history " + store +
                              " shows it beside the others\n"),
              std::string::npos)
        << stored.err;

    // A change twice as slow, against the stored first build: the gate fails on it, unless the
    // machine was in another state when the first build was stored (the two sessions' counter
    // readings as far apart as two states of the processor), when it judges nothing.
    const std::string slower = build("change", 200);
    const std::string json = folder_ + "/gated.json";
    const ProcessResult gated = run({"--no-count", "--baseline-from", store + ":first",
                                     "--fail-if-slower", "1.5", "--json", json, slower});
    EXPECT_NE(gated.out.find("loaded    from " + store + ", comparison 1 (tag abc1234), measured"),
              std::string::npos)
        << gated.out;
    // Whole runs keep no kernel archive: the stored runs stand, and a note says what to do.
    JsonValue saved;
    std::string error;
    ASSERT_TRUE(read_json(file_text(json), saved, error)) << error;
    const auto cost = [](const JsonValue& owner) {
        return owner.find("reading_cost")->find("estimate")->find("value")->number;
    };
    EXPECT_EQ(saved.find("executables")->array[0].find("not_measured_again")->string,
              "its comparison 1 measured it in whole runs, which keep no kernel archive; store a "
              "comparison of it in the kernel runner (without --whole-runs or --runs) to measure "
              "it again beside the others");
    const double then = cost(saved.find("executables")->array[0]);
    const double now = cost(saved.find("executables")->array[1]);
    if (other_machine_state(then, now)) {
        EXPECT_EQ(gated.exit_status, 4) << describe(gated);
        EXPECT_NE(gated.err.find("undecided, not passed: change ran apart from the baseline with "
                                 "the machine in another state"),
                  std::string::npos)
            << gated.err;
        return;
    }
    EXPECT_EQ(gated.exit_status, 3) << describe(gated);
    EXPECT_NE(gated.err.find("11 rows are clearly slower than the baseline (first)"),
              std::string::npos)
        << gated.err;
}

TEST_F(StoreTool, NotesRunsStoredOnAnotherProcessorAndInAnotherState) {
    // Both stored comparisons contain a build named second; the expected text shows that the later
    // one, comparison 2, is taken.
    const ProcessResult result =
        run({"--no-count", "--baseline-from", fixed_ + ":second", build("change", 100)});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    std::string unwrapped = result.out;
    // Joins wrapped lines so that a sentence can be searched for whole. A newline and four spaces,
    // 5 characters, become one space; the replacement holds no newline, so each pass removes one
    // break and the loop ends.
    for (std::size_t at; (at = unwrapped.find("\n    ")) != std::string::npos;) {
        unwrapped.replace(at, 5, " ");
    }
    // The time measured is the build's own, from the fixed figures. It stays at 2026-01-02
    // although SetUp dated the session of t2 2026-01-03.
    EXPECT_NE(unwrapped.find("build/second/ccbench was loaded from " + fixed_ +
                             ", comparison 2 (tag t2) of host bench-9 (measured "
                             "2026-01-02T03:04:05Z on another processor, " +
                             hostile_processor + ")"),
              std::string::npos)
        << result.out;
    // Its session's reading cost, 1000 ticks, is not what this machine pays now.
    EXPECT_NE(unwrapped.find("- one counter reading cost 1000 ticks when build/second/ccbench was "
                             "measured and "),
              std::string::npos)
        << result.out;
    EXPECT_NE(unwrapped.find("the machine was in another state then (another load on its host), "
                             "which moves every figure"),
              std::string::npos);
}

// What the tool refuses, before anything runs.
struct Refused {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    const char* name;
    // "STORE" stands for the fixed store, "TEXT" for a text file (here and in the message), "A"
    // and "B" for two builds.
    std::vector<std::string> arguments;
    // In the table below, 2 goes with options that do not fit together, and 1 with a file that
    // cannot supply or take what was asked.
    int status;
    std::string message;  // the first line of standard error, after "ccbench-compare: "
};

// StoreTool is a plain fixture, so WithParamInterface adds GetParam to it. Each case gets its own
// folder and fixed store.
class Refusals : public StoreTool, public ::testing::WithParamInterface<Refused> {};

TEST_P(Refusals, ExitWithTheirStatus) {
    const std::string text = folder_ + "/notes.txt";
    std::ofstream(text) << "not a store\n";
    const std::string a = build("a", 100);
    const std::string b = build("b", 100);
    // Puts real paths in place of the table's words: "STORE:gcc-o2" becomes the path of the fixed
    // store followed by ":gcc-o2". A and B count only as a whole argument, since the letters also
    // occur inside messages, as in "SHA-256".
    const auto with_paths = [&](std::string value) {
        for (const auto& [name, path] :
             {std::pair<std::string, std::string>{"STORE", fixed_}, {"TEXT", text}}) {
            // The search restarts from the front after each replacement, so it ends only if the
            // path put in does not itself contain the word.
            for (std::size_t at; (at = value.find(name)) != std::string::npos;) {
                value.replace(at, name.size(), path);
            }
        }
        return value == "A" ? a : value == "B" ? b : value;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(with_paths(argument));
    }
    const std::string message = with_paths(GetParam().message);
    // The whole content is kept, to show after the run that a refusal leaves the store byte for
    // byte as it was, even where --json names the store itself.
    const std::string before = file_text(fixed_);
    const ProcessResult result = run(arguments);
    EXPECT_EQ(result.exit_status, GetParam().status) << describe(result);
    // Uses at(0) so that an empty standard error throws, which fails the test, instead of reading
    // past the end.
    EXPECT_EQ(lines_of(result.err).at(0), "ccbench-compare: " + message);
    EXPECT_EQ(file_text(fixed_), before);
    EXPECT_EQ(file_text(text), "not a store\n");
}

// The lambda at the end names each case after its first field, giving for example
// CommandLines/Refusals.ExitWithTheirStatus/TagWithoutStore.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Refusals,
    ::testing::Values(
        Refused{"HistoryOfATextFile",
                {"--history", "TEXT"},
                1,
                "TEXT: not a store of comparisons of ccbench-compare (not an SQLite database: file "
                "is not a database); it is left as it is"},
        Refused{"StoreIntoATextFile",
                {"--runs", "9", "--store", "TEXT", "A", "B"},
                1,
                "TEXT: not a store of comparisons of ccbench-compare (not an SQLite database: file "
                "is not a database); it is left as it is"},
        Refused{"HistoryWithExecutables",
                {"--history", "STORE", "A"},
                2,
                "--history shows what a store holds and runs nothing: give no executables"},
        Refused{"HistoryWithRuns",
                {"--history", "STORE", "--runs", "9"},
                2,
                "--runs goes with a comparison, not with --history"},
        Refused{"TagWithoutStore",
                {"--tag", "x", "A", "B"},
                2,
                "--tag goes with --store, which stores it with the comparison, or with --history"},
        Refused{"BuildWithoutHistory",
                {"--build", "first", "A", "B"},
                2,
                "--build goes with --history"},
        Refused{"JsonOverTheStore",
                {"--store", "STORE", "--json", "STORE", "A", "B"},
                2,
                "--json STORE is the store of comparisons STORE: an output must not replace it"},
        Refused{"NoSuchStoredBuild",
                {"--baseline-from", "STORE:gcc-o2", "B"},
                1,
                "STORE: holds no stored runs of a build named gcc-o2 or with that SHA-256"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
