// What each run is given, observed from inside: the fake build reports the processor it ran on,
// how many it was allowed and the size of its environment; and the rounds of the default, which
// go on until every row is clear.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "json.h"
#include "process.h"
#include "test_files.h"

namespace {

const std::string tool = COMPARE_PROGRAM;
const std::string fake = FAKE_PROGRAM;
const std::string slower_fake = FAKE_SLOWER_PROGRAM;
constexpr double tool_time_limit = hang_guard_seconds;

struct Where {
    int processor;
    int allowed;
    std::size_t environment_bytes;
};

std::vector<Where> read_log(const std::string& path) {
    std::vector<Where> runs;
    std::istringstream lines(file_text(path));
    for (Where where{}; lines >> where.processor >> where.allowed >> where.environment_bytes;) {
        runs.push_back(where);
    }
    return runs;
}

// The last processor this test may use, which the tool may use too.
int last_allowed_processor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return -1;
    }
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        last = CPU_ISSET(static_cast<std::size_t>(cpu), &set) ? cpu : last;
    }
    return last;
}

class RunSetup : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_NE(folder_, "");
        log_ = folder_ + "/where.log";
    }
    void TearDown() override { run_process({"/bin/rm", "-rf", folder_}); }

    ProcessResult compare(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), tool);
        return run_process(arguments, {"FAKE_CCBENCH_LOG=" + log_}, tool_time_limit);
    }

    std::string folder_;
    std::string log_;
};

// Every run on the one processor asked for, and allowed only that one; the warm-up runs first,
// unpadded; then each round's two runs with one environment size, and the sizes varying from
// round to round.
TEST_F(RunSetup, PinsEveryRunAndPadsEachRoundsEnvironment) {
    const int processor = last_allowed_processor();
    ASSERT_GE(processor, 0);
    const unsigned rounds = 9;
    const ProcessResult result = compare(
        {"--runs", std::to_string(rounds), "--cpu", std::to_string(processor), fake, slower_fake});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_NE(result.out.find("\npinned     processor " + std::to_string(processor) +
                              ", every run"),
              std::string::npos)
        << result.out;
    const std::vector<Where> runs = read_log(log_);
    ASSERT_EQ(runs.size(), 2 + 2 * rounds);
    for (const Where& where : runs) {
        EXPECT_EQ(where.processor, processor);
        EXPECT_EQ(where.allowed, 1);
    }
    EXPECT_EQ(runs[0].environment_bytes, runs[1].environment_bytes);
    std::set<std::size_t> sizes;
    for (unsigned round = 0; round < rounds; ++round) {
        const Where& first = runs[2 + 2 * round];
        const Where& second = runs[3 + 2 * round];
        EXPECT_EQ(first.environment_bytes, second.environment_bytes) << "round " << round;
        // The padding variable, "NAME=" and up to 4095 bytes, on top of the warm-up's environment.
        EXPECT_GE(first.environment_bytes, runs[0].environment_bytes + 25);
        EXPECT_LE(first.environment_bytes, runs[0].environment_bytes + 25 + 4095);
        sizes.insert(first.environment_bytes);
    }
    // Nine lengths drawn from 4096: fewer than five distinct ones would be a broken draw.
    EXPECT_GE(sizes.size(), 5u);
}

TEST_F(RunSetup, RefusesAProcessorItMayNotUse) {
    const ProcessResult result = compare({"--cpu", std::to_string(CPU_SETSIZE - 1), fake, fake});
    EXPECT_EQ(result.exit_status, 2) << describe(result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.find("ccbench-compare: --cpu " + std::to_string(CPU_SETSIZE - 1) +
                              ": not a processor this process may use ("),
              0u)
        << result.err;
    EXPECT_EQ(file_text(log_), "");
}

// The default adds rounds until every row is clear: a build twice as slow in every row and a
// build against itself (its runs within 1% of one another) are both clear at the first look.
TEST_F(RunSetup, RunsUntilEveryRowIsClear) {
    for (const std::string& candidate : {slower_fake, fake}) {
        const std::string json = folder_ + "/comparison.json";
        const ProcessResult result = compare({"--json", json, fake, candidate});
        ASSERT_EQ(result.exit_status, 0) << describe(result);
        EXPECT_NE(result.out.find(": 12 rounds of each executable, in turn, after a warm-up run of "
                                  "each\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("\nrounds     ended: every row's interval is narrower than 4% or "
                                  "clearly beyond the 1% floor; "),
                  std::string::npos)
            << result.out;
        const Result<JsonValue> parsed = parse_json(file_text(json));
        ASSERT_TRUE(parsed) << parsed.error();
        const JsonValue& root = *parsed;
        EXPECT_EQ(root.find("stopped")->string, "settled");
        // Two looks planned, the first spending a fifth of the error.
        EXPECT_EQ(root.find("looks")->number, 2);
        EXPECT_DOUBLE_EQ(root.find("level")->number, 0.01);
        EXPECT_EQ(root.find("budget")->find("looks")->array.at(0).number, 12);
        for (const JsonValue& row : root.find("comparisons")->array.at(0).find("rows")->array) {
            EXPECT_EQ(row.find("verdict")->string,
                      candidate == fake ? "no clear difference" : "slower");
            EXPECT_EQ(row.find("verdict_test")->string, "low-third swap");
        }
    }
}

}  // namespace
