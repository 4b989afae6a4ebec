// Programs built from the real harness around a kernel that reports failure: the measurement stops
// the program at once, after the lines of the measurements before it.
#include <gtest/gtest.h>

#include <string>

#include "process.h"
#include "report.h"

namespace {

constexpr int failure_status = CCBENCH_FAILURE_STATUS;

struct KernelFailure {
    const char* name;
    std::string program;
    std::string label;    // the measurement whose kernel fails
    std::string message;  // all that standard error receives
};

class KernelFailureExit : public ::testing::TestWithParam<KernelFailure> {};

TEST_P(KernelFailureExit, PrintsTheEarlierLinesThenTheMessageAndExitsWithTheFailureStatus) {
    const ProcessResult result = run_process({GetParam().program});
    EXPECT_EQ(result.exit_status, failure_status) << describe(result);
    EXPECT_TRUE(is_report(result.out, labels_before(GetParam().label)));
    EXPECT_EQ(result.err, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, KernelFailureExit,
    ::testing::Values(
        // No average is computed for a failing first sample; the last sample is checked too.
        KernelFailure{"TreeSortFirstSample", TREE_SORT_FAILS_FIRST_PROGRAM, "ctsort",
                      "ctsort( ) failed\n"},
        KernelFailure{"TreeSortLastSample", TREE_SORT_FAILS_LAST_PROGRAM, "ctsort",
                      "ctsort( ) failed\n"},
        KernelFailure{"PiFirstSample", PI_DIGITS_FAILS_FIRST_PROGRAM, "cpi", "cpi( ) failed\n"},
        KernelFailure{"PiLastSample", PI_DIGITS_FAILS_LAST_PROGRAM, "cpi", "cpi( ) failed\n"}),
    [](const ::testing::TestParamInfo<KernelFailure>& info) { return info.param.name; });

}  // namespace
