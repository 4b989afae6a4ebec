#include "kernels.h"

void fill_descending(Element* values, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        values[i] = static_cast<Element>(n - i);
    }
}

void fill_zero(Element* values, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        values[i] = 0;
    }
}

// An explicit loop, one element per step: this loop, not the library's block copy, is what
// "copy" times. What each compiler makes of it (vector moves, a recognised memcpy) is the result.
void copy_elements(Element* destination, const Element* source, std::uint32_t n) {
    if (n == 0) {
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        destination[i] = source[i];
    }
}

// Scans every element, never stopping early: only a strictly smaller one replaces the minimum.
Element find_min(const Element* values, std::uint32_t n) {
    if (n == 0) {
        return -1;
    }
    Element minimum = values[0];
    for (std::uint32_t i = 1; i < n; ++i) {
        if (values[i] < minimum) {
            minimum = values[i];
        }
    }
    return minimum;
}
