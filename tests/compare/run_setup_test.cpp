// What each run is given, observed from inside: the fake build reports the processor it ran on,
// how many it was allowed and the size of its environment; what the tool says of a processor
// another comparison holds; and the rounds of the default, which go on until every row is clear,
// and of a --max-time too short for one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_descriptor.h"
#include "json.h"
#include "process.h"
#include "processor_pin.h"
#include "test_files.h"
#include "tool_run.h"

namespace {

const std::string fake = FAKE_PROGRAM;
const std::string slower_fake = FAKE_SLOWER_PROGRAM;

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
        return run_compare(std::move(arguments), {"FAKE_CCBENCH_LOG=" + log_});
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

// A processor's claim held as another comparison holds it, on the highest-numbered processor
// this test may use whose claim no one holds now; -1 when there is none.
int hold_a_claim(FileDescriptor& held) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return -1;
    }
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (!CPU_ISSET(static_cast<std::size_t>(cpu), &set)) {
            continue;
        }
        const std::string path = processor_claim_path(processor_claims_folder, cpu);
        FileDescriptor file(open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (file.valid() && flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            held = std::move(file);
            return cpu;
        }
    }
    return -1;
}

// --cpu N on a processor another comparison holds: the tool says so on standard error before the
// runs, in the header, in a note and in the JSON, which --load reads back.
TEST_F(RunSetup, SaysWhenItsProcessorIsHeldByAnotherComparison) {
    FileDescriptor held;
    const int processor = hold_a_claim(held);
    if (processor < 0) {
        GTEST_SKIP() << "every processor's claim is held by comparisons running now";
    }
    const std::string json = folder_ + "/comparison.json";
    const ProcessResult result =
        compare({"--runs", "9", "--cpu", std::to_string(processor), "--json", json, fake, fake});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::string note = "processor " + std::to_string(processor) +
                             " was held by another comparison already (every processor this one "
                             "may use was, or --cpu asked for it): the two take turns on it, and "
                             "a run's figures may hold time the other's runs took";
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "ccbench-compare: warning: " + note);
    EXPECT_NE(result.out.find("\npinned     processor " + std::to_string(processor) +
                              ", every run and every reading-cost batch; shared (see the notes)\n"),
              std::string::npos)
        << result.out;
    const Result<JsonValue> parsed = parse_json(file_text(json));
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->find("processor_pinned")->number, processor);
    EXPECT_EQ(parsed->find("processor_claim")->string, "held");
    bool noted = false;
    for (const JsonValue& each : parsed->find("notes")->array) {
        noted = noted || each.string == note;
    }
    EXPECT_TRUE(noted) << file_text(json);
    const ProcessResult loaded = compare({"--runs", "9", "--load", json, fake});
    EXPECT_EQ(loaded.exit_status, 0) << describe(loaded);
}

// A --max-time that holds no round after the warm-up: refused once the warm-up has measured the
// pace, before any round, with the time that would hold a verdict's rounds; nothing is written.
TEST_F(RunSetup, RefusesATimeThatHoldsNoRound) {
    const std::string json = folder_ + "/comparison.json";
    const ProcessResult result = compare({"--max-time", "0.000000001", "--json", json, fake, fake});
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    const std::string refusal =
        "ccbench-compare: the 1e-09 s of --max-time hold no round at the "
        "warm-up's ";
    const std::size_t at = result.err.find(refusal);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_NE(result.err.find(" a round, and a row can show a clear difference only with 9 or "
                              "more: --max-time ",
                              at),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(json));
    EXPECT_EQ(read_log(log_).size(), 2u);  // the warm-up's runs alone
}

}  // namespace
