// What counts as one valid run of ccbench, and what a message says about one that is not: the
// report, and the line of a failed program's standard error that tells why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup_check.h"
#include "report_format.h"
#include "telling_lines.h"

namespace {

// A valid report whose figures are 1, 2, ..., 11.
std::string valid_report() {
    std::string text;
    for (std::size_t label = 0; label < label_count; ++label) {
        // Figures are label + 1, so each is distinct and a value stored under the wrong label
        // shows up: label 0 gives "inc\t= 1" and label 10 gives "flops\t= 11".
        text += std::string(report_labels[label]) + "\t= " + std::to_string(label + 1) + "\n";
    }
    return text;
}

TEST(ReportCheck, ReadsTheElevenFiguresInOrder) {
    const Result<Figures> check = check_report(valid_report());
    // Fatal, unlike the EXPECT checks, because the loop dereferences the result.
    ASSERT_TRUE(check) << check.error();
    for (std::size_t label = 0; label < label_count; ++label) {
        EXPECT_EQ((*check)[label], label + 1);
    }
}

TEST(ReportCheck, TakesTheWholeUnsignedRange) {
    // Both ends of the range in one report: 4294967295 is 2^32 - 1, and the Above32Bits case below
    // is one more.
    const Result<Figures> check =
        check_report(replaced(replaced(valid_report(), "inc\t= 1\n", "inc\t= 4294967295\n"),
                              "vinc\t= 2\n", "vinc\t= 0\n"));
    ASSERT_TRUE(check) << check.error();
    EXPECT_EQ((*check)[0], 4294967295u);
    EXPECT_EQ((*check)[1], 0u);
}

// One rejected report. `name` becomes the test's suffix, so it must be unique and hold only
// letters, digits or underscores; `problem` is the entire message, compared exactly.
struct Invalid {
    const char* name;
    std::string text;
    std::string problem;
};

class InvalidReport : public ::testing::TestWithParam<Invalid> {};

TEST_P(InvalidReport, NamesTheFirstLineThatDoesNotFit) {
    const Result<Figures> check = check_report(GetParam().text);
    EXPECT_FALSE(check);
    EXPECT_EQ(check.error(), GetParam().problem);
}

// Must stay above `ten_lines`, which is cut from it: namespace-scope strings in one source file
// are initialized in order of definition.
const std::string report = valid_report();
const std::string ten_lines = report.substr(0, report.find("flops"));

INSTANTIATE_TEST_SUITE_P(
    Reports, InvalidReport,
    ::testing::Values(
        Invalid{"Empty", "", "nothing on standard output"},
        Invalid{"WrongLabel", replaced(report, "vinc", "vinx"),
                "line 2 is \"vinx\\t= 2\", expected \"vinc\\t= \" and an unsigned 32-bit decimal"},
        Invalid{"OutOfOrder",
                replaced(replaced(report, "inc\t= 1", "vinc\t= 1"), "\nvinc\t= 2", "\ninc\t= 2"),
                "line 1 is \"vinc\\t= 1\", expected \"inc\\t= \" and an unsigned 32-bit decimal"},
        Invalid{"MissingLine", ten_lines,
                "only 10 of the 11 report lines; line 11 (\"flops\") is missing"},
        Invalid{"NoFinalLineFeed", report.substr(0, report.size() - 1),
                "line 11 is \"flops\\t= 11\", which does not end with a line feed"},
        Invalid{"LineAfterTheLast", report + "extra\n",
                "line 12 is \"extra\", after the last report line"},
        Invalid{"EmptyLineAfterTheLast", report + "\n",
                "line 12 is \"\", after the last report line"},
        Invalid{"SpaceForTab", replaced(report, "copy\t=", "copy ="),
                "line 3 is \"copy = 3\", expected \"copy\\t= \" and an unsigned 32-bit decimal"},
        Invalid{"LeadingZero", replaced(report, "cpi\t= 10", "cpi\t= 010"),
                "line 10 is \"cpi\\t= 010\", expected \"cpi\\t= \" and an unsigned 32-bit decimal"},
        Invalid{
            "Negative", replaced(report, "qsort\t= 8", "qsort\t= -8"),
            "line 8 is \"qsort\\t= -8\", expected \"qsort\\t= \" and an unsigned 32-bit decimal"},
        Invalid{"Above32Bits", replaced(report, "inc\t= 1\n", "inc\t= 4294967296\n"),
                "line 1 is \"inc\\t= 4294967296\", expected \"inc\\t= \" and an unsigned 32-bit "
                "decimal"},
        Invalid{
            "NoFigure", replaced(report, "ctsort\t= 9", "ctsort\t= "),
            "line 9 is \"ctsort\\t= \", expected \"ctsort\\t= \" and an unsigned 32-bit decimal"},
        Invalid{"CarriageReturn", replaced(report, "cmin(0)\t= 4\n", "cmin(0)\t= 4\r\n"),
                "line 4 is \"cmin(0)\\t= 4\\r\", expected \"cmin(0)\\t= \" and an unsigned 32-bit "
                "decimal"},
        Invalid{"Garbage", std::string("\x01\x7f\xff garbage", 11),
                "line 1 is \"\\x01\\x7f\\xff garbage\", expected \"inc\\t= \" and an unsigned "
                "32-bit decimal"},
        // The line shown is cut short, so that a runaway line cannot flood the message.
        Invalid{"LongLine", std::string(100, 'x') + "\n",
                "line 1 is \"" + std::string(60, 'x') +
                    "\"..., expected \"inc\\t= \" and an unsigned 32-bit decimal"}),
    [](const ::testing::TestParamInfo<Invalid>& info) { return info.param.name; });

struct Telling {
    const char* name;
    std::string err;
    std::string program;
    Chatter chatter;
    std::string line;
};

class TellingLine : public ::testing::TestWithParam<Telling> {};

TEST_P(TellingLine, IsTheFirstThatSaysSomething) {
    EXPECT_EQ(telling_line(GetParam().err, GetParam().program, GetParam().chatter),
              GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, TellingLine,
    ::testing::Values(
        Telling{"BlankLinesPassedOver", "\n  \t\n  no space left  \n", "", Chatter::none,
                "\"no space left\""},
        Telling{"NothingSaid", "\n \n", "", Chatter::none, ""},
        Telling{"ValgrindsOwnLines",
                "==42== Callgrind, a call-graph generating cache profiler\n==42== \n"
                "valgrind: cannot start\n",
                "", Chatter::valgrind, "\"valgrind: cannot start\""},
        // A sanitizer's report is the program's own: the valgrind's rule is not everyone's.
        Telling{"SanitizersReport", "==42==ERROR: AddressSanitizer: heap-buffer-overflow\n", "",
                Chatter::none, "\"==42==ERROR: AddressSanitizer: heap-buffer-overflow\""},
        Telling{"PerfsHeading", "Error:\nAccess to performance monitoring is limited.\n", "",
                Chatter::perf, "\"Access to performance monitoring is limited.\""},
        Telling{"PerfsHeadingElsewhere", "Error:\nnot perf\n", "", Chatter::none, "\"Error:\""},
        // The message names the program already; what follows its name is what went wrong.
        Telling{"ProgramsOwnName", "/usr/bin/objdump: /tmp/a: file format not recognized\n",
                "/usr/bin/objdump", Chatter::none, "\"/tmp/a: file format not recognized\""},
        Telling{"AnotherProgramsName", "/usr/bin/ld: cannot open output file\n", "/usr/bin/objcopy",
                Chatter::none, "\"/usr/bin/ld: cannot open output file\""},
        Telling{"OnlyTheProgramsName", "/usr/bin/objdump: \n", "/usr/bin/objdump", Chatter::none,
                "\"/usr/bin/objdump:\""},
        // Text from outside: escaped, and shortened so that it cannot flood the message.
        Telling{"ControlBytes", "\x1b]0;owned\x07\n", "", Chatter::none, "\"\\x1b]0;owned\\x07\""},
        Telling{"LongLine", std::string(100, 'x'), "", Chatter::none,
                "\"" + std::string(60, 'x') + "\"..."}),
    [](const ::testing::TestParamInfo<Telling>& info) { return info.param.name; });

TEST(TellingLines, AreTheFirstThatSaySomethingInOrder) {
    EXPECT_EQ(telling_lines("a\n\n  b\n==1== c\nd\n", 3, Chatter::valgrind),
              (std::vector<std::string>{"\"a\"", "\"b\"", "\"d\""}));
    EXPECT_EQ(telling_lines("a\nb\nc\n", 2), (std::vector<std::string>{"\"a\"", "\"b\""}));
    EXPECT_EQ(telling_lines("\n\n", 10), std::vector<std::string>{});
}

}  // namespace
