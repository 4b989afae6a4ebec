// The whole tool against fake executables that the tests write: shell scripts that print a
// report, a wrong one, or fail in the ways a real build can.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_digest.h"
#include "json.h"
#include "json_check.h"
#include "markup_check.h"
#include "process.h"
#include "test_files.h"
#include "tool_run.h"

namespace {

// The order is part of the report: `report_printf` prints the labels in this order, and a label's
// index fixes its figure. With base 100000 and step 1000, cpi (index 9) is 109000 and flops (index
// 10) is 110000.
const char* const labels[] = {"inc",    "vinc",  "copy",   "cmin(0)", "cmin(R)", "cisort",
                              "cqsort", "qsort", "ctsort", "cpi",     "flops"};

// A printf command for the eleven lines, with the figures base, base + step, base + 2 step, ...
// (large enough to stay clear of the cost of a counter reading, which the net figures subtract).
std::string report_printf(int base, int step = 1000) {
    // The text becomes the format of the shell's printf. The doubled backslashes leave \t and \n
    // for that printf to expand, and a label holding a percent sign or a single quote would break
    // the command.
    std::string format;
    for (int i = 0; i < 11; ++i) {
        format += std::string(labels[i]) + "\\t= " + std::to_string(base + step * i) + "\\n";
    }
    return "printf '" + format + "'\n";
}

// The words of the `nth` line (0: the first) of `text` that starts with `label` and a space.
std::vector<std::string> row(const std::string& text, const std::string& label, int nth = 0) {
    // Cells with spaces come back as several words: an interval as "[2.000," and "2.000]", a
    // verdict of "no clear difference" as three. The net table repeats the labels, so `nth` 1
    // reaches its rows.
    return words_of_line(text, label, nth);
}

using Words = std::vector<std::string>;

// The tables from the figures on: the summary above them has lines that start with the same labels.
std::string figures_of(const std::string& out) {
    const std::size_t at = out.find("\nfigures: ");
    return at == std::string::npos ? std::string() : out.substr(at);
}

// The summary of the verdicts, between the header line and the header's entries.
std::string summary_of(const std::string& out) {
    const std::size_t start = out.find('\n') + 1;
    const std::size_t end = out.find("\n\nprocessor ");
    return end == std::string::npos || end < start ? std::string()
                                                   : out.substr(start, end + 1 - start);
}

// The notes of a comparison saved as JSON, one a line: as the header has them, unwrapped.
std::string json_notes(const std::string& path) { return notes_in(json_in(path)); }

std::size_t count_lines_starting(const std::string& text, const std::string& start) {
    std::size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A line shorter than `start` compares unequal, so it is not counted, and a last line
        // without a newline still is.
        count += line.compare(0, start.size(), start) == 0 ? 1 : 0;
    }
    return count;
}

class Tool : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        // A fatal failure here makes GoogleTest skip the test body. Without that, an empty
        // `folder_` would put the scripts at the root of the file system.
        ASSERT_FALSE(folder_.empty());
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    // A shell script in the test's folder; returns its path.
    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        const std::string path = folder_ + "/" + name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement. It has to be closed before the script runs: Linux can refuse to start a file
        // that is still open for writing.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        // A new file from ofstream has no execute permission. Setting the mode explicitly also
        // makes it independent of the umask, which the 0644 case relies on.
        chmod(path.c_str(), mode);
        return path;
    }

    // A script whose eleven figures start at `base` and rise by `step`. A second call with the
    // same name rewrites the same file and returns the same path, and the name does not enter the
    // contents, so two names with equal figures give two files with equal bytes.
    std::string good(const std::string& name = "good", int base = 100000, int step = 1000) {
        return script(name, report_printf(base, step));
    }

    ProcessResult compare(std::vector<std::string> arguments) {
        return run_compare(std::move(arguments));
    }

    std::string folder_;
};

// A path is any bytes but '/' and NUL: one that is not UTF-8 reaches the JSON as U+FFFD, and
// the file still loads in a standard JSON reader (and, saved, in this tool's own).
TEST_F(Tool, WritesJsonThatAStandardReaderLoadsWhateverThePath) {
    // The byte 0xFF occurs nowhere in valid UTF-8. In the JSON this single byte must become the
    // three bytes EF BF BD, the encoding of U+FFFD, with the letters around it kept.
    const std::string odd = good(
        "odd\xFF"
        "name");
    const std::string json = folder_ + "/comparison.json";
    const ProcessResult result = compare({"--runs", "1", "--json", json, odd, good()});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    // Python's own JSON module is the independent judge here; reading the file only with
    // `read_json` would miss a mistake that the writer and the reader share.
    const ProcessResult loaded = run_process({PYTHON_PROGRAM, "-m", "json.tool", json});
    EXPECT_EQ(loaded.exit_status, 0) << describe(loaded);
    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(file_text(json), root, error)) << error;
    EXPECT_EQ(root.find("executables")->array.at(0).find("path")->string, folder_ +
                                                                              "/odd\xEF\xBF\xBD"
                                                                              "name");
}

// One way for a run to fail. `options` stands last so that cases which need no extra options can
// leave it out and get an empty list.
struct Failure {
    const char* name;
    std::string body;     // of the failing script
    std::string problem;  // what the message must say after "<path>, warm-up run: "
    std::vector<std::string> options;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from `Tool`, and the fixture would be ambiguous.
class FailingRun : public Tool, public ::testing::WithParamInterface<Failure> {};

// The failing executable as the candidate, after a baseline whose runs went well: no table from
// the partial runs, the message names the executable, the run (its first, the warm-up) and what
// was wrong.
TEST_P(FailingRun, StopsWithAMessageAndNoTable) {
    const std::string bad = script("bad", GetParam().body);
    std::vector<std::string> arguments = GetParam().options;
    // The case's own options go first, before --runs and the two paths. The good script is the
    // baseline, so the tool already holds valid figures when the bad one fails, and the empty
    // standard output shows that it printed none of them.
    arguments.insert(arguments.end(), {"--runs", "2", good(), bad});
    const ProcessResult result = compare(arguments);
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    const std::string expected = "ccbench-compare: " + bad + ", warm-up run: " + GetParam().problem;
    // The comparison starts at the message, skipping whatever stands before it on standard error,
    // and runs to the end, so nothing may follow the message. If the message is absent, find
    // returns npos and substr throws, which GoogleTest reports as a failure.
    EXPECT_EQ(result.err.substr(result.err.find("ccbench-compare: " + bad)), expected)
        << describe(result);
}

// The cases run from a bad report to a bad end of the process. Where both apply, the way the
// process ended is what gets reported: the crashing script prints only one line of the report, yet
// the message names signal 11. In NonZeroExit the blank lines around "Not enough memory" are
// dropped from the quoted standard error.
INSTANTIATE_TEST_SUITE_P(
    Runs, FailingRun,
    ::testing::Values(
        Failure{"WrongLabel", "printf 'inc\\t= 1\\nvinx\\t= 2\\n'\n",
                "printed no valid report: line 2 is \"vinx\\t= 2\", expected \"vinc\\t= \" and an "
                "unsigned 32-bit decimal\n"},
        Failure{"MissingLine", "printf 'inc\\t= 1\\nvinc\\t= 2\\n'\n",
                "printed no valid report: only 2 of the 11 report lines; line 3 (\"copy\") is "
                "missing\n"},
        Failure{"Garbage", "printf '\\001\\002 garbage\\n'\n",
                "printed no valid report: line 1 is \"\\x01\\x02 garbage\", expected \"inc\\t= \" "
                "and an unsigned 32-bit decimal\n"},
        Failure{"NothingPrinted", "exit 0\n",
                "printed no valid report: nothing on standard output\n"},
        Failure{"CrashBySignal",
                "printf 'inc\\t= 1\\n'\necho 'about to crash' >&2\nkill -SEGV $$\n",
                "was ended by signal 11 (Segmentation fault)\n  its standard error:\n"
                "    \"about to crash\"\n"},
        Failure{"NonZeroExit",
                "printf 'inc\\t= 1\\n'\nprintf '\\nNot enough memory\\n\\n' >&2\nexit 255\n",
                "exited with status 255\n  its standard error:\n    \"Not enough memory\"\n"},
        // A valid report does not make up for the status.
        Failure{"ValidReportButFailureStatus", report_printf(1) + "exit 1\n",
                "exited with status 1\n"},
        // The shell waits for sleep, its own child: ending the run ends the whole group.
        Failure{"HangPastTheTimeLimit",
                "sleep 30\n" + report_printf(1),
                "did not finish within 1 s and was killed (--timeout sets the limit)\n",
                {"--timeout", "1"}},
        Failure{"ClosesItsStreamsAndHangs",
                "exec >&- 2>&-\nsleep 30\n",
                "did not finish within 0.5 s and was killed (--timeout sets the limit)\n",
                {"--timeout=0.5"}},
        // It exits at once, leaving a process in a session of its own (setsid) that holds its
        // standard output for longer than the limit; the command substitution returns once that
        // process has left the group, so that the group's end cannot reach it first.
        Failure{"ExitsLeavingItsOutputHeldOpen",
                report_printf(1) +
                    "exec 3>&1\n"
                    "started=$(setsid sh -c 'echo started; exec sleep 20 >&3 3>&-' &)\n"
                    "exit 0\n",
                "exited with status 0, but a process it started kept its standard output and "
                "error open after it: one outside its process group (setsid, setpgid), which this "
                "tool cannot end and which may still be running\n",
                {"--timeout", "2"}}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

// The script keeps its number of earlier starts in a file beside itself. The warm-up reads 0, run
// 1 reads 1 and run 2 reads 2, all below 3; run 3 reads 3 and exits with status 7 before it prints
// anything.
TEST_F(Tool, NamesTheRunThatFailed) {
    // Good for the warm-up and twice, then a failure status.
    const std::string flaky =
        script("flaky",
               "n=$(cat \"$0.count\" 2>/dev/null || echo 0)\necho $((n + 1)) > \"$0.count\"\n"
               "[ \"$n\" -lt 3 ] || exit 7\n" +
                   report_printf(1));
    const ProcessResult result = compare({"--runs", "3", flaky, good()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    // The fourth start of the script is called run 3 of 3, because the warm-up has its own name
    // and is not counted among the runs.
    EXPECT_NE(result.err.find("ccbench-compare: " + flaky + ", run 3 of 3: exited with status 7\n"),
              std::string::npos)
        << result.err;
}

// The verdict benchmark's plant spins in the kernel runner's calls: where a build has no kernel
// archive, the comparison would be whole runs with nothing planted, and is refused before any run.
TEST_F(Tool, RefusesAPlantWhereTheKernelRunnerDoesNotMeasure) {
    const std::string counted = script("counted", "echo run >> \"$0.count\"\n" + report_printf(1));
    const ProcessResult result = compare({"--plant", "cpi=1.02", counted, good()});
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("ccbench-compare: --plant is made in the kernel runner's calls, and "
                               "this comparison is not measured there (" +
                                   counted + ": ",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(file_text(counted + ".count"), "");
}

// `name` does more than label the test: the test body chooses which path to build by comparing it,
// so a renamed case would silently fall back to the missing file.
struct Unrunnable {
    const char* name;
    std::string problem;
};

class UnrunnablePath : public Tool, public ::testing::WithParamInterface<Unrunnable> {};

// Found before any run starts: the message names the path and why.
TEST_P(UnrunnablePath, StopsBeforeAnyRun) {
    const std::string name = GetParam().name;
    std::string path = folder_ + "/missing";
    if (name == "NotExecutable") {
        // Mode 0644 has no execute bit for anyone, so even root is refused, and the case holds
        // whoever runs the tests.
        path = script("plain", report_printf(1), 0644);
    } else if (name == "Folder") {
        // A folder usually has its execute bits set, so a check of the permission alone would let
        // it through; the tool has to look at the kind of file as well.
        path = folder_;
    }
    // Each start of this script adds a line to its .count file. It comes first on the command
    // line, so it would be the first to run if the tool looked at the paths only when it reached
    // them.
    const std::string counted = script("counted", "echo run >> \"$0.count\"\n" + report_printf(1));
    const ProcessResult result = compare({"--runs", "2", counted, path});
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "ccbench-compare: " + path + ": cannot be run: " + GetParam().problem + "\n");
    // No text in the count file means that the script never started, not even for a warm-up.
    EXPECT_EQ(file_text(counted + ".count"), "");
}

INSTANTIATE_TEST_SUITE_P(Paths, UnrunnablePath,
                         ::testing::Values(Unrunnable{"DoesNotExist", "No such file or directory"},
                                           Unrunnable{"NotExecutable", "Permission denied"},
                                           Unrunnable{"Folder", "not a regular file"}),
                         [](const ::testing::TestParamInfo<Unrunnable>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique within the suite.
                             return info.param.name;
                         });

// This file exists, is regular and has its execute bits, so it passes the check made before any
// run. Only the attempt to start it fails, which is why the message names the warm-up run, unlike
// the cases of `UnrunnablePath`.
TEST_F(Tool, ReportsAFileTheSystemCannotStart) {
    const std::string path = folder_ + "/not-a-program";
    std::ofstream(path) << "neither an ELF file nor a script\n";
    chmod(path.c_str(), 0755);
    const ProcessResult result = compare({"--runs", "2", good(), path});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(path + ", warm-up run: cannot be run: Exec format error\n"),
              std::string::npos)
        << result.err;
}

// The word GOOD among the arguments stands for a working script. The parameters are built before
// any fixture exists, so the path in the test's folder cannot be written into them and is put in
// by the test.
struct Usage {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
};

class BadUsage : public Tool, public ::testing::WithParamInterface<Usage> {};

// Status 2 means that the command line was wrong, while status 1 elsewhere in these tests means
// that the work itself failed. Scripts that call the tool can tell the two apart.
TEST_P(BadUsage, ExitsWithTwoAndTheUsage) {
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(argument == "GOOD" ? good() : argument);
    }
    const ProcessResult result = compare(arguments);
    EXPECT_EQ(result.exit_status, 2) << describe(result);
    EXPECT_EQ(result.out, "");
    // Only the start of the usage text is compared, so that new options can be added after --runs
    // without touching every case.
    const std::string first_lines =
        "ccbench-compare: " + GetParam().error + "\nusage: ccbench-compare [--runs N]";
    EXPECT_EQ(result.err.substr(0, first_lines.size()), first_lines) << result.err;
}

// Numeric limits are tried just outside the range: 0 and 10001 for --runs, 101 for --sampled-runs.
// The largest seed, 9007199254740991, is 2^53 - 1; up to there a double holds every whole number
// exactly, and the case uses the next one. Both ways of giving a value occur, "--runs 0" and
// "--runs=many", and a "-1" after an option is taken as its value, not as another option.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, BadUsage,
    ::testing::Values(
        Usage{"NoArguments", {}, "no executables given"},
        Usage{"OneExecutable",
              {"GOOD"},
              "only one executable given; a comparison needs a baseline and a candidate"},
        Usage{"UnknownOption", {"--frobnicate", "GOOD", "GOOD"}, "unknown option --frobnicate"},
        Usage{"ZeroRuns",
              {"--runs", "0", "GOOD", "GOOD"},
              "--runs needs a whole number from 1 to 10000, not \"0\""},
        Usage{"RunsNotANumber",
              {"--runs=many", "GOOD", "GOOD"},
              "--runs needs a whole number from 1 to 10000, not \"many\""},
        Usage{"TooManyRuns",
              {"--runs", "10001", "GOOD", "GOOD"},
              "--runs needs a whole number from 1 to 10000, not \"10001\""},
        Usage{"SampledRunsNotANumber",
              {"--disasm", "find_min", "--sampled-runs", "-1", "GOOD", "GOOD"},
              "--sampled-runs needs a whole number from 0 to 100, not \"-1\""},
        Usage{"TooManySampledRuns",
              {"--sampled-runs=101", "GOOD", "GOOD"},
              "--sampled-runs needs a whole number from 0 to 100, not \"101\""},
        Usage{"ZeroTimeout",
              {"--timeout", "0", "GOOD", "GOOD"},
              "--timeout needs a number of seconds above 0 (at most a day), not \"0\""},
        Usage{"NegativeTimeout",
              {"--timeout=-1", "GOOD", "GOOD"},
              "--timeout needs a number of seconds above 0 (at most a day), not \"-1\""},
        Usage{"LayoutsNotANumber",
              {"--layouts", "all", "GOOD", "GOOD"},
              "--layouts needs a whole number from 0 to 1000, not \"all\""},
        Usage{"NegativeLayouts",
              {"--layouts=-1", "GOOD", "GOOD"},
              "--layouts needs a whole number from 0 to 1000, not \"-1\""},
        Usage{"SeedTooLarge",
              {"--seed", "9007199254740992", "GOOD", "GOOD"},
              "--seed needs a whole number from 0 to 9007199254740991, not \"9007199254740992\""},
        Usage{"CodeWithLayouts",
              {"--code", "--layouts", "0", "GOOD", "GOOD"},
              "--layouts goes with a comparison of figures, not with --code"},
        Usage{"MissingValue", {"GOOD", "GOOD", "--json"}, "--json needs a value"},
        Usage{"EmptyFileName", {"--csv=", "GOOD", "GOOD"}, "--csv needs a file name"},
        Usage{"EmptyChartName", {"--svg=", "GOOD", "GOOD"}, "--svg needs a file name"},
        Usage{"MissingPageName", {"GOOD", "GOOD", "--html"}, "--html needs a value"},
        Usage{"CodeWithRuns",
              {"--code", "--runs", "3", "GOOD", "GOOD"},
              "--runs goes with a comparison of figures, not with --code"},
        Usage{"DisasmWithJson",
              {"--disasm", "find_min", "--json=x", "GOOD", "GOOD"},
              "--json goes with a comparison of figures, not with --disasm"},
        Usage{"CodeOfASavedBaseline",
              {"--code", "--load", "saved.json", "GOOD"},
              "--load goes with a comparison of figures, not with --code"},
        Usage{"CodeAndDisasm",
              {"--code", "--disasm", "find_min", "GOOD", "GOOD"},
              "--code and --disasm cannot be combined"},
        Usage{"DisasmOfThree",
              {"--disasm", "find_min", "GOOD", "GOOD", "GOOD"},
              "--disasm shows two executables side by side: give a baseline and a candidate, or "
              "choose two of more with --sides LEFT,RIGHT"},
        Usage{"SidesWithoutDisasm",
              {"--sides", "1,2", "GOOD", "GOOD"},
              "--sides goes with --disasm"},
        Usage{"GateWithCode",
              {"--code", "--fail-if-slower", "1.1", "GOOD", "GOOD"},
              "--fail-if-slower goes with a comparison of figures, not with --code"},
        Usage{"GateBelowOne",
              {"--fail-if-slower", "0.9", "GOOD", "GOOD"},
              "--fail-if-slower needs a ratio from 1 to 1000 (1.05: 5% slower), not \"0.9\""},
        Usage{"DisasmWithoutName", {"GOOD", "GOOD", "--disasm"}, "--disasm needs a value"},
        Usage{"CodeOfOne",
              {"--code", "GOOD"},
              "only one executable given; a comparison needs a baseline and a candidate"}),
    [](const ::testing::TestParamInfo<Usage>& info) { return info.param.name; });

TEST_F(Tool, HelpPrintsTheUsage) {
    const ProcessResult result = compare({"--help"});
    EXPECT_EQ(result.exit_status, 0);
    // The 32 characters compared are exactly the length of the expected start. Help that was asked
    // for goes to standard output with status 0, whereas the usage after a mistake goes to
    // standard error.
    EXPECT_EQ(result.out.compare(0, 32, "usage: ccbench-compare [--runs N"), 0) << result.out;
    EXPECT_EQ(result.err, "");
}

// Every figure of the candidate twice the baseline's: all eleven rows are slower, with nine rounds
// (the fewest with which a paired row can be).
TEST_F(Tool, ComparesTwoExecutables) {
    const std::string json = folder_ + "/comparison.json";
    const std::string csv = folder_ + "/comparison.csv";
    const ProcessResult result = compare(
        {"--runs", "9", "--json", json, "--csv", csv, good("base"), good("double", 200000, 2000)});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    // Not a terminal: no progress line, and nothing to warn about.
    EXPECT_EQ(without_processor_warning(result.err), "");
    EXPECT_EQ(result.out.compare(0, 16, "ccbench-compare "), 0);
    EXPECT_NE(result.out.find(
                  ": 9 rounds of each executable, in turn, after a warm-up run of each\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nrounds     ended: the rounds asked for with --runs; "),
              std::string::npos);
    EXPECT_NE(result.out.find("\nA          baseline  " + folder_ + "/base\n"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("\nB          candidate " + folder_ + "/double\n"),
              std::string::npos);
    EXPECT_NE(result.out.find("\n           compiler  unknown: not an ELF file\n"),
              std::string::npos);
    // First what it found: every row clearly slower, with the estimate and its interval.
    std::string clear;
    for (const char* label : labels) {
        clear += (std::string(label) + "        ").substr(0, 9) + "2.000 [2.000, 2.000]  slower\n";
    }
    EXPECT_EQ(summary_of(result.out),
              "verdicts: B against A, each clear row's ratio of ticks, B's over A's (below 1: B is "
              "faster), with\nits 99.6% interval (all 11 hold together with at least 95%); every "
              "row is in the tables below\nlabel           ratio [99.6%]  verdict\n" +
                  clear + "\nB against A: a clear verdict in every row\n")
        << result.out;
    const std::string tables = figures_of(result.out);
    EXPECT_EQ(row(tables, "label"), (Words{"label", "median", "min-max", "median", "min-max",
                                           "ratio", "[99.6%]", "p", "(Bonferroni)", "verdict"}));
    // Nine rounds, each of the same sign: p = 2 / 2^9 = 0.0039, times 11 rows.
    EXPECT_EQ(row(tables, "inc"),
              (Words{"inc", "100000", "100000-100000", "200000", "200000-200000", "2.000",
                     "[2.000,", "2.000]", "0.042", "slower"}));
    EXPECT_EQ(row(tables, "flops"),
              (Words{"flops", "110000", "110000-110000", "220000", "220000-220000", "2.000",
                     "[2.000,", "2.000]", "0.042", "slower"}));
    EXPECT_EQ(row(tables, "geomean"), (Words{"geomean", "2.000", "[2.000,", "2.000]"}));
    // The net table: the same labels again, then the geometric mean of the net ratios.
    EXPECT_EQ(row(tables, "flops", 1).size(), 10u);
    EXPECT_EQ(row(tables, "geomean", 1).size(), 2u);

    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(file_text(json), root, error)) << error;
    const std::vector<JsonValue>& rows = root.find("comparisons")->array.at(0).find("rows")->array;
    ASSERT_EQ(rows.size(), 11u);
    for (const JsonValue& each : rows) {
        EXPECT_EQ(each.find("verdict")->string, "slower");
        EXPECT_EQ(each.find("ratio")->number, 2);
        EXPECT_NEAR(each.find("adjusted_p_value")->number, 22.0 / 512, 1e-9);
        EXPECT_EQ(each.find("verdict_test")->string, "low-third swap");
    }

    const std::string table = file_text(csv);
    EXPECT_EQ(table.compare(0, 16, "label,role,path,"), 0);
    EXPECT_EQ(count_lines_starting(table, "cmin(R),"), 2u);
    EXPECT_NE(table.find("\ncmin(R),candidate," + folder_ + "/double,9,208000,208000,208000,"),
              std::string::npos)
        << table;
}

TEST_F(Tool, FindsNoDifferenceBetweenABuildAndItself) {
    const std::string path = good();
    const ProcessResult result = compare({"--runs", "6", path, path});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    // No clear row, so no table of them; six rounds cannot reach the level, so no word of it.
    EXPECT_EQ(summary_of(result.out),
              "verdicts: B against A, each clear row's ratio of ticks, B's over A's (below 1: B is "
              "faster), with\nits 96.8% interval; every row is in the tables below\nB against A: "
              "no clear difference in any row\n")
        << result.out;
    const std::string tables = figures_of(result.out);
    for (const char* label : labels) {
        const Words words = row(tables, label);
        ASSERT_GE(words.size(), 3u) << label;
        EXPECT_EQ(Words(words.end() - 3, words.end()), (Words{"no", "clear", "difference"}));
    }
    EXPECT_EQ(row(tables, "cpi"),
              (Words{"cpi", "109000", "109000-109000", "109000", "109000-109000", "1.000",
                     "[1.000,", "1.000]", "1.00", "no", "clear", "difference"}));
}

TEST_F(Tool, WarnsWhenTheRunsCannotReachTheLevel) {
    const std::string json = folder_ + "/comparison.json";
    const ProcessResult result =
        compare({"--runs", "3", "--json", json, good("base"), good("double", 200000, 2000)});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_EQ(without_processor_warning(result.err),
              "ccbench-compare: warning: with 3 runs of each executable no row can show a clear "
              "difference; --runs 9 or more can\n");
    EXPECT_EQ(row(figures_of(result.out), "inc"),
              (Words{"inc", "100000", "100000-100000", "200000", "200000-200000", "2.000",
                     "[2.000,", "2.000]", "1.00", "no", "clear", "difference"}));
    // Its intervals, at 75%, do not hold together with 95%: the summary does not say they do.
    EXPECT_EQ(summary_of(result.out),
              "verdicts: B against A, each clear row's ratio of ticks, B's over A's (below 1: B is "
              "faster), with\nits 75% interval; every row is in the tables below\nB against A: "
              "no clear difference in any row\n")
        << result.out;
    EXPECT_NE(
        json_notes(json).find(
            "too few runs for the test: with 3 rounds the smallest p-value it can give, 0.25, "
            "is not below 0.05/11 = 0.0045, so no row can show a clear difference; use "
            "--runs 9 or more\n"),
        std::string::npos)
        << json_notes(json);
    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(file_text(json), root, error)) << error;
    EXPECT_FALSE(root.find("comparisons")->array[0].find("can_reach_level")->boolean);
}

// An output path that cannot be written has to be found before the runs, or a long measurement
// would end with its results lost.
TEST_F(Tool, ChecksItsOutputFilesBeforeRunning) {
    const std::string counted = script("counted", "echo run >> \"$0.count\"\n" + report_printf(1));
    const std::string json = folder_ + "/no-such-folder/comparison.json";
    const ProcessResult result = compare({"--json", json, counted, counted});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "ccbench-compare: " + json + ": cannot be written: No such file or directory\n");
    EXPECT_EQ(file_text(counted + ".count"), "");
}

// The parameter is the option itself, so an option that writes a file is covered by adding it to
// the list below.
class OutputDirectory : public Tool, public ::testing::WithParamInterface<const char*> {};

// Every output file goes through the same check: a directory is refused before any run, and left
// as it was.
TEST_P(OutputDirectory, IsRefusedBeforeRunning) {
    const std::string counted = script("counted", "echo run >> \"$0.count\"\n" + report_printf(1));
    const std::string folder = folder_ + "/out";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const ProcessResult result = compare({GetParam(), folder, counted, counted});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ccbench-compare: " + folder +
                              ": cannot be written: it is a directory; give the name of a file\n");
    EXPECT_EQ(file_text(counted + ".count"), "");
    // The zeroed struct makes the last check fail too if stat fails, because a mode of 0 is not a
    // directory.
    struct stat status {};
    EXPECT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Options, OutputDirectory,
                         ::testing::Values("--json", "--csv", "--svg", "--html", "--markdown"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Skips the two leading hyphens, which GoogleTest does not accept in
                             // a test name: "--json" becomes "json".
                             return std::string(info.param + 2);
                         });

// All five files from one comparison, an old JSON file replaced, nothing else left in the folder.
TEST_F(Tool, WritesTheChartAndThePage) {
    const std::string json = folder_ + "/comparison.json";
    const std::string csv = folder_ + "/comparison.csv";
    const std::string svg = folder_ + "/comparison.svg";
    const std::string html = folder_ + "/comparison.html";
    const std::string markdown = folder_ + "/comparison.md";
    std::ofstream(json) << "an old file\n";
    const ProcessResult result =
        compare({"--runs", "9", "--json", json, "--csv", csv, "--svg", svg, "--html", html,
                 "--markdown", markdown, good("base"), good("double", 200000, 2000)});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    JsonValue root;
    std::string error;
    EXPECT_TRUE(read_json(file_text(json), root, error)) << error;
    EXPECT_EQ(file_text(csv).compare(0, 16, "label,role,path,"), 0);
    EXPECT_EQ(xml_problems(svg), "");
    EXPECT_EQ(xml_problems(html), "");
    // Every figure twice the baseline's: eleven bars, all the paired estimate, slower and right
    // of 1.
    for (const std::string& file : {svg, html}) {
        EXPECT_EQ(xpath(file, "count(//" + element("g") + "[@class='bar slower estimate'])"), "11")
            << file;
        EXPECT_EQ(xpath(file, "count(//" + element("g") + "[starts-with(@class, 'bar ')])"), "11");
    }
    // Eleven slower rows in the verdicts, and all of them in the summary that opens the page.
    for (const char* table : {"verdicts", "summary"}) {
        EXPECT_EQ(xpath(html, "count(//" + element("table") + "[@class='" + table + "']//" +
                                  element("td") + "[@class='slower'])"),
                  "11")
            << table;
    }
    // The Markdown's summary, then every table folded under it.
    const std::string text = file_text(markdown);
    const std::size_t summary_row = text.find("\n| flops | 2.000 \\[2.000, 2.000\\] | slower |\n");
    const std::size_t folded = text.find(
        "\n<details><summary>How it was measured, the notes and every figure</summary>\n");
    EXPECT_LT(summary_row, folded);
    EXPECT_LT(folded, text.find("\n| flops | 110000 | 110000-110000 | 220000 |"));
    EXPECT_NE(folded, std::string::npos);
    EXPECT_EQ(count_lines_starting(text, "| flops | 110000 | 110000-110000 | 220000 |"), 1u);
    const ProcessResult listing = run_process({"/bin/ls", "-A", folder_});
    EXPECT_EQ(listing.out,
              "base\ncomparison.csv\ncomparison.html\ncomparison.json\ncomparison.md\n"
              "comparison.svg\ndouble\n");
}

// Two executables that are one file byte for byte, under other names: the note says so, naming
// the file's digest; a third that differs gets none. In one folder they are named A, B and C.
TEST_F(Tool, SaysWhichExecutablesAreTheSameFile) {
    const std::string json = folder_ + "/comparison.json";
    // Same figures as the plain `good()` script and therefore the same bytes, while the third
    // executable starts at 200000 and differs.
    const std::string copy = good("copy");
    const ProcessResult result =
        compare({"--runs", "1", "--json", json, good(), copy, good("other", 200000)});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const Result<std::string> digest = sha256_of_file(copy);
    ASSERT_TRUE(digest) << digest.error();
    const std::string notes = json_notes(json);
    // The note shows the first 16 of the digest's 64 hexadecimal digits, so the expected text is
    // cut in the same way.
    EXPECT_NE(notes.find("B is the same file as A, byte for byte (SHA-256 " +
                         digest->substr(0, 16) + "...)"),
              std::string::npos)
        << notes;
    EXPECT_EQ(notes.find("C is the same file"), std::string::npos) << notes;
}

// A saved comparison's baseline in place of an executable: its runs as saved, no pairing.
TEST_F(Tool, LoadsASavedBaseline) {
    const std::string saved = folder_ + "/saved.json";
    ASSERT_EQ(
        compare({"--runs", "6", "--json", saved, good("old"), good("other", 300000)}).exit_status,
        0);
    const std::string again = folder_ + "/again.json";
    const ProcessResult result =
        compare({"--runs", "6", "--json", again, "--load", saved, good("new", 200000, 2000)});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_NE(result.out.find("A          baseline  " + folder_ + "/old\n"), std::string::npos)
        << result.out;
    // The saved baseline ran none of the rounds.
    EXPECT_NE(result.out.find(": 6 runs of B, after a warm-up run; A's 6 runs loaded, run "
                              "earlier\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("           loaded    from " + saved + ", measured "),
              std::string::npos);
    EXPECT_NE(json_notes(again).find(folder_ + "/old was loaded from " + saved + " (measured "),
              std::string::npos);
    // No per-round ratio, yet a verdict: the runs are still two samples. The ratio is of the
    // medians, with no interval, in the summary too.
    EXPECT_EQ(row(figures_of(result.out), "inc"),
              (Words{"inc", "100000", "100000-100000", "200000", "200000-200000", "2.000", "0.023",
                     "slower"}));
    EXPECT_EQ(row(summary_of(result.out), "label"), (Words{"label", "ratio", "verdict"}));
    EXPECT_EQ(row(summary_of(result.out), "inc"), (Words{"inc", "2.000", "slower"}));

    JsonValue first;
    JsonValue second;
    std::string error;
    ASSERT_TRUE(read_json(file_text(saved), first, error)) << error;
    ASSERT_TRUE(read_json(file_text(again), second, error)) << error;
    const std::vector<JsonValue>& old_runs =
        first.find("executables")->array[0].find("runs")->array;
    const JsonValue& loaded = second.find("executables")->array[0];
    EXPECT_EQ(loaded.find("loaded_from")->string, saved);
    ASSERT_EQ(loaded.find("runs")->array.size(), old_runs.size());
    for (std::size_t run = 0; run < old_runs.size(); ++run) {
        for (std::size_t label = 0; label < 11; ++label) {
            EXPECT_EQ(loaded.find("runs")->array[run].array[label].number,
                      old_runs[run].array[label].number);
        }
    }
    EXPECT_FALSE(second.find("comparisons")->array[0].find("paired")->boolean);
}

struct BadSave {
    const char* name;
    std::string contents;  // of the file given to --load; "MISSING": no file at all
    std::string problem;
};

class BadSavedComparison : public Tool, public ::testing::WithParamInterface<BadSave> {};

TEST_P(BadSavedComparison, StopsWithTheFileAndWhatIsWrong) {
    const std::string saved = folder_ + "/saved.json";
    if (GetParam().contents != "MISSING") {
        std::ofstream(saved) << GetParam().contents;
    }
    // One executable is enough because --load supplies the baseline; without it the same command
    // line would be a usage error with status 2.
    const ProcessResult result = compare({"--load", saved, good()});
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    // The whole of standard error is compared, so neither a usage text nor a second message may go
    // with it.
    EXPECT_EQ(result.err, "ccbench-compare: " + saved + ": " + GetParam().problem + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSavedComparison,
    ::testing::Values(
        BadSave{"Missing", "MISSING", "cannot be read: No such file or directory"},
        BadSave{"NotJson", "inc\t= 5\n", "not valid JSON: line 1: unexpected character"},
        BadSave{"Truncated", "{\"schema\": \"ccbench-compare/1\",\n \"labels\": [",
                "not valid JSON: line 2: unexpected end of text"},
        BadSave{"NotAnObject", "[1, 2]",
                "not a comparison written by ccbench-compare (not a JSON object)"},
        BadSave{"OtherSchema", "{\"schema\": \"something/2\"}",
                "not a comparison written by ccbench-compare (\"schema\" is none of "
                "\"ccbench-compare/3\", \"ccbench-compare/2\" and \"ccbench-compare/1\")"},
        BadSave{"OtherLabels", "{\"schema\": \"ccbench-compare/1\", \"labels\": [\"copy\"]}",
                "its labels are not the eleven report labels"}),
    [](const ::testing::TestParamInfo<BadSave>& info) { return info.param.name; });

}  // namespace
