// The measurements: each times one kernel over its fixed number of samples and returns the
// average ticks per call (the low 32 bits of it). The arrays passed in belong to the caller; a
// measurement writes only what its comment names and releases nothing of them.
#pragma once

#include <cstdint>

#include "kernels.h"

// 10000 samples of call_direct on one Counter, 10000 steps each.
std::uint32_t measure_inc();

// 10000 samples of call_virtual on one DerivedCounter, 10000 steps each.
std::uint32_t measure_vinc();

// 100000 samples of copy_elements(destination, source, 8192); destination is written.
std::uint32_t measure_copy(Element* destination, const Element* source);

// 100000 samples of find_min(values, 8192), the minimum dropped.
std::uint32_t measure_cmin(const Element* values);

// 10000 samples of root_search(1000), the result dropped.
std::uint32_t measure_flops();
