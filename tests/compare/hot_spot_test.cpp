// Where the time goes, end to end: --disasm on a program whose hot spots are known marks the loop
// that holds them, by its time samples and by its counts, and without perf, with perf refusing,
// with runs that yield no samples, or without valgrind it says why a column is empty and shows
// the rest as before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "markup_check.h"
#include "process.h"
#include "program_code.h"
#include "test_files.h"
#include "text.h"
#include "tool_run.h"

namespace {

const std::string fixture = HOT_SPOT_PROGRAM;
const std::string slower_fixture = HOT_SPOT_SLOWER_PROGRAM;
// The width the view is laid out in: two columns of 78, " | " between them.
constexpr std::size_t view_width = 160;
constexpr std::size_t column_width = 78;

// The tool with the view's width.
ProcessResult compare(std::vector<std::string> arguments,
                      std::vector<std::string> environment = {}) {
    environment.push_back("COLUMNS=" + std::to_string(view_width));
    return run_compare(std::move(arguments), environment);
}

// The notes under the view read as one line each: a wrapped line's continuation joined to it.
std::string unwrapped(std::string text) {
    for (std::size_t at = text.find("\n  "); at != std::string::npos; at = text.find("\n  ", at)) {
        text.replace(at, 3, " ");
    }
    return text;
}

// One instruction of a side: its text, whether it lies in the marked loop, and its shares.
struct ShownInstruction {
    std::string text;
    bool marked = false;
    std::vector<std::string> shares;  // per column, blank where nothing landed
};

// Columns of one share, as the view lays them out.
constexpr std::size_t share_width = 8;

// The instructions of one side (0: left, 1: right) of the view with `columns` columns of shares:
// the lines whose first four characters are the offset, the shares after them, then the mark
// and the instruction.
std::vector<ShownInstruction> instructions_of(const std::string& out, int side,
                                              std::size_t columns) {
    const std::size_t mark = 4 + share_width * columns + 1;
    std::vector<ShownInstruction> instructions;
    for (const std::string& line : lines_of(out)) {
        if (line.size() < column_width + 2 ||
            (line[column_width + 1] != '|' && line[column_width + 1] != '=')) {
            continue;
        }
        const std::string text =
            side == 0 ? line.substr(0, column_width)
                      : (line.size() > column_width + 3 ? line.substr(column_width + 3) : "");
        const std::string offset = text.substr(0, 4);
        if (text.size() < mark + 4 ||
            offset.find_first_not_of(" 0123456789abcdef") != std::string::npos ||
            offset == "    " || text[4] != ' ') {
            continue;
        }
        ShownInstruction shown{text.substr(mark + 3), text[mark] == '>', {}};
        for (std::size_t c = 0; c < columns; ++c) {
            shown.shares.push_back(text.substr(4 + share_width * c, share_width));
        }
        instructions.push_back(shown);
    }
    return instructions;
}

// Whether perf could not sample this machine: the time note of --disasm, or the time table's
// legend of --code, says so. Only the time: the counts must show wherever valgrind runs.
bool without_samples(const std::string& out) {
    const std::string notes = unwrapped(out);
    const std::size_t time = notes.find("\ntime: ");
    return notes.find("A: no samples, ") != std::string::npos ||
           (time != std::string::npos &&
            notes.find("A: none, ", time) < notes.find('\n', time + 1));
}

// Skips a test where perf cannot sample this machine.
#define SKIP_WITHOUT_SAMPLES(out)                              \
    if (without_samples(out)) {                                \
        GTEST_SKIP() << "perf cannot sample here:\n" << (out); \
    }

struct HotLoop {
    const char* name;
    const char* function;
    std::vector<std::string> options;
    std::size_t columns;  // of shares: count and time, or count alone
    const char* basis;    // of the marked loop's share
};

class MarkedLoop : public ::testing::TestWithParam<HotLoop> {};

// In find_min the loop that multiplies holds nearly all the time and the work, not the shorter
// one before it; in increment, which call_direct calls, its one loop does. Marked by the time
// samples where there are any, by the counts alone otherwise.
TEST_P(MarkedLoop, HoldsEveryMultiplicationAndNothingElseOfNote) {
    std::vector<std::string> arguments = {"--disasm", GetParam().function};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.insert(arguments.end(), {fixture, slower_fixture});
    const ProcessResult result = compare(arguments);
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    SKIP_WITHOUT_SAMPLES(result.out);
    for (int side = 0; side < 2; ++side) {
        const std::vector<ShownInstruction> instructions =
            instructions_of(result.out, side, GetParam().columns);
        ASSERT_GT(instructions.size(), 4u) << result.out;
        bool multiplies = false;
        for (const ShownInstruction& instruction : instructions) {
            if (instruction.text.compare(0, 4, "imul") == 0) {
                multiplies = true;
                EXPECT_TRUE(instruction.marked) << instruction.text << "\n" << result.out;
                // Every instruction of the loop runs as often: the multiplication's count share
                // is the loop's divided by its length, far above a trace.
                EXPECT_NE(instruction.shares[0].find('%'), std::string::npos) << result.out;
                EXPECT_EQ(instruction.shares[0].find("<0.1%"), std::string::npos) << result.out;
            }
            if (instruction.text.compare(0, 3, "shr") == 0 ||
                instruction.text.compare(0, 3, "ret") == 0) {
                EXPECT_FALSE(instruction.marked) << instruction.text << "\n" << result.out;
            }
        }
        EXPECT_TRUE(multiplies) << result.out;
    }
    const std::string notes = unwrapped(result.out);
    EXPECT_NE(notes.find(
                  "\ncount: each instruction's share of the function's executed instructions"),
              std::string::npos)
        << result.out;
    EXPECT_NE(notes.find(" instructions executed; B: "), std::string::npos) << result.out;
    EXPECT_NE(notes.find("\n>: the hottest loop of each build"), std::string::npos) << result.out;
    EXPECT_NE(notes.find(std::string(" of its ") + GetParam().basis + "; B: "), std::string::npos)
        << result.out;
    if (GetParam().columns == 2) {
        EXPECT_NE(notes.find(" samples; B: "), std::string::npos) << result.out;
    }
    // The kernel of "cmin": its measurement's samples are counted apart; without samples there
    // is nothing to count.
    if (std::string(GetParam().function) == "find_min") {
        EXPECT_EQ(notes.find("\nmeasurement: the samples in measure_cmin, around the kernel") !=
                      std::string::npos,
                  GetParam().columns == 2)
            << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, MarkedLoop,
                         ::testing::Values(HotLoop{"find_min", "find_min", {}, 2, "time"},
                                           HotLoop{"increment", "increment", {}, 2, "time"},
                                           HotLoop{"find_min_by_count",
                                                   "find_min",
                                                   {"--sampled-runs", "0"},
                                                   1,
                                                   "executed instructions"},
                                           HotLoop{"increment_by_count",
                                                   "increment",
                                                   {"--sampled-runs", "0"},
                                                   1,
                                                   "executed instructions"}),
                         [](const ::testing::TestParamInfo<HotLoop>& info) {
                             return std::string(info.param.name);
                         });

// The words after the label of the time table's line that names `function` in the row `label`.
std::vector<std::string> time_row(const std::string& out, const std::string& label,
                                  const std::string& function) {
    bool in_table = false;
    std::string row_label;
    for (const std::string& line : lines_of(out)) {
        in_table = in_table || line.compare(0, 18, "time of each row b") == 0;
        if (!in_table || line.empty()) {
            continue;
        }
        if (line[0] != ' ') {
            row_label = line.substr(0, line.find("  "));
        }
        std::istringstream words(line.substr(line[0] == ' ' ? 0 : row_label.size()));
        std::vector<std::string> row;
        for (std::string word; words >> word;) {
            row.push_back(word);
        }
        if (row_label == label && !row.empty() && row[0] == function) {
            return row;
        }
    }
    return {};
}

// "inc" spends its time in increment, not in call_direct, which calls it; "cmin" in find_min.
TEST(CodeTime, LiesInTheFunctionThatSpendsIt) {
    const ProcessResult result = compare({"--code", fixture, slower_fixture});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    SKIP_WITHOUT_SAMPLES(result.out);
    const std::vector<std::string> caller = time_row(result.out, "inc", "call_direct");
    const std::vector<std::string> callee = time_row(result.out, "inc", "increment");
    const std::vector<std::string> kernel = time_row(result.out, "cmin(0), cmin(R)", "find_min");
    // name, then share and samples of each build
    ASSERT_EQ(caller.size(), 5u) << result.out;
    ASSERT_EQ(callee.size(), 5u) << result.out;
    ASSERT_EQ(kernel.size(), 5u) << result.out;
    for (const std::size_t samples : {2u, 4u}) {
        EXPECT_GT(std::stoul(callee[samples]), std::stoul(caller[samples])) << result.out;
        EXPECT_GT(std::stoul(kernel[samples]), 0u) << result.out;
    }
}

// Every row of the fixture's second build is slower: each has its hot spots on the page, and the
// kernel's show where the fixture spends its time.
TEST(PageHotSpots, ShowEachClearRowsKernelSideBySide) {
    const std::string folder = new_test_folder();
    const std::string page = folder + "/page.html";
    const ProcessResult result = compare({"--runs", "9", "--html", page, fixture, slower_fixture});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    ASSERT_EQ(xml_problems(page), "");
    const std::string text = file_text(page);
    ASSERT_NE(text.find("<h2>Hot spots</h2>"), std::string::npos);
    EXPECT_EQ(xpath(page, "count(//" + element("h3") + ")"), "11");
    const auto cell = [&](const std::string& label, int row, int column) {
        return xpath(page, "string(//" + element("h3") + "[starts-with(., '" + label +
                               ":')]/following::" + element("table") + "[1]//" + element("tbody") +
                               "/" + element("tr") + "[" + std::to_string(row) + "]/" +
                               element("td") + "[" + std::to_string(column) + "])");
    };
    if (cell("cmin(0)", 1, 2) == "-") {
        GTEST_SKIP() << "perf cannot sample here:\n" << text;
    }
    for (const int side : {0, 3}) {
        EXPECT_EQ(cell("cmin(0)", 1, side + 2).compare(0, 12, "find_min +0x"), 0) << text;
        // Under the loop, its model and its measurement; then the hottest instructions.
        EXPECT_EQ(cell("cmin(0)", 2, side + 1), "modelled") << text;
        EXPECT_TRUE(ends_with(cell("cmin(0)", 2, side + 2), " cycles per iteration")) << text;
        EXPECT_EQ(cell("cmin(0)", 3, side + 1), "measured") << text;
        EXPECT_EQ(cell("cmin(0)", 4, side + 1).compare(0, 11, "find_min+0x"), 0) << text;
        EXPECT_EQ(cell("inc", 1, side + 2).compare(0, 13, "increment +0x"), 0) << text;
        EXPECT_EQ(cell("inc", 4, side + 1).compare(0, 12, "increment+0x"), 0) << text;
        // A row whose kernel the fixture lacks says so.
        EXPECT_EQ(cell("flops", 1, side + 2), "-") << text;
    }
    EXPECT_NE(text.find("B: none, no samples landed in it."), std::string::npos);
    std::filesystem::remove_all(folder);
}

// A folder of its own on PATH, holding objdump and valgrind and, for some tests, a stand-in for
// perf.
class PerfTrouble : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
        const std::string objdump = find_on_path("objdump");
        ASSERT_FALSE(objdump.empty());
        ASSERT_EQ(symlink(objdump.c_str(), (folder_ + "/objdump").c_str()), 0);
        // Started by its own path: Debian's valgrind is a script that runs the program beside it.
        const std::string valgrind = find_on_path("valgrind");
        ASSERT_FALSE(valgrind.empty());
        write_program("valgrind", "exec " + valgrind + " \"$@\"\n");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    void write_program(const std::string& name, const std::string& script) {
        const std::string path = folder_ + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << script;
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

    void fake_perf(const std::string& script) { write_program("perf", script); }

    // --disasm find_min with only this folder on PATH: the code and its counts shown as ever, its
    // loop marked by the counts, no time share anywhere, and the note saying why for each
    // executable.
    void expect_note(const std::string& why_first, const std::string& why_second) {
        const ProcessResult result =
            compare({"--disasm", "find_min", fixture, slower_fixture}, {"PATH=" + folder_});
        ASSERT_EQ(result.exit_status, 0) << describe(result);
        EXPECT_EQ(result.out.compare(0, 10, "find_min: "), 0) << result.out;
        for (int side = 0; side < 2; ++side) {
            const std::vector<ShownInstruction> instructions = instructions_of(result.out, side, 2);
            ASSERT_GT(instructions.size(), 4u) << result.out;
            for (const ShownInstruction& instruction : instructions) {
                if (instruction.text.compare(0, 4, "imul") == 0) {
                    EXPECT_TRUE(instruction.marked) << result.out;
                    EXPECT_NE(instruction.shares[0], std::string(share_width, ' ')) << result.out;
                }
                if (instruction.text.compare(0, 3, "shr") == 0) {
                    EXPECT_FALSE(instruction.marked) << result.out;
                }
                EXPECT_EQ(instruction.shares[1], std::string(share_width, ' ')) << instruction.text;
            }
        }
        const std::string notes = unwrapped(result.out);
        EXPECT_NE(notes.find("A: none, " + why_first), std::string::npos) << result.out;
        EXPECT_NE(notes.find("B: none, " + why_second), std::string::npos) << result.out;
        EXPECT_NE(notes.find(" instructions executed; B: "), std::string::npos) << result.out;
        EXPECT_NE(notes.find("of its executed instructions; B: "), std::string::npos) << result.out;
    }

    std::string folder_;
};

TEST_F(PerfTrouble, NoPerf) {
    expect_note("perf was not found on PATH", "perf was not found on PATH");
}

// Without llvm-mca the loop is marked as ever, and the model under the view says why it is not.
TEST_F(PerfTrouble, NoLlvmMca) {
    const ProcessResult result =
        compare({"--sampled-runs", "0", "--disasm", "find_min", fixture, slower_fixture},
                {"PATH=" + folder_});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::string notes = unwrapped(result.out);
    EXPECT_NE(notes.find("\n>: the hottest loop of each build"), std::string::npos) << result.out;
    for (const std::string side : {"A", "B"}) {
        const std::size_t line = result.out.find("\n  " + side + ": find_min+0x");
        ASSERT_NE(line, std::string::npos) << result.out;
        const std::string shown =
            result.out.substr(line + 1, result.out.find('\n', line + 1) - line - 1);
        EXPECT_TRUE(ends_with(shown,
                              ", not modelled: llvm-mca was not found on PATH (Debian: "
                              "apt-get install llvm-14)"))
            << shown;
    }
}

// As root perf itself refuses; as another user the paranoid level may refuse first.
TEST_F(PerfTrouble, PerfRefused) {
    fake_perf(
        "echo 'Error:' >&2\n"
        "echo 'Access to performance monitoring and observability operations is limited.' >&2\n"
        "exit 255\n");
    const auto why = [](const std::string& path) {
        return geteuid() != 0
                   ? std::string()
                   : "the run of " + path +
                         " under perf record failed (status 255: \"Access to performance";
    };
    expect_note(why(fixture), why(slower_fixture));
}

TEST_F(PerfTrouble, NoSamples) {
    fake_perf("exit 0\n");
    const auto why = [](const std::string& path) {
        return geteuid() != 0 ? std::string() : "perf recorded no samples in 3 runs of " + path;
    };
    expect_note(why(fixture), why(slower_fixture));
}

// Without valgrind or perf: the code alone, nothing marked, and a note for each column. The count
// cache is the test's own: the tests' shared one may hold the stand-ins' counts from another test.
TEST_F(PerfTrouble, NoValgrindEither) {
    std::filesystem::remove(folder_ + "/valgrind");
    const ProcessResult result =
        compare({"--disasm", "find_min", fixture, slower_fixture},
                {"PATH=" + folder_, "CCBENCH_COMPARE_CACHE=" + folder_ + "/cache"});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    for (int side = 0; side < 2; ++side) {
        const std::vector<ShownInstruction> instructions = instructions_of(result.out, side, 2);
        ASSERT_GT(instructions.size(), 4u) << result.out;
        for (const ShownInstruction& instruction : instructions) {
            EXPECT_FALSE(instruction.marked) << instruction.text;
            EXPECT_EQ(instruction.shares,
                      std::vector<std::string>(2, std::string(share_width, ' ')))
                << instruction.text;
        }
    }
    const std::string notes = unwrapped(result.out);
    EXPECT_NE(notes.find("A: none, valgrind was not found on PATH"), std::string::npos)
        << result.out;
    EXPECT_NE(notes.find("B: none, perf was not found on PATH"), std::string::npos) << result.out;
    EXPECT_NE(notes.find("the hottest loop of each build, "), std::string::npos) << result.out;
    EXPECT_NE(notes.find("A: none; B: none."), std::string::npos) << result.out;
}

}  // namespace
