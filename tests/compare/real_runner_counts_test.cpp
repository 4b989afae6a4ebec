// The real builds counted and sampled in the kernel runner against whole runs of them: every
// row's count the same as the whole run's, but for the three whose kernels allocate; the same in
// any runner; --disasm and --code the same through the runner as through whole runs of builds
// without their archives, apart from the figures that are samples. Slow: a whole run takes a
// minute and more under callgrind (the tests' count cache keeps it once counted).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "count_runs.h"
#include "kernel_archive.h"
#include "kernel_functions.h"
#include "kernel_runner.h"
#include "label_counts.h"
#include "process.h"
#include "runner_code.h"
#include "test_files.h"
#include "text.h"

namespace {

const std::array<std::string, 2> programs = {FIRST_PROGRAM, SECOND_PROGRAM};

// The rows whose kernel allocates (qsort's buffer, ctsort's nodes, cpi's digits): the path through
// malloc and free, and the library code that the addresses it returns steer (qsort's memcpy),
// depend on what the process allocated before. The runner counts them after a warm-up call, in a
// heap of its own; ccbench over its 1000 calls, its first call's binding of the library function
// and its heap's growth among them. Measured: the runner's count is 31 (qsort), 108 (ctsort) and
// 12 (cpi) instructions a call fewer, all in the allocator, none in the kernels' own code.
bool allocates(std::size_t label) {
    const std::string name = report_labels[label];
    return name == "qsort" || name == "ctsort" || name == "cpi";
}
// How far those may lie from the whole run's: ten times what was measured.
constexpr double allocating_tolerance = 5e-4;

std::vector<KernelArchive> real_archives() {
    std::vector<KernelArchive> archives;
    for (const std::string& program : programs) {
        const Result<KernelArchive> archive = find_kernel_archive(program, "");
        EXPECT_TRUE(archive.ok()) << archive.error();
        archives.push_back(archive.ok() ? *archive : KernelArchive{});
    }
    return archives;
}

RunnerCountPlan runner_plan() {
    RunnerCountPlan plan;
    plan.parallel = usable_cores();  // no cache: every copy counted now
    plan.usable = has_every_runner_label;
    return plan;
}

// Each build's copy `copy` of a runner of `copies` copies of each, counted now.
std::vector<InstructionCounts> runner_counts(std::size_t copies, std::size_t copy) {
    const std::vector<KernelArchive> archives = real_archives();
    const Result<KernelRunner> runner = make_kernel_runner(archives, copies, 23, new_test_folder());
    EXPECT_TRUE(runner.ok()) << runner.error();
    std::vector<InstructionCounts> counts;
    if (!runner) {
        return counts;
    }
    std::vector<RunnerCountJob> jobs;
    for (std::size_t build = 0; build < archives.size(); ++build) {
        const std::size_t index = build * copies + copy;
        jobs.push_back({runner->path, index, runner->copies[index], archives[build].sha256,
                        runner->objects_sha256});
    }
    for (const Result<CountedRunnerProfile>& counted : count_runner_copies(jobs, runner_plan())) {
        EXPECT_TRUE(counted.ok()) << counted.error();
        counts.push_back(counted ? runner_label_counts(counted->profile) : InstructionCounts{});
        EXPECT_TRUE(counts.back().counted) << counts.back().problem;
    }
    return counts;
}

TEST(RealRunnerCounts, AreTheWholeRunsCountsRowByRowButWhereTheKernelAllocates) {
    const std::vector<InstructionCounts> runner = runner_counts(1, 0);
    ASSERT_EQ(runner.size(), 2u);
    // The whole runs from the tests' count cache, counted there once.
    CountPlan plan;
    plan.cache_folder = default_cache_folder();
    plan.parallel = usable_cores();
    const std::vector<std::string> paths(programs.begin(), programs.end());
    const std::vector<Result<CountedProfile>> whole = count_executables(paths, plan);
    for (std::size_t build = 0; build < 2; ++build) {
        ASSERT_TRUE(whole[build]) << whole[build].error();
        const InstructionCounts run = label_counts(whole[build]->profile, false);
        ASSERT_TRUE(run.counted) << run.problem;
        for (std::size_t label = 0; label < label_count; ++label) {
            SCOPED_TRACE(paths[build] + " " + report_labels[label]);
            const LabelCount& counted = runner[build].labels[label];
            const LabelCount& reference = run.labels[label];
            EXPECT_EQ(counted.calls, counted_calls);
            EXPECT_EQ(reference.calls, label_samples[label]);
            const double per_call = instructions_per_call(counted);
            const double whole_per_call = instructions_per_call(reference);
            if (allocates(label)) {
                EXPECT_NEAR(per_call / whole_per_call, 1.0, allocating_tolerance);
            } else {
                // Exactly: the same instructions in every call.
                EXPECT_EQ(counted.instructions * reference.calls,
                          reference.instructions * counted.calls);
            }
        }
    }
}

TEST(RealRunnerCounts, AreTheSameInAnyRunnerAndAtAnyPlacement) {
    const std::vector<InstructionCounts> alone = runner_counts(1, 0);
    const std::vector<InstructionCounts> among = runner_counts(3, 2);
    ASSERT_EQ(alone.size(), 2u);
    ASSERT_EQ(among.size(), 2u);
    for (std::size_t build = 0; build < 2; ++build) {
        for (std::size_t label = 0; label < label_count; ++label) {
            SCOPED_TRACE(programs[build] + " " + report_labels[label]);
            EXPECT_EQ(alone[build].labels[label].calls, among[build].labels[label].calls);
            EXPECT_EQ(alone[build].labels[label].instructions,
                      among[build].labels[label].instructions);
        }
    }
}

// --- The code modes through the runner and through whole runs.

// Copies of the real builds in folders of the same names, without their archives: the code modes
// take whole runs of them.
std::vector<std::string> builds_without_archives() {
    const std::string folder = new_test_folder();
    std::vector<std::string> copies;
    for (const std::string& program : programs) {
        const std::string name = std::filesystem::path(program).parent_path().filename().string();
        std::filesystem::create_directories(folder + "/" + name);
        const std::string copy = folder + "/" + name + "/ccbench";
        std::filesystem::copy_file(program, copy);
        copies.push_back(copy);
    }
    return copies;
}

ProcessResult compare(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), COMPARE_PROGRAM);
    return run_process(arguments, {}, hang_guard_seconds);
}

// `text` without the runs' own words and figures that only sampling decides: the lines that say
// where the counts and samples come from, and every share, sample and tick.
std::string without_samples(std::string text) {
    for (const char* pattern : {
             R"(\n(count|time|measurement|measured in)[^\n]*(\n  [^\n]*)*)",
             R"(\n  (first|second): [0-9]+ iterations per call[^\n]*)",
             R"(\n  second against first: modelled[^\n]*(\n  [^\n]*)*)",
             R"(\n>: the hottest loop[^\n]*(\n  [^\n]*)*)",
         }) {
        text = std::regex_replace(text, std::regex(pattern), "");
    }
    return text;
}

// `text` with every run of white space one space.
std::string unwrapped(const std::string& text) {
    return std::regex_replace(text, std::regex(R"(\s+)"), " ");
}

TEST(RealRunnerCodeModes, DisasmCountsAsWholeRunsDo) {
    const std::vector<std::string> whole = builds_without_archives();
    // find_min calls no library function: every count of its instructions is the whole run's.
    const ProcessResult runner =
        compare({"--sampled-runs", "0", "--disasm", "find_min", FIRST_PROGRAM, SECOND_PROGRAM});
    const ProcessResult runs =
        compare({"--sampled-runs", "0", "--disasm", "find_min", whole[0], whole[1]});
    ASSERT_EQ(runner.exit_status, 0) << describe(runner);
    ASSERT_EQ(runs.exit_status, 0) << describe(runs);
    const std::string counted_in_runner =
        "counted by callgrind in the kernel runner, each row's calls as many as a run of ccbench "
        "makes";
    const std::string counted_in_runs = "counted by callgrind in one run of each executable";
    // Everything else alike, the counts of every instruction and of the function among them; the
    // notes wrapped where their words end.
    std::string same = unwrapped(runner.out);
    const std::size_t at = same.find(counted_in_runner);
    ASSERT_NE(at, std::string::npos) << runner.out;
    EXPECT_NE(unwrapped(runs.out).find(counted_in_runs), std::string::npos) << runs.out;
    same.replace(at, counted_in_runner.size(), counted_in_runs);
    EXPECT_EQ(same, unwrapped(runs.out));
}

// `text`'s words alone, without its shares and marks: the shares of samples differ from sampling
// to sampling (an instruction has samples in one and none in another), and so the hottest loop
// they mark; the counts' shares are the whole runs' (DisasmCountsAsWholeRunsDo).
std::string without_shares(const std::string& text) {
    std::string masked = std::regex_replace(text, std::regex(R"((<0\.1|[0-9]+\.[0-9])%)"), "");
    masked = std::regex_replace(masked, std::regex(" > "), " ");
    return unwrapped(masked);
}

// The hottest loops' table of --code without its ticks, which come from the samples.
std::vector<std::vector<std::string>> loop_rows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    const std::size_t start = text.find("label    loop ");
    const std::size_t end = text.find("\n\n", start);
    for (const std::string& line : split(text.substr(start, end - start), '\n')) {
        std::vector<std::string> words = split(line, ' ');
        if (words.size() == 9) {
            words.erase(words.begin() + 8);
            words.erase(words.begin() + 4);
        }
        rows.push_back(words);
    }
    return rows;
}

TEST(RealRunnerCodeModes, DisasmAndCodeReadAsWholeRunsApartFromTheSamples) {
    const std::vector<std::string> whole = builds_without_archives();
    const ProcessResult runner = compare({"--disasm", "tree_sort", FIRST_PROGRAM, SECOND_PROGRAM});
    const ProcessResult runs = compare({"--disasm", "tree_sort", whole[0], whole[1]});
    ASSERT_EQ(runner.exit_status, 0) << describe(runner);
    ASSERT_EQ(runs.exit_status, 0) << describe(runs);
    EXPECT_NE(unwrapped(runner.out).find("of each build's rows in the kernel runner under perf"),
              std::string::npos)
        << runner.out;
    EXPECT_NE(unwrapped(runs.out).find("from 3 runs of each executable under perf"),
              std::string::npos)
        << runs.out;
    EXPECT_EQ(without_shares(without_samples(runner.out)),
              without_shares(without_samples(runs.out)));

    const ProcessResult code_runner = compare({"--code", FIRST_PROGRAM, SECOND_PROGRAM});
    const ProcessResult code_runs = compare({"--code", whole[0], whole[1]});
    ASSERT_EQ(code_runner.exit_status, 0) << describe(code_runner);
    ASSERT_EQ(code_runs.exit_status, 0) << describe(code_runs);
    // The code tables before the time of each row alike, but for the executables' paths; each
    // row's hottest loop with its model and its iterations counted alike.
    const auto code_tables = [](const std::string& text) {
        const std::size_t start = text.find('\n', text.find("candidate"));
        return text.substr(start, text.find("time of each row by function") - start);
    };
    EXPECT_EQ(code_tables(code_runner.out), code_tables(code_runs.out));
    // Which loop is hottest the samples say; the same loop has the same model and iterations.
    const std::vector<std::vector<std::string>> loops = loop_rows(code_runner.out);
    const std::vector<std::vector<std::string>> whole_loops = loop_rows(code_runs.out);
    ASSERT_EQ(loops.size(), whole_loops.size());
    ASSERT_EQ(loops.size(), label_count + 1);
    std::size_t same_loops = 0;
    for (std::size_t row = 0; row < loops.size(); ++row) {
        ASSERT_EQ(loops[row].size(), 7u) << row;
        ASSERT_EQ(whole_loops[row].size(), 7u) << row;
        EXPECT_EQ(loops[row][0], whole_loops[row][0]);
        for (const std::size_t side : {1, 4}) {
            if (loops[row][side] == whole_loops[row][side]) {
                ++same_loops;
                EXPECT_EQ(loops[row][side + 1], whole_loops[row][side + 1]) << loops[row][0];
                EXPECT_EQ(loops[row][side + 2], whole_loops[row][side + 2]) << loops[row][0];
            }
        }
    }
    // Most rows' hottest loops are plain: the samples find the same one.
    EXPECT_GE(same_loops, loops.size());
}

}  // namespace
