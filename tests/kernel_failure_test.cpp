// The real program, built from the real harness around a kernel that reports failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "report.h"

namespace {

constexpr int failure_status = CCBENCH_FAILURE_STATUS;

struct KernelFailure {
    const char* name;
    std::string program;
    std::vector<std::string> labels;  // the report lines before the failure
    std::string message;              // all of standard error
    int status;
};

class KernelFails : public ::testing::TestWithParam<KernelFailure> {};

TEST_P(KernelFails, StopsAtOnceWithItsMessageAndTheFailureStatus) {
    const ProcessResult result = run_process({GetParam().program});
    EXPECT_EQ(result.exit_status, GetParam().status) << describe(result);
    EXPECT_TRUE(is_report(result.out, GetParam().labels));
    EXPECT_EQ(result.err, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, KernelFails,
    ::testing::Values(
        // Fails in its first sample; and in its last, after 999 samples that succeeded.
        KernelFailure{"PiFirstSample", PI_FAILS_FIRST_PROGRAM, labels_before("cpi"),
                      "cpi( ) failed\n", failure_status},
        KernelFailure{"PiLastSample", PI_FAILS_LAST_PROGRAM, labels_before("cpi"),
                      "cpi( ) failed\n", failure_status}),
    [](const ::testing::TestParamInfo<KernelFailure>& info) { return info.param.name; });

}  // namespace
