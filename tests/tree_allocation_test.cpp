// tree_sort seen from the heap. This program replaces the global allocation and release operators
// and records every request and release that one kernel call makes: which node kinds it allocates,
// that it releases each block exactly once and at the address `new` returned, and in which order.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "tree_node.h"

namespace {

struct HeapEvent {
    bool is_allocation;
    std::size_t size;  // bytes requested; 0 for a release
    const void* block;
};

// Fixed storage: the recording itself must not allocate.
constexpr std::size_t event_capacity = 4096;
std::array<HeapEvent, event_capacity> events;
std::size_t event_count = 0;
bool recording = false;
bool overflowed = false;

void record(const HeapEvent& event) {
    if (!recording) {
        return;
    }
    if (event_count == event_capacity) {
        overflowed = true;
        return;
    }
    events[event_count++] = event;
}

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    record({true, size, block});
    return block;
}

void operator delete(void* block) noexcept {
    if (block != nullptr) {
        record({false, 0, block});
    }
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace {

constexpr std::size_t unmatched = static_cast<std::size_t>(-1);

struct HeapTrace {
    bool result = false;
    std::vector<std::size_t> allocation_sizes;  // in request order
    // Each release as the index of the allocation whose block it returns, or `unmatched` for an
    // address that no unreleased allocation returned.
    std::vector<std::size_t> releases;
};

HeapTrace trace_tree_sort(Element pivot, const std::vector<Element>& values) {
    event_count = 0;
    overflowed = false;
    recording = true;
    const bool result = tree_sort(pivot, values.data(), static_cast<std::uint32_t>(values.size()));
    recording = false;
    EXPECT_FALSE(overflowed) << "more heap events than the recording holds";

    HeapTrace trace;
    trace.result = result;
    std::vector<const void*> live;  // by allocation index; null once released
    for (std::size_t i = 0; i < event_count; ++i) {
        const HeapEvent& event = events[i];
        if (event.is_allocation) {
            trace.allocation_sizes.push_back(event.size);
            live.push_back(event.block);
            continue;
        }
        std::size_t index = unmatched;
        for (std::size_t j = 0; j < live.size(); ++j) {
            if (live[j] == event.block) {
                index = j;
                live[j] = nullptr;
                break;
            }
        }
        trace.releases.push_back(index);
    }
    return trace;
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
    const HeapTrace trace = trace_tree_sort(GetParam().pivot, values);
    EXPECT_TRUE(trace.result);
    EXPECT_EQ(trace.allocation_sizes, GetParam().allocation_sizes);
    EXPECT_EQ(trace.releases, GetParam().releases);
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
    ::testing::Values(
        AllocationCase{"Empty", 512, {}, {}, {}},
        // The kind follows the sign; the root (a zero pivot, yet a local) is never allocated.
        // Released: 5, the second 3, the first 3, -7, the second -1, the first -1, then the
        // zeros from the last to the first.
        AllocationCase{"MixedSigns",
                       0,
                       {3, -1, 0, 0, 5, -7, 3, 0, -1},
                       {small, medium, large, large, small, medium, small, large, medium},
                       {4, 6, 0, 5, 8, 1, 7, 3, 2}},
        AllocationCase{"MeasuredInput", 512, measured_input(),
                       std::vector<std::size_t>(1024, small), measured_releases()}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return info.param.name; });

}  // namespace
