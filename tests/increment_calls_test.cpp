// The call kernels linked against a counting increment: each step is exactly one call of it,
// seen from outside the kernels.
#include <gtest/gtest.h>

#include "counting_increment.h"
#include "kernels.h"

namespace {

struct CallCase {
    const char* name;
    bool derived;  // a DerivedCounter rather than a plain Counter
    bool dynamic;  // call_virtual rather than call_direct
    std::uint32_t steps;
};

class IncrementCalls : public ::testing::TestWithParam<CallCase> {};

TEST_P(IncrementCalls, OnePerStep) {
    DerivedCounter derived;
    Counter plain;
    Counter* counter = GetParam().derived ? &derived : &plain;
    increment_calls = 0;
    if (GetParam().dynamic) {
        call_virtual(counter, GetParam().steps);
    } else {
        call_direct(counter, GetParam().steps);
    }
    EXPECT_EQ(increment_calls, static_cast<long>(GetParam().steps));
}

INSTANTIATE_TEST_SUITE_P(Kernels, IncrementCalls,
                         ::testing::Values(CallCase{"DirectNone", false, false, 0},
                                           CallCase{"DirectOne", false, false, 1},
                                           CallCase{"DirectMeasured", false, false, 10000},
                                           CallCase{"VirtualNone", true, true, 0},
                                           CallCase{"VirtualOne", true, true, 1},
                                           CallCase{"VirtualMeasured", true, true, 10000},
                                           CallCase{"VirtualOnPlainCounter", false, true, 10000}),
                         [](const ::testing::TestParamInfo<CallCase>& info) {
                             return info.param.name;
                         });

}  // namespace
