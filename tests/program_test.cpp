// The shipped program of this build, run as a user runs it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "process.h"
#include "report.h"

namespace {

const std::string program = CCBENCH_PROGRAM;

TEST(Program, PrintsEveryLineInOrderAndNothingElse) {
    const ProcessResult result = run_process({program});
    EXPECT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_TRUE(is_report(result.out, report_labels));
    EXPECT_EQ(result.err, "");
}

TEST(Program, IgnoresItsArguments) {
    const ProcessResult result =
        run_process({program, "--help", "-v", "", "%s%n", "two words", "--runs=1"});
    EXPECT_EQ(result.exit_status, 0) << describe(result);
    EXPECT_TRUE(is_report(result.out, report_labels));
    EXPECT_EQ(result.err, "");
}

// A report that cannot be written is a failure: the run ends at the first line that does not reach
// standard output, with one fixed message and this build's failure status.
struct UnwritableOutput {
    const char* name;
    const char* redirection;  // what the shell does to standard output before it starts the program
};

void PrintTo(const UnwritableOutput& output, std::ostream* out) { *out << output.redirection; }

class ReportNotWritten : public ::testing::TestWithParam<UnwritableOutput> {};

TEST_P(ReportNotWritten, EndsWithTheMessageAndTheFailureStatus) {
    const std::string script = std::string("exec \"$0\" ") + GetParam().redirection;
    const ProcessResult result = run_process({"/bin/sh", "-c", script, program});
    EXPECT_EQ(result.exit_status, CCBENCH_FAILURE_STATUS) << describe(result);
    EXPECT_EQ(result.err, "\nCannot write the report\n\n");
}

INSTANTIATE_TEST_SUITE_P(Streams, ReportNotWritten,
                         ::testing::Values(UnwritableOutput{"FullDevice", ">/dev/full"},
                                           UnwritableOutput{"ClosedStream", ">&-"},
                                           UnwritableOutput{"ReadOnlyStream", "</dev/null >&0"}),
                         [](const ::testing::TestParamInfo<UnwritableOutput>& info) {
                             return info.param.name;
                         });

}  // namespace
