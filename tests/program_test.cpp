// The shipped program of this build, run as a user runs it.
#include <gtest/gtest.h>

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

}  // namespace
