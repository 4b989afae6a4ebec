// The run of a comparison driven with the executables' output from memory: the reports two fake
// builds would print, read and compared as the tool's own runs are, with no process started.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "comparison_run.h"
#include "test_files.h"

namespace {

// A file the comparison checks as an executable (runnable, its identity and digest) that fails
// if it is ever started: a run of it that reached a process would fail the comparison.
std::string never_run(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nexit 7\n";
    chmod(path.c_str(), 0755);
    return path;
}

// Label k's figure of a run: 100000 + 1000 k, moved by a few ticks from run to run, and scaled
// by `scale` percent in the first two rows.
std::string report(unsigned run, int first_scale, int second_scale) {
    std::string text;
    for (std::size_t label = 0; label < label_count; ++label) {
        const int noise = static_cast<int>(run * 37 % 11) * 50;
        const int scale = label == 0 ? first_scale : label == 1 ? second_scale : 100;
        text += std::string(report_labels[label]) + "\t= " +
                std::to_string((100000 + 1000 * static_cast<int>(label) + noise) * scale / 100) +
                "\n";
    }
    return text;
}

// Answers every run of an executable with its report, each path counting its own runs (the
// warm-up first), and counts the reads of the code.
struct InMemory {
    std::map<std::string, std::function<std::string(unsigned)>> reports;
    std::map<std::string, unsigned> runs;
    unsigned code_reads = 0;

    ExecutableReader reader() {
        ExecutableReader reader;
        reader.run = [this](const std::string& path, const std::vector<std::string>&, double) {
            ProcessResult result;
            result.exit_status = 0;
            result.out = reports.at(path)(runs[path]++);
            return Result<ProcessResult>(result);
        };
        reader.code = [this](const std::vector<Executable>&) {
            ++code_reads;
            return std::vector<ExecutableCode>();
        };
        return reader;
    }
};

class ComparisonRun : public ::testing::Test {
protected:
    void SetUp() override {
        folder = new_test_folder();
        ASSERT_FALSE(folder.empty());
        first = never_run(folder, "first");
        second = never_run(folder, "second");
        json = folder + "/out.json";
    }

    Options options() const {
        const Result<Options> parsed = parse_options(
            {"--whole-runs", "--runs", "9", "--no-count", "--json", json, first, second});
        EXPECT_TRUE(parsed) << parsed.error();
        return *parsed;
    }

    std::string folder, first, second, json;
};

TEST_F(ComparisonRun, ComparesTheReportsItIsGiven) {
    InMemory runs;
    runs.reports[first] = [](unsigned run) { return report(run, 100, 100); };
    runs.reports[second] = [](unsigned run) { return report(run, 150, 70); };
    const Result<Comparison> comparison = run_comparison(options(), runs.reader());
    ASSERT_TRUE(comparison) << comparison.error();

    EXPECT_EQ(runs.runs[first], 10u);  // the warm-up and the 9 rounds
    EXPECT_EQ(runs.runs[second], 10u);
    EXPECT_EQ(runs.code_reads, 1u);
    ASSERT_EQ(comparison->executables.size(), 2u);
    EXPECT_EQ(comparison->session.instrument, Instrument::whole_runs);
    EXPECT_EQ(comparison->baseline().program.runs.size(), 9u);
    const CandidateComparison& against = *comparison->executables[1].against_baseline;
    EXPECT_TRUE(against.paired);
    EXPECT_EQ(against.rows[0].verdict, Verdict::slower);
    EXPECT_EQ(against.rows[1].verdict, Verdict::faster);
    for (std::size_t label = 2; label < label_count; ++label) {
        EXPECT_EQ(against.rows[label].verdict, Verdict::no_clear_difference) << label;
    }
    EXPECT_FALSE(std::filesystem::exists(json));  // the caller writes the files
}

// A run whose report cannot be read stops the comparison at once with the run named and what is
// wrong; nothing further is run and nothing is written.
TEST_F(ComparisonRun, AReportThatCannotBeReadIsTheError) {
    InMemory runs;
    runs.reports[first] = [](unsigned run) { return report(run, 100, 100); };
    runs.reports[second] = [](unsigned) { return std::string("inc\t= 12\n"); };
    const Result<Comparison> comparison = run_comparison(options(), runs.reader());
    ASSERT_FALSE(comparison);
    EXPECT_EQ(comparison.error().rfind(second + ", warm-up run: printed no valid report: ", 0), 0u)
        << comparison.error();
    EXPECT_EQ(runs.runs[first], 1u);
    EXPECT_EQ(runs.runs[second], 1u);
    EXPECT_EQ(runs.code_reads, 0u);
    EXPECT_FALSE(std::filesystem::exists(json));
}

}  // namespace
