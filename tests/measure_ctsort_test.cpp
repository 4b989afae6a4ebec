// measure_ctsort around a tree sort of this test's own, which takes the place of the library's
// kernel and records what every sample hands it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "measurements.h"

namespace {

struct TreeSortCall {
    Element pivot;
    const Element* values;
    std::uint32_t n;
    bool fresh;  // the values were 1024, 1023, ..., 1 on entry
};

std::vector<TreeSortCall> calls;

}  // namespace

bool tree_sort(Element pivot, const Element* values, std::uint32_t n) {
    bool fresh = n == 1024;
    for (std::uint32_t i = 0; fresh && i < n; ++i) {
        fresh = values[i] == static_cast<Element>(1024 - i);
    }
    calls.push_back({pivot, values, n, fresh});
    // Scrambles the block the measurement owns, so that a sample which reused the previous one's
    // input would show. The array behind `values` is not const.
    std::fill_n(const_cast<Element*>(values), n, -7);
    return true;
}

namespace {

// Beyond the 1024 sorted elements of each array; nothing may touch them.
constexpr Element guard = 0x5a5a5a5a;
constexpr std::size_t guarded_size = 1024 + 16;

TEST(MeasureCtsort, EverySampleSortsAFreshDescendingCopyAroundThePivot512) {
    std::vector<Element> master(guarded_size, guard);
    std::vector<Element> work(guarded_size, guard);
    std::fill_n(master.begin(), 1024, 3);  // whatever the master held, it is rewritten first
    calls.clear();

    measure_ctsort(master.data(), work.data());

    ASSERT_EQ(calls.size(), 1000u);
    for (std::size_t sample = 0; sample < calls.size(); ++sample) {
        const TreeSortCall& call = calls[sample];
        EXPECT_EQ(call.pivot, 512) << "sample " << sample;
        EXPECT_EQ(call.values, work.data()) << "sample " << sample;
        EXPECT_EQ(call.n, 1024u) << "sample " << sample;
        EXPECT_TRUE(call.fresh) << "sample " << sample;
    }
    for (std::size_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(master[i], static_cast<Element>(1024 - i)) << "master element " << i;
    }
    for (std::size_t i = 1024; i < guarded_size; ++i) {
        EXPECT_EQ(master[i], guard) << "master element " << i;
        EXPECT_EQ(work[i], guard) << "work element " << i;
    }
}

}  // namespace
