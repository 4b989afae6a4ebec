/*
 * Runs the array kernels on small and 8192-element buffers and checks both the values they leave
 * and the memory around them. Apart from the empty find_min call, the tests wrap their data in
 * Guarded, pass the kernel its inner pointer, then compare values() with the expected elements or
 * ask guards_intact() whether a write strayed. The find_min cases come from a table of named
 * inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "kernels.h"

namespace {

// A buffer with guard elements on both sides, to show that a kernel touches nothing outside the
// elements it was given.
constexpr Element guard = 0x5a5a5a5a;
constexpr std::size_t guard_count = 4;

struct Guarded {
    // Fills the whole storage with guards first, then copies the values over the middle: three
    // values give 11 elements, with the values at 4 to 6 and guards at 0 to 3 and 7 to 10.
    explicit Guarded(std::vector<Element> values)
        : storage(values.size() + 2 * guard_count, guard) {
        std::copy(values.begin(), values.end(), storage.begin() + guard_count);
        count = static_cast<std::uint32_t>(values.size());
    }
    // With no values this points at the first trailing guard, not null, so even a single write
    // there is noticed.
    Element* data() { return storage.data() + guard_count; }
    std::vector<Element> values() const {
        return {storage.begin() + guard_count, storage.begin() + guard_count + count};
    }
    bool guards_intact() const {
        for (std::size_t i = 0; i < guard_count; ++i) {
            if (storage[i] != guard || storage[storage.size() - 1 - i] != guard) {
                return false;
            }
        }
        return true;
    }
    std::vector<Element> storage;
    std::uint32_t count = 0;
};

// As i stays below n, the unsigned subtraction cannot wrap: n = 3 gives 3, 2, 1, and n = 0 gives
// an empty vector.
std::vector<Element> descending(std::uint32_t n) {
    std::vector<Element> result;
    for (std::uint32_t i = 0; i < n; ++i) {
        result.push_back(static_cast<Element>(n - i));
    }
    return result;
}

TEST(FillDescending, WritesNDownToOne) {
    // The starting 7 is not among the expected values, so an element left unwritten fails the
    // comparison.
    Guarded buffer(std::vector<Element>(4, 7));
    fill_descending(buffer.data(), 4);
    EXPECT_EQ(buffer.values(), (std::vector<Element>{4, 3, 2, 1}));
    EXPECT_TRUE(buffer.guards_intact());
}

TEST(FillDescending, FullBufferRunsFrom8192To1) {
    Guarded buffer(std::vector<Element>(8192, 0));
    fill_descending(buffer.data(), 8192);
    EXPECT_EQ(buffer.values(), descending(8192));
    EXPECT_TRUE(buffer.guards_intact());
}

TEST(FillZero, ZeroesExactlyN) {
    Guarded buffer({1, -2, 3});
    fill_zero(buffer.data(), 3);
    EXPECT_EQ(buffer.values(), (std::vector<Element>{0, 0, 0}));
    EXPECT_TRUE(buffer.guards_intact());
}

TEST(CopyElements, CopiesAllAndLeavesSourceAlone) {
    const std::vector<Element> values = descending(8192);
    Guarded source(values);
    Guarded destination(std::vector<Element>(8192, -1));
    copy_elements(destination.data(), source.data(), 8192);
    EXPECT_EQ(destination.values(), values);
    EXPECT_EQ(source.values(), values);
    EXPECT_TRUE(destination.guards_intact());
}

TEST(CopyElements, OneElement) {
    Guarded source({-9});
    Guarded destination({5});
    copy_elements(destination.data(), source.data(), 1);
    EXPECT_EQ(destination.values(), (std::vector<Element>{-9}));
    EXPECT_TRUE(destination.guards_intact());
}

// Count 0 writes nothing anywhere: the guards cover the first element too.
TEST(ZeroCount, WritesNothing) {
    Guarded buffer({});
    Guarded other({});
    fill_descending(buffer.data(), 0);
    fill_zero(buffer.data(), 0);
    copy_elements(buffer.data(), other.data(), 0);
    EXPECT_TRUE(buffer.guards_intact());
}

// The name becomes the suffix of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct MinimumCase {
    const char* name;
    std::vector<Element> values;
    Element minimum;
};

class FindMin : public ::testing::TestWithParam<MinimumCase> {};

TEST_P(FindMin, ReturnsTheSmallestValue) {
    Guarded buffer(GetParam().values);
    EXPECT_EQ(find_min(buffer.data(), buffer.count), GetParam().minimum);
    EXPECT_EQ(buffer.values(), GetParam().values);
}

// MinimumLast puts INT_MIN + 1 just before the minimum, so stopping one element early gives a
// different result. In SignedComparison, an unsigned comparison would take INT_MIN for 2147483648
// and return 1. LargestValues fails if the search starts from 0 instead of an element.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindMin,
    ::testing::Values(MinimumCase{"Single", {42}, 42},
                      MinimumCase{"Zeros", std::vector<Element>(8192, 0), 0},
                      MinimumCase{"Descending", descending(8192), 1},
                      MinimumCase{"RepeatedNegative", {3, -5, 7, -5}, -5},
                      MinimumCase{"MinusOne", {-1}, -1},
                      MinimumCase{"MinimumLast", {5, 4, 9, INT_MIN + 1, INT_MIN}, INT_MIN},
                      MinimumCase{"SignedComparison", {1, INT_MIN}, INT_MIN},
                      MinimumCase{"LargestValues", {INT_MAX, INT_MAX - 1}, INT_MAX - 1}),
    [](const ::testing::TestParamInfo<MinimumCase>& info) { return info.param.name; });

// An empty array gives -1 without reading anything: a null pointer shows that nothing is read.
TEST(FindMinEmpty, ReturnsMinusOneWithoutReading) { EXPECT_EQ(find_min(nullptr, 0), -1); }

}  // namespace
