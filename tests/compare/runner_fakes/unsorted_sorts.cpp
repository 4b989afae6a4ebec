// The array sorts with an insertion sort that leaves its input as it was: the rest sort, so that
// a check of ccbench's results must find the one kernel that computes something else.
#include <algorithm>
#include <cstdlib>

#include "kernels.h"

void insertion_sort(Element*, std::uint32_t) {}

void insertion_sort_range(Element*, std::uint32_t, std::uint32_t) {}

void quick_sort(Element* values, std::uint32_t n) { std::sort(values, values + n); }

void quick_sort_range(Element* values, std::uint32_t low, std::uint32_t high) {
    if (low <= high) {
        std::sort(values + low, values + high + 1);
    }
}

int compare_elements(const void* first, const void* second) {
    const Element a = *static_cast<const Element*>(first);
    const Element b = *static_cast<const Element*>(second);
    return (a > b) - (a < b);
}

void library_sort(Element* values, std::uint32_t n) {
    std::qsort(values, n, sizeof(Element), compare_elements);
}
