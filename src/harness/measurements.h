// The measurements: each times one kernel over its fixed number of samples and returns the
// average ticks per call (the low 32 bits of it). The arrays passed in belong to the caller; a
// measurement writes only what its comment names and releases nothing of them.
#pragma once

#include <cstdint>

#include "kernels.h"

// 100000 samples of copy_elements(destination, source, 8192); destination is written.
std::uint32_t measure_copy(Element* destination, const Element* source);

// 100000 samples of find_min(values, 8192), the minimum dropped.
std::uint32_t measure_cmin(const Element* values);

// 1000 samples of pi_digits(digit_buffer, 256) into one 257-byte digit_buffer that it allocates
// before the first sample and releases after the last. A false result in any sample writes
// "cpi( ) failed\n" and ends the process with the failure status.
std::uint32_t measure_cpi();
