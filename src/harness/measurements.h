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

// The sorts: 1000 samples each of one sort of work's first 1024 elements. Master's first 1024
// elements are written once with 1024, 1023, ..., 1 and copied into work before every sample,
// untimed; nothing at index 1024 or beyond is touched in either array.

// insertion_sort(work, 1024); the sum is averaged as a signed number.
std::uint32_t measure_cisort(Element* master, Element* work);

// quick_sort(work, 1024).
std::uint32_t measure_cqsort(Element* master, Element* work);

// library_sort(work, 1024).
std::uint32_t measure_qsort(Element* master, Element* work);

// 1000 samples of tree_sort(512, work, 1024), each on a fresh copy of the master block: master's
// first 1024 elements become 1024, ..., 1 once, work's are refilled from them before every sample.
// A false result ends the program with "ctsort( ) failed" and the failure status.
std::uint32_t measure_ctsort(Element* master, Element* work);

// 1000 samples of pi_digits(digit_buffer, 256) into one 257-byte digit_buffer that it allocates
// before the first sample and releases after the last. A false result in any sample writes
// "cpi( ) failed\n" and ends the process with the failure status.
std::uint32_t measure_cpi();

// 10000 samples of root_search(1000), the result dropped.
std::uint32_t measure_flops();
