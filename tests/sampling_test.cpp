#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sampling.h"

namespace {

struct AverageCase {
    const char* name;
    std::uint64_t sum;
    std::uint32_t samples;
    std::uint32_t unsigned_average;
    std::uint32_t signed_average;
};

class Average : public ::testing::TestWithParam<AverageCase> {};

TEST_P(Average, IsTheLow32BitsOfTheTruncatedQuotient) {
    EXPECT_EQ(average_cycles(GetParam().sum, GetParam().samples), GetParam().unsigned_average);
    EXPECT_EQ(average_cycles_signed(GetParam().sum, GetParam().samples), GetParam().signed_average);
}

constexpr std::uint64_t two_to_32 = std::uint64_t{1} << 32;

INSTANTIATE_TEST_SUITE_P(
    Sums, Average,
    ::testing::Values(
        AverageCase{"Exact", 123000, 1000, 123, 123}, AverageCase{"Truncates", 1999, 1000, 1, 1},
        AverageCase{"BelowOne", 999, 1000, 0, 0},
        // 2^32 + 7 ticks a call reads as 7.
        AverageCase{"Wraps32", (two_to_32 + 7) * 10000, 10000, 7, 7},
        // A sum that wrapped below zero: signed it is -3 a call, printed as 2^32 - 3; unsigned
        // it is a huge quotient whose low 32 bits are reported.
        AverageCase{"NegativeSum", UINT64_MAX - 2999, 1000,
                    static_cast<std::uint32_t>((UINT64_MAX - 2999) / 1000), 4294967293u},
        // Signed division truncates toward zero: -1999 / 1000 is -1.
        AverageCase{"NegativeTruncatesTowardZero", UINT64_MAX - 1998, 1000,
                    static_cast<std::uint32_t>((UINT64_MAX - 1998) / 1000), UINT32_MAX}),
    [](const ::testing::TestParamInfo<AverageCase>& info) { return info.param.name; });

TEST(SumCycles, RunsExactlyTheSamplesInOrder) {
    std::string trace;
    int calls = 0;
    sum_cycles(
        3,
        [&] {
            trace += 'T';
            return ++calls;
        },
        [&] { trace += 'P'; }, [&](int result) { trace += 'C' + std::to_string(result); });
    EXPECT_EQ(trace, "PTC1PTC2PTC3");
}

TEST(SumCycles, VoidKernelAndDefaults) {
    int calls = 0;
    sum_cycles(1000, [&] { ++calls; });
    EXPECT_EQ(calls, 1000);
}

// The counter advances, so a sum over real readings is positive.
TEST(SumCycles, AddsTheSpansOfRealReadings) {
    const std::uint64_t sum = sum_cycles(100, [] {});
    EXPECT_GT(sum, 0u);
}

TEST(ReadCycles, AdvancesBetweenReadings) {
    const std::uint64_t first = read_cycles();
    const std::uint64_t second = read_cycles();
    EXPECT_GT(second, first);
}

}  // namespace
