// The code of the project's two builds as ccbench-compare reads it (every kernel function found,
// with plausible sizes and the calls the measurements depend on), --code and --disasm on them,
// and every file or function they cannot show.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_summary.h"
#include "json.h"
#include "json_check.h"
#include "kernel_functions.h"
#include "markup_check.h"
#include "process.h"
#include "program_code.h"
#include "test_files.h"
#include "tool_run.h"

namespace {

// The functions every build has out of line: the entries the harness calls from other files, and
// the functions the virtual table and the tree's teardown reach. Every other kernel function may
// be inlined.
const std::vector<std::string> out_of_line = {"call_direct",
                                              "call_virtual",
                                              "Counter::step_virtual",
                                              "DerivedCounter::step_virtual",
                                              "increment",
                                              "copy_elements",
                                              "find_min",
                                              "fill_descending",
                                              "fill_zero",
                                              "insertion_sort",
                                              "quick_sort",
                                              "quick_sort_range",
                                              "insertion_sort_range",
                                              "library_sort",
                                              "compare_elements",
                                              "tree_sort",
                                              "tree_insert",
                                              "TreeNode::~TreeNode",
                                              "pi_digits",
                                              "root_search",
                                              "quartic_sum",
                                              "quartic"};

// A function's index in kernel_functions is also its row in ExecutableCode::functions; the first
// test below checks that both have the same order. A name that is not in the list gives
// kernel_functions.size(), one past the last row, which function() turns into an exception through
// at().
std::size_t row_of(const std::string& name) {
    return static_cast<std::size_t>(
        std::find(kernel_functions.begin(), kernel_functions.end(), name) -
        kernel_functions.begin());
}

// One parameter of BuildCode. The name becomes the end of the test's name, so it has to be made of
// characters that GoogleTest accepts there: letters and digits.
struct Build {
    const char* name;
    const char* path;
};

// Reads one build anew for each test and keeps it in two forms: the raw code, for adding up parts
// independently, and its summary, which most of the checks look at.
class BuildCode : public ::testing::TestWithParam<Build> {
protected:
    // The fatal assertion ends SetUp early when the build cannot be read, and GoogleTest then
    // skips the test body, so no test indexes an empty comparison_.
    void SetUp() override {
        Result<ProgramCode> code = read_program_code(GetParam().path);
        ASSERT_TRUE(code) << code.error();
        code_ = *code;
        comparison_ = summarise_code({code});
    }

    // The summary holds one executable here, hence at(0). Both at() calls throw on a bad index, so
    // a misspelt name fails the test instead of reading past the end.
    const FunctionCode& function(const std::string& name) const {
        return comparison_.at(0).functions.at(row_of(name));
    }

    // Looks at direct entries in the caller's own list and follows no chain: calls("quick_sort",
    // x) says nothing about what quick_sort_range calls. An empty callee asks for an indirect
    // call, one whose target is not named in the instruction.
    bool calls(const std::string& caller, const std::string& callee) const {
        const std::vector<CallSites>& sites = function(caller).calls;
        return std::any_of(sites.begin(), sites.end(),
                           [&](const CallSites& each) { return each.callee == callee; });
    }

    ProgramCode code_;
    std::vector<ExecutableCode> comparison_;
};

TEST_P(BuildCode, FindsEveryKernelFunctionWithAPlausibleSize) {
    // Fatal, because the loop below indexes functions by the positions of kernel_functions.
    ASSERT_EQ(comparison_.at(0).functions.size(), kernel_functions.size());
    for (std::size_t f = 0; f < kernel_functions.size(); ++f) {
        EXPECT_EQ(comparison_[0].functions[f].name, kernel_functions[f]);
    }
    for (const std::string& name : out_of_line) {
        const FunctionCode& each = function(name);
        // Fatal, because the next check reads parts[0]. The function's name is streamed into the
        // message since the loop goes through the whole list.
        ASSERT_FALSE(each.parts.empty()) << name << " has no code of its own";
        // The first part has to be the function under its plain name, with no clone text, so that
        // the figures start from the function itself and not from a variant of it.
        EXPECT_EQ(each.parts[0].clone, "") << name << ": " << each.parts[0].name;
        // At least a return and something before it; x86 instructions take 1 to 15 bytes.
        EXPECT_GE(each.instructions, 2u) << name;
        // Together with the next line this bounds the average instruction length: a function of 10
        // instructions must have between 10 and 150 bytes. A size or a count that was misread
        // tends to fall outside that range.
        EXPECT_GE(each.bytes, each.instructions) << name;
        EXPECT_LE(each.bytes, 15 * each.instructions) << name;
        EXPECT_LT(each.bytes, 65536u) << name;
    }
    // Defined beside call_direct to be expanded there: a step of "inc" is one call, not two.
    EXPECT_TRUE(function("Counter::step").parts.empty());
}

TEST_P(BuildCode, SeesTheCallsTheMeasurementsDependOn) {
    // These three keep the direct and the virtual measurement comparable: both end in a real call
    // of increment. Were increment inlined into one of them, that call would vanish from its list
    // and the check would fail.
    EXPECT_TRUE(calls("call_direct", "increment"));
    EXPECT_TRUE(calls("Counter::step_virtual", "increment"));
    EXPECT_TRUE(calls("DerivedCounter::step_virtual", "increment"));
    // The virtual call goes through a table, so its target has no name in the code and is listed
    // with an empty callee.
    EXPECT_TRUE(calls("call_virtual", "")) << "no indirect call";
    EXPECT_TRUE(calls("library_sort", "qsort"));
}

TEST_P(BuildCode, CountsWhatEachLabelRuns) {
    const auto& labels = comparison_[0].labels;
    // Tells whether a label's function list contains the name. Labels are addressed by their
    // position in report_labels, so reordering the labels means changing the numbers below.
    const auto runs = [&](std::size_t label, const std::string& name) {
        const std::vector<std::string>& functions = labels[label].functions;
        return std::find(functions.begin(), functions.end(), name) != functions.end();
    };
    // The list begins with the function the measurement enters, here call_direct; the functions
    // reached from it need only be somewhere in the list.
    EXPECT_EQ(labels[0].functions.at(0), "call_direct");
    EXPECT_TRUE(runs(0, "increment"));
    // No direct call leads to this function, since call_virtual reaches it through the virtual
    // table. The summary has to include it all the same, or the label's bytes would leave out code
    // that runs.
    EXPECT_TRUE(runs(1, "DerivedCounter::step_virtual"));
    EXPECT_TRUE(runs(1, "increment"));
    EXPECT_TRUE(runs(6, "quick_sort_range"));  // cqsort through quick_sort
    // Only the address of compare_elements is handed to qsort, so this function too is missing
    // from the direct calls and still has to be counted.
    EXPECT_TRUE(runs(7, "compare_elements"));  // qsort's callback
    // The stub that leads into the C library is not one of the kernels' functions, so it must not
    // add to the label's bytes.
    EXPECT_FALSE(runs(7, "qsort@plt"));
    // A label's bytes are those of every function it runs.
    for (std::size_t label = 0; label < label_count; ++label) {
        // The expected sum is built from code_, not from the summary's own per-function figures,
        // so a mistake in those cannot cancel itself out here.
        std::uint64_t bytes = 0;
        for (const std::string& name : labels[label].functions) {
            // A function split in two counts with both pieces: parts of 100 and 40 bytes add 140.
            // A function without parts of its own adds nothing.
            for (const std::size_t part : function_parts(code_, name)) {
                bytes += code_.sizes[part];
            }
        }
        EXPECT_EQ(labels[label].bytes, bytes) << report_labels[label];
        EXPECT_GT(bytes, 0u) << report_labels[label];
    }
}

// Compared with itself, every function and every label is the same code.
TEST_P(BuildCode, IsTheSameCodeAsItself) {
    // The file is read a second time, so the test also shows that two separate readings of one
    // build give code that compares as equal.
    const Result<ProgramCode> again = read_program_code(GetParam().path);
    ASSERT_TRUE(again) << again.error();
    // The order matters: entry 0 is the baseline, and the same_functions and same_labels of entry
    // 1 tell how it compares with that baseline.
    const std::vector<ExecutableCode> itself = summarise_code({code_, again});
    for (std::size_t f = 0; f < kernel_functions.size(); ++f) {
        // A function that was inlined away has no code to compare, so it is expected to be
        // reported as not the same, even against the identical file.
        EXPECT_EQ(itself[1].same_functions[f], !itself[0].functions[f].parts.empty())
            << kernel_functions[f];
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        EXPECT_TRUE(itself[1].same_labels[label]) << report_labels[label];
    }
}

// Runs each TEST_P of BuildCode once per build, with names such as
// Builds/BuildCode.IsTheSameCodeAsItself/First.
INSTANTIATE_TEST_SUITE_P(Builds, BuildCode,
                         ::testing::Values(Build{"First", FIRST_PROGRAM},
                                           Build{"Second", SECOND_PROGRAM}),
                         [](const ::testing::TestParamInfo<Build>& info) {
                             return info.param.name;
                         });

// The two builds side by side: code reported the same has the same size.
TEST(BothBuilds, SameCodeHasTheSameSize) {
    const Result<ProgramCode> first = read_program_code(FIRST_PROGRAM);
    const Result<ProgramCode> second = read_program_code(SECOND_PROGRAM);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    const std::vector<ExecutableCode> code = summarise_code({first, second});
    for (std::size_t f = 0; f < kernel_functions.size(); ++f) {
        // The check goes one way only: equal code must have equal size, but two functions of equal
        // size may well hold different instructions, so nothing is asked of those reported as
        // different.
        if (code[1].same_functions[f]) {
            EXPECT_EQ(code[0].functions[f].bytes, code[1].functions[f].bytes)
                << kernel_functions[f];
        }
    }
}

using Words = std::vector<std::string>;

// The words of each line whose first word is `first`; with `at_start`, only of lines that start
// with it (a table's rows, not the continuation lines of a cell).
std::vector<Words> rows_starting(const std::string& text, const std::string& first,
                                 bool at_start = false) {
    std::vector<Words> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Compares only the leading characters, so an indented line is dropped here while a longer
        // word that begins the same way still gets through to the whole-word test below.
        if (at_start && line.compare(0, first.size(), first) != 0) {
            continue;
        }
        std::istringstream stream(line);
        Words words;
        for (std::string word; stream >> word;) {
            words.push_back(word);
        }
        // The whole first word has to match: a search for "inc" passes over a row that starts with
        // "increment". The first condition guards words[0] on blank lines.
        if (!words.empty() && words[0] == first) {
            rows.push_back(words);
        }
    }
    return rows;
}

// The calls --code shows for a function: the words after its name in the calls table, with its
// continuation lines, or "first ... second ..." where the builds differ.
std::string calls_shown(const std::string& out, const std::string& function) {
    // The output has two tables whose heading starts with "function": the sizes come first, the
    // calls second. The second search starts one character later so that it does not find the same
    // heading again.
    const std::size_t table = out.find("\nfunction ");
    const std::size_t calls = out.find("\nfunction ", table + 1);
    // The blank after the name keeps quick_sort from matching the row of quick_sort_range, and the
    // newline before it ties the match to the start of a line. Searching from the calls heading
    // skips the function's row in the sizes table.
    const std::size_t start = out.find("\n" + function + " ", calls);
    // A missing table and a missing row both give an empty text, which the callers' comparisons
    // with a callee's name then report as a failure.
    if (calls == std::string::npos || start == std::string::npos) {
        return "";
    }
    // start is the newline before the row, so start + 1 is the row's first character.
    std::size_t end = start + 1;
    do {
        // Each pass moves end to the next newline. The loop goes on while the line after it begins
        // with a blank, which marks a continuation of the same cell, and stops at the next row, an
        // empty line or the end of the output.
        end = out.find('\n', end + 1);
    } while (end != std::string::npos && end + 1 < out.size() && out[end + 1] == ' ');
    std::istringstream stream(
        out.substr(start + 1 + function.size(), end - start - 1 - function.size()));
    std::string text;
    for (std::string word; stream >> word;) {
        // Joins the words with single blanks, so the column padding and the line breaks inside a
        // cell do not matter to the caller.
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

TEST(CodeOption, ShowsEveryKernelFunctionOfBothBuilds) {
    // The code tables need no counts: without them no counting run under valgrind.
    const ProcessResult result =
        run_compare({"--no-count", "--code", FIRST_PROGRAM, SECOND_PROGRAM});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_EQ(result.err, "");
    const std::string& out = result.out;
    // Under each executable, the compilers its .comment names.
    const std::vector<Words> compilers = rows_starting(out, "compiler");
    ASSERT_EQ(compilers.size(), 2u) << out;
    EXPECT_EQ(compilers[0].at(1), "GCC:");
    EXPECT_NE(std::find(compilers[1].begin(), compilers[1].end(), "clang"), compilers[1].end());
    EXPECT_NE(out.find("baseline  " + std::string(FIRST_PROGRAM) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("candidate " + std::string(SECOND_PROGRAM) + "\n"), std::string::npos)
        << out;
    for (const std::string& name : kernel_functions) {
        // Once in the sizes, once in the calls.
        const std::vector<Words> rows = rows_starting(out, display_name(name), true);
        ASSERT_EQ(rows.size(), 2u) << name << "\n" << out;
        // name, three figures per build, and whether the code is the same.
        EXPECT_EQ(rows[0].size(), 8u) << name;
        EXPECT_TRUE(rows[0].back() == "same" || rows[0].back() == "differs" ||
                    rows[0].back() == "-")
            << name;
    }
    EXPECT_EQ(rows_starting(out, "Counter::step")[0],
              (Words{"Counter::step", "inlined", "-", "-", "inlined", "-", "-", "-"}));
    // The calls of both builds, on one line where they agree.
    EXPECT_EQ(calls_shown(out, "call_direct"), "increment") << out;
    EXPECT_EQ(calls_shown(out, "Counter::step_virtual"), "increment") << out;
    EXPECT_EQ(calls_shown(out, "call_virtual"), "indirect") << out;
    EXPECT_EQ(calls_shown(out, "library_sort").compare(0, 5, "qsort"), 0) << out;
}

TEST(CodeOption, FindsABuildTheSameAsItself) {
    const ProcessResult result =
        run_compare({"--sampled-runs", "0", "--code", FIRST_PROGRAM, FIRST_PROGRAM});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    for (const std::string& name : out_of_line) {
        EXPECT_EQ(rows_starting(result.out, display_name(name)).at(0).back(), "same") << name;
    }
}

// The code alone, without runs under perf or callgrind (hot_spot_test shows the shares beside
// it).
TEST(DisasmOption, SetsBothBuildsSideBySideWithinTheWidth) {
    const ProcessResult result = run_compare({"--sampled-runs", "0", "--no-count", "--disasm",
                                              "call_direct", FIRST_PROGRAM, SECOND_PROGRAM},
                                             {"COLUMNS=100"});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::vector<std::string> lines = lines_of(result.out);
    ASSERT_GT(lines.size(), 6u) << result.out;
    EXPECT_EQ(lines[0].compare(0, 13, "call_direct: "), 0) << lines[0];
    // Each column headed by its executable's compiler.
    EXPECT_EQ(lines[1].compare(0, 11, "first: GCC:"), 0) << lines[1];
    EXPECT_NE(lines[1].find(" | second: "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("clang version"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[3], std::string(48, ' ').replace(0, 35, "call_direct(Counter*, unsigned int)") +
                            " | call_direct(Counter*, unsigned int)");
    // Both columns 48 wide, " | " or " = " between them; both call increment.
    bool left_calls = false;
    bool right_calls = false;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 100u) << line;
        left_calls =
            left_calls || line.substr(0, 48).find("call   <increment>") != std::string::npos;
        right_calls =
            right_calls ||
            (line.size() > 51 && line.substr(51).find("call   <increment>") != std::string::npos);
    }
    EXPECT_TRUE(left_calls && right_calls) << result.out;
}

TEST(DisasmOption, MarksTheSameInstructionsAndKeepsTheDefaultWidth) {
    const ProcessResult result = run_compare({"--sampled-runs", "0", "--no-count", "--disasm",
                                              "quick_sort_range", FIRST_PROGRAM, FIRST_PROGRAM},
                                             {"COLUMNS="});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::vector<std::string> lines = lines_of(result.out);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(lines[0],
              "quick_sort_range: the same code in both (byte for byte apart from addresses)");
    // Up to the loops across lines, if any are listed under the columns.
    for (std::size_t i = 5; i < lines.size() && !lines[i].empty(); ++i) {
        EXPECT_LE(lines[i].size(), 160u);
        EXPECT_EQ(lines[i].substr(78, 3), " = ") << lines[i];
    }
}

struct SidesCase {
    const char* name;
    std::vector<std::string> arguments;  // after --disasm increment, before the executables
    // 0 when the comparison is shown, 1 when a chosen side is not among the executables, 2 when
    // the command line itself is incomplete or malformed.
    int status;
    std::string start;  // of the output (status 0) or of the message (otherwise)
};

class DisasmSides : public ::testing::TestWithParam<SidesCase> {};

// Two of three builds, by folder name or position: first, second, and a copy of first named
// third, whose code is first's. The first case samples its two sides under perf, and so both
// builds' code; the others choose among the same code and are not sampled again.
TEST_P(DisasmSides, ShowsTheTwoChosen) {
    const std::string folder = new_test_folder();
    ASSERT_NE(folder, "");
    const std::string third = folder + "/third/ccbench";
    std::filesystem::create_directories(folder + "/third");
    std::filesystem::copy_file(FIRST_PROGRAM, third);
    std::vector<std::string> arguments = {"--no-count", "--disasm", "increment"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    arguments.insert(arguments.end(), {FIRST_PROGRAM, SECOND_PROGRAM, third});
    const ProcessResult result = run_compare(arguments, {"COLUMNS=100"});
    std::filesystem::remove_all(folder);
    EXPECT_EQ(result.exit_status, GetParam().status) << describe(result);
    const std::string& shown = GetParam().status == 0 ? result.out : result.err;
    EXPECT_EQ(shown.substr(0, GetParam().start.size()), GetParam().start) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, DisasmSides,
    ::testing::Values(
        SidesCase{"ByName",
                  {"--sides", "third,second"},
                  0,
                  "increment: the same code in both (byte for byte apart from addresses)\n"
                  "third: GCC: "},
        SidesCase{"ByPosition",
                  {"--sides=3,1", "--sampled-runs", "0"},
                  0,
                  "increment: the same code in both (byte for byte apart from addresses)\n"
                  "third: GCC: "},
        SidesCase{"Mixed",
                  {"--sides", "2,first", "--sampled-runs", "0"},
                  0,
                  "increment: the same code in both"},
        SidesCase{"NotAmongThem",
                  {"--sides", "4,first"},
                  1,
                  "ccbench-compare: --sides: no executable 4 among first, second, third (give a "
                  "position from 1 to 3 or one of those names)\n"},
        SidesCase{"NoSides",
                  {},
                  2,
                  "ccbench-compare: --disasm shows two executables side by side: give a "
                  "baseline and a candidate, or choose two of more with --sides LEFT,RIGHT\n"},
        SidesCase{"OneSide",
                  {"--sides", "first"},
                  2,
                  "ccbench-compare: --sides needs two executables, LEFT,RIGHT, each a position "
                  "or a folder name, not \"first\"\n"}),
    [](const ::testing::TestParamInfo<SidesCase>& info) { return info.param.name; });

// A split function shows each of its parts.
TEST(DisasmOption, ShowsEveryPart) {
    const Result<ProgramCode> read = read_program_code(FIRST_PROGRAM);
    ASSERT_TRUE(read) << read.error();
    const ProgramCode& code = *read;
    for (const std::string& name : kernel_functions) {
        const std::vector<std::size_t> parts = function_parts(code, name);
        if (parts.size() < 2) {
            continue;
        }
        const ProcessResult result =
            run_compare({"--sampled-runs", "0", "--no-count", "--disasm", display_name(name),
                         FIRST_PROGRAM, FIRST_PROGRAM});
        ASSERT_EQ(result.exit_status, 0) << describe(result);
        for (const std::size_t part : parts) {
            EXPECT_NE(result.out.find("\n" + code.functions[part].name.substr(0, 40)),
                      std::string::npos)
                << code.functions[part].name << "\n"
                << result.out;
        }
    }
}

// Gives each test an empty folder for the files it makes and deletes it afterwards, also when the
// test fails.
class Unreadable : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string folder_;
};

// The comparison of figures still runs a build it cannot read the code of: "-" in the code
// column, and a note why.
TEST_F(Unreadable, FiguresOfAStrippedBuildHaveNoCodeBytes) {
    const std::string stripped = folder_ + "/stripped";
    ASSERT_EQ(run_process({STRIP_PROGRAM, "-o", stripped, SECOND_PROGRAM}).exit_status, 0);
    const std::string json = folder_ + "/comparison.json";
    const ProcessResult result =
        run_compare({"--runs", "1", "--json", json, FIRST_PROGRAM, stripped});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::vector<Words> inc = rows_starting(result.out, "inc", true);
    ASSERT_EQ(inc.size(), 2u) << result.out;
    const std::string cell = inc[0].back();
    EXPECT_EQ(cell.substr(cell.size() - 2), "/-") << result.out;
    EXPECT_GT(std::stoul(cell), 0u);
    const std::string saved = file_text(json);
    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(saved, root, error)) << error;
    const std::vector<JsonValue>& notes = root.find("notes")->array;
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const JsonValue& note) {
        return note.string.compare(0, 21 + stripped.size() + 24,
                                   "no code sizes for B: " + stripped +
                                       ": it has no symbol table") == 0;
    })) << saved;
}

struct Failure {
    const char* name;
    // FOLDER: the test's folder; STRIPPED: a stripped copy of the second build; TEXT: a text file
    // that may be executed.
    std::vector<std::string> arguments;
    std::string message;  // after "ccbench-compare: ", with the same placeholders
    // Left out in most cases, which makes it empty.
    std::vector<std::string> environment;
};

// Takes the folder and its cleanup from Unreadable and adds the parameter through
// WithParamInterface, since Unreadable already derives from the GoogleTest base class.
class CannotShow : public Unreadable, public ::testing::WithParamInterface<Failure> {};

TEST_P(CannotShow, SaysWhatAndExitsWithOne) {
    const std::string text = folder_ + "/text";
    std::ofstream(text) << "inc\t= 5\n";
    chmod(text.c_str(), 0755);
    const std::string stripped = folder_ + "/stripped";
    ASSERT_EQ(run_process({STRIP_PROGRAM, "-o", stripped, SECOND_PROGRAM}).exit_status, 0);
    const auto substitute = [&](std::string value) {
        for (const auto& [placeholder, path] : {std::pair<std::string, std::string>{"TEXT", text},
                                                {"STRIPPED", stripped},
                                                {"FOLDER", folder_}}) {
            for (std::size_t at = value.find(placeholder); at != std::string::npos;
                 at = value.find(placeholder, at + path.size())) {
                value.replace(at, placeholder.size(), path);
            }
        }
        return value;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(substitute(argument));
    }
    std::vector<std::string> environment;
    for (const std::string& variable : GetParam().environment) {
        environment.push_back(substitute(variable));
    }
    const ProcessResult result = run_compare(arguments, environment);
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ccbench-compare: " + substitute(GetParam().message) + "\n");
}

// Strings rather than the literals behind the macros, so that the messages below can be put
// together with +.
const std::string first = FIRST_PROGRAM;
const std::string second = SECOND_PROGRAM;

// The stripped build stands second in one case and first in another, so it must be reported in
// either position. NoObjdump points PATH at the test's folder, which holds only the two files made
// by the test, so the lookup of objdump finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, CannotShow,
    ::testing::Values(
        Failure{"NoSuchFunction",
                {"--disasm", "no_such_function", first, second},
                "no function no_such_function in " + first + " and " + second +
                    " (--code lists the kernels' functions; a name with its parameter list, as "
                    "objdump prints it, is matched exactly)"},
        Failure{"InlinedEverywhere",
                {"--disasm", "Counter::step", first, second},
                "Counter::step has no code of its own in " + first + " and " + second +
                    ": each compiler inlined it into its callers"},
        Failure{"Stripped",
                {"--code", first, "STRIPPED"},
                "STRIPPED: it has no symbol table (it was stripped), so its functions cannot be "
                "told apart; compare builds that keep their symbols"},
        Failure{"StrippedDisasm",
                {"--disasm", "increment", "STRIPPED", first},
                "STRIPPED: it has no symbol table (it was stripped), so its functions cannot be "
                "told apart; compare builds that keep their symbols"},
        Failure{"NotElf", {"--code", first, "TEXT"}, "TEXT: not an ELF file"},
        Failure{"ObjectFile",
                {"--code", OBJECT_FILE, first},
                OBJECT_FILE + std::string(": not an executable (an object file)")},
        Failure{"Missing", {"--code", first, "FOLDER/missing"}, "FOLDER/missing: cannot be opened"},
        Failure{"NotABuildOfCcbench",
                {"--code", first, FAKE_PROGRAM},
                FAKE_PROGRAM +
                    std::string(
                        ": none of the kernels' functions is in it; is it a build of ccbench?")},
        Failure{"NoObjdump",
                {"--code", first, second},
                "objdump was not found on PATH: ccbench-compare reads the code with GNU "
                "binutils' objdump (Debian: apt-get install binutils)",
                {"PATH=FOLDER"}}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

}  // namespace
