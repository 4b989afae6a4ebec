// The array kernels with a find_min that traps (SIGILL): a runner whose copy dies in its check
// must say which build's copy it was.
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

void copy_elements(Element* destination, const Element* source, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        destination[i] = source[i];
    }
}

Element find_min(const Element*, std::uint32_t) { __builtin_trap(); }
