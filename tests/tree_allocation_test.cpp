// tree_sort seen from the heap: the heap log records every request and release that one kernel
// call makes: which node kinds it allocates,
// that it releases each block exactly once and at the address `new` returned, and in which order.
#include <gtest/gtest.h>

#include <vector>

#include "heap_log.h"
#include "tree_node.h"

namespace {

struct TreeSortTrace {
    bool result = false;
    HeapTrace heap;
};

TreeSortTrace trace_tree_sort(Element pivot, const std::vector<Element>& values) {
    start_heap_log();
    const bool result = tree_sort(pivot, values.data(), static_cast<std::uint32_t>(values.size()));
    return {result, trace_heap(stop_heap_log())};
}

constexpr std::size_t small = sizeof(SmallNode);
constexpr std::size_t medium = sizeof(MediumNode);
constexpr std::size_t large = sizeof(LargeNode);

struct AllocationCase {
    const char* name;
    Element pivot;
    std::vector<Element> values;
    std::vector<std::size_t> allocation_sizes;
    std::vector<std::size_t> releases;  // indexes into values
};

class TreeSortHeap : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(TreeSortHeap, OneNodePerValueEachReleasedOnceInPostOrder) {
    const std::vector<Element> values = GetParam().values;
    const TreeSortTrace trace = trace_tree_sort(GetParam().pivot, values);
    EXPECT_TRUE(trace.result);
    EXPECT_EQ(trace.heap.allocation_sizes, GetParam().allocation_sizes);
    EXPECT_EQ(trace.heap.releases, GetParam().releases);
    EXPECT_EQ(values, GetParam().values) << "the input was written";
}

// The measured input: 1024 down to 1, value 1024 - i at index i, under the root 512.
std::vector<Element> measured_input() {
    std::vector<Element> values;
    for (Element value = 1024; value >= 1; --value) {
        values.push_back(value);
    }
    return values;
}

// Released deepest first: the greater chain from its bottom (513, index 511) up to 1024 (index 0),
// then the less chain from 1 (index 1023) up to 511 (index 513), then the equal node 512.
std::vector<std::size_t> measured_releases() {
    std::vector<std::size_t> releases;
    for (std::size_t index = 512; index-- > 0;) {
        releases.push_back(index);
    }
    for (std::size_t index = 1023; index >= 513; --index) {
        releases.push_back(index);
    }
    releases.push_back(512);
    return releases;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, TreeSortHeap,
    ::testing::Values(AllocationCase{"Empty", 512, {}, {}, {}},
                      // The kind follows the sign; the root (a zero pivot, yet a local) is never
                      // allocated. Released: 5, the second 3, the first 3, -7, the second -1, the
                      // first -1, then the zeros from the last to the first.
                      AllocationCase{"MixedSigns",
                                     0,
                                     {3, -1, 0, 0, 5, -7, 3, 0, -1},
                                     {small, medium, large, large, small, medium, small, large,
                                      medium},
                                     {4, 6, 0, 5, 8, 1, 7, 3, 2}},
                      AllocationCase{"MeasuredInput", 512, measured_input(),
                                     std::vector<std::size_t>(1024, small), measured_releases()}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return info.param.name; });

}  // namespace
