// Stored builds measured again through the tool, on the real builds: the kernel archive a
// comparison stored kept whole, the stored build measured again beside the same build given (a
// paired comparison, the gate passed), an archive changed in the store refused, one that no
// longer links and a store that keeps none falling back to the stored numbers, and a history of
// three stored builds measured again in one sitting, the last one's planted slowdown called
// slower. The shape of what the tool says and differences far beyond noise, not figures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "comparison_store.h"
#include "file_digest.h"
#include "json.h"
#include "json_check.h"
#include "process.h"
#include "report_labels.h"
#include "report_rows.h"
#include "sqlite_database.h"
#include "statistics.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string tool = COMPARE_PROGRAM;
// What every run here measures: the fewest placements, a short plan, nothing counted or sampled.
const std::vector<std::string> quick = {"--placements",   "9", "--max-time", "2", "--no-count",
                                        "--sampled-runs", "0"};

ProcessResult compare(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), quick.begin(), quick.end());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_process(argv, {}, hang_guard_seconds);
}

// The lines after the line `heading` up to the next blank one, in words.
std::vector<std::vector<std::string>> table_after(const std::string& text,
                                                  const std::string& heading) {
    std::istringstream lines(text);
    std::vector<std::vector<std::string>> rows;
    bool in = false;
    for (std::string line; std::getline(lines, line);) {
        if (in && line.empty()) {
            break;
        }
        if (in) {
            rows.push_back(words(line));
        }
        in = in || line == heading;
    }
    return rows;
}

JsonValue parsed(const std::string& path) {
    JsonValue root;
    std::string error;
    EXPECT_TRUE(read_json(file_text(path), root, error)) << error;
    return root;
}

// The SHA-256 of the archive of the build `name` of comparison 1, as the store records it.
std::string stored_archive_sha256(const std::string& store, const std::string& name) {
    const Result<StoredComparison> stored = read_stored_comparison(store, 1);
    EXPECT_TRUE(stored) << stored.error();
    for (const StoredExecutable& executable : stored->executables) {
        if (executable.name == name && executable.program.runner) {
            return executable.program.runner->archive.sha256;
        }
    }
    return "";
}

// The notes of a comparison's text joined into one line each, as wrapped at 100 columns.
std::string unwrapped(const std::string& text) {
    std::string result;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        const bool more = !result.empty() && start >= 4 && start != std::string::npos &&
                          line.compare(start, 2, "- ") != 0;
        result += more ? " " + line.substr(start) : (result.empty() ? "" : "\n") + line;
    }
    return result;
}

// A store with one comparison of the two real builds in the kernel runner (tag c1), made once
// for every test here, each working on a copy of it.
class MeasureAgain : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_ = new_test_folder();
        ASSERT_FALSE(shared_.empty());
        const ProcessResult stored = compare(
            {"--store", shared_ + "/main.db", "--tag", "c1", FIRST_PROGRAM, SECOND_PROGRAM});
        ASSERT_EQ(stored.exit_status, 0) << describe(stored);
    }
    static void TearDownTestSuite() { fs::remove_all(shared_); }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(shared_ + "/main.db"));
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
        store_ = folder_ + "/main.db";
        fs::copy_file(shared_ + "/main.db", store_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string shared_;
    std::string folder_;
    std::string store_;
};

std::string MeasureAgain::shared_;

TEST_F(MeasureAgain, KeepsEachBuildsArchiveAsItsFileHoldsIt) {
    for (const std::string& program : {std::string(FIRST_PROGRAM), std::string(SECOND_PROGRAM)}) {
        const std::string bytes = file_text(program + "-kernels.a");
        ASSERT_FALSE(bytes.empty());
        const std::string digest = sha256_of_text(bytes).value();
        EXPECT_EQ(stored_archive_sha256(store_,
                                        fs::path(program).parent_path().filename().string()),
                  digest);
        const Result<std::string> back = read_stored_archive(store_, digest, program);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, bytes);
    }
}

// The same build stored and given: measured again beside itself, paired placement by placement,
// its figures then beside them, and the gate passed.
TEST_F(MeasureAgain, TheSameBuildStoredAndGivenIsMeasuredAgainBesideIt) {
    const std::string json = folder_ + "/gate.json";
    const ProcessResult result = compare({"--baseline-from", store_ + ":first", "--fail-if-slower",
                                          "1.05", "--json", json, FIRST_PROGRAM});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::string out = unwrapped(result.out);
    EXPECT_NE(out.substr(0, out.find('\n'))
                  .find(": the kernels of A, B in one kernel runner, 9 placements each, A's from "
                        "the store's kernel archive, beside a whole run of B"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("stored    first of " + store_ + ", comparison 1 (tag c1), measured "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("- A is first of " + store_ + ", comparison 1 (tag c1), measured "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("B / A (paired, placement sign-flip test)"), std::string::npos) << out;
    EXPECT_NE(out.find("- --fail-if-slower 1.050: passed"), std::string::npos) << out;

    const JsonValue root = parsed(json);
    const std::vector<JsonValue>& executables = root.find("executables")->array;
    ASSERT_EQ(executables.size(), 2u);
    const JsonValue& stored = *executables[0].find("stored");
    ASSERT_EQ(stored.type, JsonValue::Type::object);
    EXPECT_EQ(stored.find("comparison")->number, 1);
    EXPECT_EQ(stored.find("tag")->string, "c1");
    EXPECT_EQ(stored.find("name")->string, "first");
    EXPECT_EQ(executables[0].find("whole_run")->type, JsonValue::Type::null);
    EXPECT_EQ(executables[1].find("stored")->type, JsonValue::Type::null);
    EXPECT_EQ(executables[0].find("sha256")->string, executables[1].find("sha256")->string);

    // The then column: the stored comparison's medians; the ccbench cell empty.
    const Result<StoredComparison> then = read_stored_comparison(store_, 1);
    ASSERT_TRUE(then) << then.error();
    const std::vector<JsonValue>& medians = stored.find("then")->array;
    ASSERT_EQ(medians.size(), 11u);
    const JsonValue& rows = *root.find("comparisons")->array.at(0).find("rows");
    for (std::size_t label = 0; label < 11; ++label) {
        SCOPED_TRACE(eleven_labels[label]);
        std::vector<double> figures;
        for (const Figures& run : then->executables[0].program.runs) {
            figures.push_back(run[label]);
        }
        EXPECT_EQ(medians[label].number, median(figures));
        EXPECT_EQ(rows.array[label].find("verdict_test")->string, "placement sign-flip");
        const std::vector<std::vector<std::string>> lines = figure_rows(out, eleven_labels[label]);
        ASSERT_FALSE(lines.empty()) << out;
        const std::vector<std::string>& row = lines.front();
        ASSERT_GT(row.size(), 6u);
        EXPECT_EQ(row[4], "-");  // A's ccbench
        char then_text[32];
        std::snprintf(then_text, sizeof then_text, "%.0f", median(figures));
        EXPECT_EQ(row[5], then_text);
    }
}

TEST_F(MeasureAgain, AnArchiveChangedInTheStoreIsRefused) {
    const std::string digest = stored_archive_sha256(store_, "first");
    const std::string bytes = file_text(std::string(FIRST_PROGRAM) + "-kernels.a") + '\0';
    const std::string changed = sha256_of_text(bytes).value();
    {
        Result<Database> database = Database::open(store_, Database::Access::write);
        ASSERT_TRUE(database) << database.error();
        Result<Statement> change =
            database->prepare("UPDATE kernel_archive SET bytes = ? WHERE sha256 = ?");
        ASSERT_TRUE(change) << change.error();
        ASSERT_TRUE(change->bind(1, SqlValue::bytes(bytes)).bind(2, digest).run());
    }
    const ProcessResult result = compare({"--baseline-from", store_ + ":first", FIRST_PROGRAM});
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ccbench-compare: " + store_ +
                              ": damaged: the kernel archive of first of comparison 1 is not the "
                              "one stored: its bytes' SHA-256 is " +
                              changed.substr(0, 16) + "..., not " + digest.substr(0, 16) +
                              "... (changed by hand?), so it is refused, and nothing was run\n");
}

// A stored archive of another C++ run-time library, as another toolchain leaves: it does not link
// into this tool's runner, so the stored numbers stand, unpaired, and a note says why.
TEST_F(MeasureAgain, AnArchiveThatNoLongerLinksKeepsTheStoredNumbers) {
    const std::string bytes = file_text(LIBCXX_ARCHIVE);
    ASSERT_FALSE(bytes.empty());
    const std::string digest = sha256_of_text(bytes).value();
    {
        Result<Database> database = Database::open(store_, Database::Access::write);
        ASSERT_TRUE(database) << database.error();
        Result<Statement> insert =
            database->prepare("INSERT INTO kernel_archive (sha256, bytes) VALUES (?, ?)");
        ASSERT_TRUE(insert) << insert.error();
        ASSERT_TRUE(insert->bind(1, digest).bind(2, SqlValue::bytes(bytes)).run());
        ASSERT_TRUE(database->execute(
            "UPDATE runner_build SET archive_sha256 = '" + digest +
            "' WHERE executable = (SELECT id FROM executable WHERE name = 'first')"));
    }
    const ProcessResult result = compare({"--baseline-from", store_ + ":first", SECOND_PROGRAM});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::string out = unwrapped(result.out);
    EXPECT_NE(out.find("- " + std::string(FIRST_PROGRAM) +
                       " was not measured again: its kernel archive does not link into the kernel "
                       "runner now ("),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("refers to libc++"), std::string::npos) << out;
    EXPECT_NE(out.find("): a build of another toolchain? store it again with this one to measure "
                       "it again beside the others; its stored numbers stand instead"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("second / first (unpaired, placement rank-sum test)"), std::string::npos)
        << out;
    const std::vector<std::vector<std::string>> ctsort = figure_rows(out, "ctsort");
    ASSERT_FALSE(ctsort.empty());
    EXPECT_EQ(ctsort.front()[ctsort.front().size() - 2], "slower") << out;
}

// A store of the third version keeps no archive: the stored numbers stand, with what to do; a
// history measured again has nothing to measure; the file stays as it was.
TEST_F(MeasureAgain, AStoreWithoutArchivesSaysSoAndWhatToDo) {
    const std::string old = folder_ + "/v3.db";
    fs::copy_file(std::string(FIXTURES_FOLDER) + "/store-v3.sqlite", old);
    const std::string untouched = file_text(old);
    const ProcessResult result = compare({"--baseline-from", old + ":first", FIRST_PROGRAM});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_NE(unwrapped(result.out)
                  .find("- build/first/ccbench was not measured again: the store holds no kernel "
                        "archive of it (it was stored by a ccbench-compare that kept none); store "
                        "the build's comparison again with this one to measure it again beside "
                        "the others; its stored numbers stand instead"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("(unpaired, placement rank-sum test)"), std::string::npos)
        << result.out;

    const ProcessResult again =
        run_process({tool, "--history", old, "--measure-again"}, {}, hang_guard_seconds);
    EXPECT_EQ(again.exit_status, 1) << describe(again);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "ccbench-compare: " + old +
                             " holds no stored build that can be measured again; comparison 1 "
                             "(tag v3-runner): first cannot be measured again: the store holds no "
                             "kernel archive of it (it was stored by a ccbench-compare that kept "
                             "none); store the build's comparison again with this one to measure "
                             "it again beside the others\n");
    EXPECT_EQ(file_text(old), untouched);
}

// Three stored builds, the same commit stored three times: measured again in one sitting, the
// oldest the baseline, the slowdown planted in the last build's calls called slower there.
TEST_F(MeasureAgain, AHistoryOfThreeBuildsCallsThePlantedSlowdownSlower) {
    Result<StoredComparison> first = read_stored_comparison(store_, 1);
    ASSERT_TRUE(first) << first.error();
    for (const StoredExecutable& executable : first->executables) {
        const std::string& digest = executable.program.runner->archive.sha256;
        const Result<std::string> bytes = read_stored_archive(store_, digest, executable.name);
        ASSERT_TRUE(bytes) << bytes.error();
        first->archives.push_back({digest, *bytes});
    }
    for (const char* tag : {"c2", "c3"}) {
        StoredComparison later = *first;
        later.tag = tag;
        later.session.created = std::string("2099-01-0") + tag[1] + "T10:00:00Z";
        ASSERT_TRUE(store_comparison(store_, later));
    }
    const std::string json = folder_ + "/sitting.json";
    // Twelve placements: the sign-flip test then calls a difference even where a loaded machine
    // disturbed one pair.
    std::vector<std::string> argv = {tool,         "--history", store_,         "--measure-again",
                                     "--last",     "3",         "--plant",      "cpi=1.5",
                                     "--json",     json,        "--placements", "12",
                                     "--max-time", "3",         "--no-count",   "--sampled-runs",
                                     "0"};
    const ProcessResult result = run_process(argv, {}, hang_guard_seconds);
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_EQ(unwrapped(result.out)
                  .rfind("ccbench-compare history of " + store_ +
                             " measured again: 3 stored builds, oldest first, in one sitting\n",
                         0),
              0u)
        << result.out;
    const std::vector<std::vector<std::string>> cpi = table_after(result.out, "cpi");
    ASSERT_EQ(cpi.size(), 4u) << result.out;
    EXPECT_EQ(cpi[0][0], "comparison");
    for (std::size_t build = 0; build < 3; ++build) {
        const std::vector<std::string>& row = cpi[build + 1];
        EXPECT_EQ(row[0], std::to_string(build + 1));
        EXPECT_EQ(row[1], "c" + std::to_string(build + 1));
        EXPECT_EQ(row[3], std::string(1, static_cast<char>('A' + build)));
    }
    EXPECT_EQ(cpi[1].back(), "baseline");
    EXPECT_EQ(cpi[3].back(), "slower") << result.out;

    // The sitting as a comparison: three builds from the store in one runner, C planted.
    const JsonValue root = parsed(json);
    const std::vector<JsonValue>& executables = root.find("executables")->array;
    ASSERT_EQ(executables.size(), 3u);
    for (std::size_t build = 0; build < 3; ++build) {
        EXPECT_EQ(executables[build].find("stored")->find("comparison")->number, build + 1);
    }
    const JsonValue& against_c = root.find("comparisons")->array.at(1);
    EXPECT_EQ(against_c.find("rows")->array[9].find("verdict")->string, "slower");

    // Chosen by tag, with an executable given after them: oldest first, the executable last.
    const ProcessResult tagged =
        run_process({tool, "--history", store_, "--measure-again", "--tag", "c3", "--tag", "c1",
                     "--placements", "12", "--max-time", "3", "--no-count", "--sampled-runs", "0",
                     SECOND_PROGRAM},
                    {}, hang_guard_seconds);
    ASSERT_EQ(tagged.exit_status, 0) << describe(tagged);
    EXPECT_EQ(unwrapped(tagged.out)
                  .rfind("ccbench-compare history of " + store_ +
                             " measured again: 2 stored builds and 1 executable given, "
                             "oldest first, in one sitting\n",
                         0),
              0u)
        << tagged.out;
    const std::vector<std::vector<std::string>> ctsort = table_after(tagged.out, "ctsort");
    ASSERT_EQ(ctsort.size(), 4u) << tagged.out;
    EXPECT_EQ(ctsort[1][1], "c1");
    EXPECT_EQ(ctsort[2][1], "c3");
    EXPECT_EQ(ctsort[3][0], "given");
    EXPECT_EQ(ctsort[3].back(), "slower") << tagged.out;
}

}  // namespace
