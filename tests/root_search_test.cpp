#include <gtest/gtest.h>

#include <cmath>

#include "kernels.h"

namespace {

// Reference values with every operation rounded to double in the order written; a fused
// multiply-add or a wider intermediate would move the last bits and fail the exact comparisons.
TEST(RootSearch, OneStepEvaluatesTheFirstMidpointZero) {
    EXPECT_EQ(root_search(1), -490.40337384111297);
    EXPECT_EQ(quartic_sum(0.0), -490.40337384111297);
}

TEST(RootSearch, TwoStepsEvaluateHalfAMillion) {
    EXPECT_EQ(root_search(2), quartic_sum(500000.0));
    EXPECT_NEAR(root_search(2), 1.13125e25, 1e21);
}

TEST(RootSearch, MeasuredStepsEndAtTheUpperOfTwoAdjacentDoubles) {
    EXPECT_EQ(root_search(1000), 1.8474111129762605e-13);
    EXPECT_EQ(root_search(1000), quartic_sum(0.8486870201505632));
    EXPECT_EQ(std::nextafter(0.8486870201505631, 1.0), 0.8486870201505632);
}

// From 75 steps on every midpoint rounds to the upper end: the result stops changing, yet each
// step is still a full evaluation.
TEST(RootSearch, SettlesFrom75Steps) {
    EXPECT_NE(root_search(74), root_search(75));
    for (const std::uint32_t steps : {75u, 76u, 100u, 500u, 999u}) {
        EXPECT_EQ(root_search(steps), root_search(1000)) << steps << " steps";
    }
}

TEST(RootSearch, ZeroStepsIsNaN) { EXPECT_TRUE(std::isnan(root_search(0))); }

struct QuarticCase {
    double t;
    double value;
};

class Quartic : public ::testing::TestWithParam<QuarticCase> {};

TEST_P(Quartic, EvaluatesThePolynomial) {
    EXPECT_DOUBLE_EQ(quartic(GetParam().t), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Points, Quartic,
                         ::testing::Values(QuarticCase{0.0, -111.1},
                                           QuarticCase{1.0, 155.5 + 44.4 + 33.3 + 22.2 - 111.1},
                                           QuarticCase{-1.0, 155.5 - 44.4 + 33.3 - 22.2 - 111.1},
                                           QuarticCase{2.0, 155.5 * 16 + 44.4 * 8 + 33.3 * 4 +
                                                                22.2 * 2 - 111.1}));

}  // namespace
