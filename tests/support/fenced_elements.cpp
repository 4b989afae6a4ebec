/*
 * Places a range of elements directly against an inaccessible page, so that an access just past
 * the fenced end faults at once. The constructor reserves the mapping, opens its middle and fills
 * it. Accessible slack on the other side holds guard elements, which guards_intact checks later.
 */
#include "fenced_elements.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr Element guard = 0x5a5a5a5a;

[[noreturn]] void give_up(const char* what) {
    std::perror(what);
    std::abort();
}

}  // namespace

FencedElements::FencedElements(const std::vector<Element>& contents, std::uint32_t low, Fence fence)
    : low_(low), size_(static_cast<std::uint32_t>(contents.size())) {
    const std::size_t page_bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t per_page = page_bytes / sizeof(Element);
    const auto pages_for = [=](std::size_t elements) {
        return (elements + per_page - 1) / per_page;
    };

    // Layout, in pages: [inaccessible][accessible][inaccessible]. Fence::left puts the indexes
    // below low into the first part and starts the range at the first accessible element;
    // Fence::right ends the range at the last accessible element, guards before it.
    const std::size_t before = fence == Fence::left ? std::max<std::size_t>(1, pages_for(low)) : 1;
    // Fence::right makes room for the indexes below low as well: with 1024 elements a page, low
    // 1000 and size 100 need two pages, leaving 1948 guards before the range.
    const std::size_t accessible =
        fence == Fence::left ? pages_for(size_) : pages_for(std::size_t{low} + size_);
    mapping_bytes_ = (before + accessible + 1) * page_bytes;
    mapping_ = mmap(nullptr, mapping_bytes_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        give_up("mmap");
    }
    auto* const first = static_cast<Element*>(mapping_);
    accessible_begin_ = first + before * per_page;
    accessible_end_ = accessible_begin_ + accessible * per_page;
    // An empty range with Fence::left has no accessible page, so there is nothing to unprotect or
    // fill.
    if (accessible != 0 &&
        mprotect(accessible_begin_, accessible * page_bytes, PROT_READ | PROT_WRITE) != 0) {
        give_up("mprotect");
    }
    range_begin_ = fence == Fence::left ? accessible_begin_ : accessible_end_ - size_;
    // Guards first: filling after the copy would erase the contents.
    std::fill(accessible_begin_, accessible_end_, guard);
    std::copy(contents.begin(), contents.end(), range_begin_);
}

FencedElements::~FencedElements() { munmap(mapping_, mapping_bytes_); }

bool FencedElements::guards_intact() const {
    const auto is_guard = [](Element value) { return value == guard; };
    // Only changed values show here; a stray read of a guard does not.
    return std::all_of(accessible_begin_, range_begin_, is_guard) &&
           std::all_of(range_begin_ + size_, accessible_end_, is_guard);
}
