#include <cstdlib>

#include "kernels.h"

namespace {

// A range is partitioned only while low + cutoff < high, that is while it holds at least 130
// elements; the insertion sort finishes every range of 129 or fewer.
constexpr std::uint32_t cutoff = 128;

}  // namespace

void insertion_sort(Element* values, std::uint32_t n) {
    if (n == 0) {
        return;  // n - 1 would wrap to the largest index
    }
    insertion_sort_range(values, 0, n - 1);
}

void insertion_sort_range(Element* values, std::uint32_t low, std::uint32_t high) {
    for (std::uint32_t i = low + 1; i <= high; ++i) {
        const Element key = values[i];
        std::uint32_t j = i;
        // The bound is tested before the element is read, so values[low - 1] is never touched;
        // only a strictly greater element moves, which keeps equal elements in their order.
        while (j > low && key < values[j - 1]) {
            values[j] = values[j - 1];
            --j;
        }
        values[j] = key;
    }
}

void quick_sort(Element* values, std::uint32_t n) {
    if (n == 0) {
        return;  // n - 1 would wrap to the largest index
    }
    quick_sort_range(values, 0, n - 1);
}

void quick_sort_range(Element* values, std::uint32_t low, std::uint32_t high) {
    while (low + cutoff < high) {
        const std::uint32_t mid = (low + high) / 2;
        const Element pivot = values[mid];
        // The pivot is held aside; the slot at low keeps its element until the pivot's final
        // place is known.
        values[mid] = values[low];
        std::uint32_t i = low + 1;
        std::uint32_t j = high;
        for (;;) {
            // Elements equal to the pivot stop both scans and are swapped, so a run of equal
            // elements splits near its middle instead of all falling to one side.
            while (values[i] < pivot && i < j) {
                ++i;
            }
            while (values[j] > pivot && i <= j) {
                --j;
            }
            if (i >= j) {
                break;
            }
            const Element swapped = values[i];
            values[i] = values[j];
            values[j] = swapped;
            ++i;
            --j;
        }
        values[low] = values[j];
        values[j] = pivot;
        // Recursing into the smaller part only (the left one on a tie) keeps the nesting depth
        // near log2 of the count; the larger part goes round this loop.
        if (j - low > high - j) {
            quick_sort_range(values, j + 1, high);
            high = j - 1;
        } else {
            if (j != 0) {  // the left part is empty, and j - 1 cannot be formed
                quick_sort_range(values, low, j - 1);
            }
            low = j + 1;
        }
    }
    insertion_sort_range(values, low, high);
}

void library_sort(Element* values, std::uint32_t n) {
    std::qsort(values, n, sizeof(Element), compare_elements);
}

// Two comparisons, not first - second: the difference of two Elements can leave the 32-bit range
// (INT_MIN against 1), which would be undefined and give the wrong sign.
int compare_elements(const void* first, const void* second) {
    const Element a = *static_cast<const Element*>(first);
    const Element b = *static_cast<const Element*>(second);
    return (a > b) - (a < b);
}
