// The input of every sort measurement ("cisort", "cqsort", "qsort", "ctsort").
#pragma once

#include <cstdint>
#include <cstring>

#include "kernels.h"

// The sorted block: the first 1024 elements of each array; nothing at index 1024 or beyond is
// touched.
constexpr std::uint32_t sort_elements = 1024;
// Fewer samples than the array kernels: one sort is far longer than the counter reading.
constexpr std::uint32_t sort_samples = 1000;

// Once, before the first sample: the master holds 1024, 1023, ..., 1.
inline void prepare_sort_master(Element* master) { fill_descending(master, sort_elements); }

// Before every sample, untimed: the work block becomes a fresh copy of the master, whatever the
// previous sample left in it. A plain block copy, not the timed copy kernel.
struct RefillFromMaster {
    const Element* master;
    Element* work;
    void operator()() const { std::memcpy(work, master, sort_elements * sizeof(Element)); }
};
