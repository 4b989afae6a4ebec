/*
 * Checks the increment, the counters' starting values and the two calling kernels by their results
 * alone. Each parameterized case gives a start and a step count; the test stores the start in a
 * fresh counter, hands its address to a kernel and reads the field back. The virtual kernel runs
 * on both counter types, so the field that moved shows which step was reached.
 */
#include <gtest/gtest.h>

#include "kernels.h"

namespace {

TEST(Increment, ReturnsItsArgumentPlusOne) {
    EXPECT_EQ(increment(0), 1);
    EXPECT_EQ(increment(41), 42);
    EXPECT_EQ(increment(-1), 0);
}

TEST(Counters, StartAtZero) {
    // A const object without an initializer: the zeros must come from the class itself.
    const DerivedCounter counter;
    EXPECT_EQ(counter.value, 0);
    EXPECT_EQ(counter.derived_value, 0);
}

struct StepCase {
    const char* name;
    std::int32_t start;
    std::uint32_t steps;
};

class CallKernels : public ::testing::TestWithParam<StepCase> {};

TEST_P(CallKernels, CallDirectAdvancesValueByN) {
    Counter counter;
    counter.value = GetParam().start;
    call_direct(&counter, GetParam().steps);
    // The cast keeps the sum signed: -20000 + 10000 is -10000, where unsigned arithmetic would
    // give 4294957296.
    EXPECT_EQ(counter.value, GetParam().start + static_cast<std::int32_t>(GetParam().steps));
}

TEST_P(CallKernels, CallVirtualOnACounterReachesItsOwnStep) {
    Counter counter;
    counter.value = GetParam().start;
    call_virtual(&counter, GetParam().steps);
    EXPECT_EQ(counter.value, GetParam().start + static_cast<std::int32_t>(GetParam().steps));
}

TEST_P(CallKernels, CallVirtualOnADerivedCounterLeavesValueAlone) {
    DerivedCounter counter;
    // 7 differs from each start, so a step taken on the wrong field shows: from {5, 1},
    // derived_value must reach 6 and value stay 7.
    counter.value = 7;
    counter.derived_value = GetParam().start;
    call_virtual(&counter, GetParam().steps);
    EXPECT_EQ(counter.derived_value,
              GetParam().start + static_cast<std::int32_t>(GetParam().steps));
    EXPECT_EQ(counter.value, 7);
}

// Zero steps make no step: the count does not wrap around to 2^32 steps.
INSTANTIATE_TEST_SUITE_P(Steps, CallKernels,
                         ::testing::Values(StepCase{"None", 5, 0}, StepCase{"One", 5, 1},
                                           StepCase{"Measured", 0, 10000},
                                           StepCase{"FromNegative", -20000, 10000}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             return info.param.name;
                         });

// The measurement's object over all its samples: 10000 calls of 10000 steps.
TEST(CallKernels, OneMeasurementAdvancesItsCounterBy100Million) {
    Counter counter;
    for (int sample = 0; sample < 10000; ++sample) {
        call_direct(&counter, 10000);
    }
    EXPECT_EQ(counter.value, 100000000);
}

}  // namespace
