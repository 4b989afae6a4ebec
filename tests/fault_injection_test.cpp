// The shipped program of this build under fault injection: a preloaded library takes the place of
// the global allocation operators and fails, or pauses at, one chosen request.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "allocation_sites.h"
#include "process.h"
#include "report.h"

namespace {

const std::string program = CCBENCH_PROGRAM;
const std::string preload = std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY;
constexpr int failure_status = CCBENCH_FAILURE_STATUS;
// Each driver buffer: 8192 Elements; the first request of that size is work_buffer.
const std::string buffer_bytes = "32768";

// The process stops itself as it releases the first buffer, after the last line and before it
// exits: whatever the pipe holds then was written unbuffered, not flushed at exit.
TEST(Unbuffered, EachLineIsWrittenBeforeTheProgramExits) {
    ChildProcess process =
        spawn_process({program}, {preload, "FAULT_INJECTION=stop " + buffer_bytes + " 1"});
    int status = 0;
    ASSERT_EQ(waitpid(process.pid(), &status, WUNTRACED), process.pid());
    ASSERT_TRUE(WIFSTOPPED(status)) << "the program ended without stopping";
    kill(process.pid(), SIGKILL);
    const ProcessResult result = finish_process(process);
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_TRUE(is_report(result.out, report_labels));
}

class OutOfMemory : public ::testing::TestWithParam<AllocationSite> {};

TEST_P(OutOfMemory, StopsWithTheMessageAndTheFailureStatus) {
    const ProcessResult result =
        run_process({program}, {preload, "FAULT_INJECTION=fail " + GetParam().request});
    EXPECT_EQ(result.exit_status, failure_status) << describe(result);
    EXPECT_TRUE(is_report(result.out, GetParam().lines_before));
    EXPECT_EQ(result.err, "\nNot enough memory\n\n");
}

INSTANTIATE_TEST_SUITE_P(AllocationSites, OutOfMemory, ::testing::ValuesIn(allocation_sites()),
                         [](const ::testing::TestParamInfo<AllocationSite>& info) {
                             return info.param.name;
                         });

}  // namespace
