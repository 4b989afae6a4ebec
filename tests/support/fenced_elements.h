// Element memory that shows a kernel touching anything outside the range it was given: the range
// sits flush against an inaccessible page, so a read or write past that edge ends the test with
// SIGSEGV, and every other accessible element outside the range holds a guard value that a write
// would change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernels.h"

// The edge of the range that touches the inaccessible page: the element just below low
// (`left`) or just above the last one (`right`).
enum class Fence { left, right };

class FencedElements {
public:
    // values()[low], ..., values()[low + contents.size() - 1] hold `contents`; the indexes
    // 0 to low - 1 exist too, as guards (Fence::right) or inaccessible (Fence::left). With no
    // contents, values()[low] is itself inaccessible.
    FencedElements(const std::vector<Element>& contents, std::uint32_t low, Fence fence);
    ~FencedElements();
    FencedElements(const FencedElements&) = delete;
    FencedElements& operator=(const FencedElements&) = delete;

    // The array whose index low is the first element of the range.
    Element* values() const { return range_begin_ - low_; }
    // The range's elements as they are now.
    std::vector<Element> range() const { return {range_begin_, range_begin_ + size_}; }
    // Whether every accessible element outside the range still holds its guard value.
    bool guards_intact() const;

private:
    void* mapping_ = nullptr;
    std::size_t mapping_bytes_ = 0;
    Element* accessible_begin_ = nullptr;
    Element* accessible_end_ = nullptr;
    Element* range_begin_ = nullptr;
    std::uint32_t low_ = 0;
    std::uint32_t size_ = 0;
};
