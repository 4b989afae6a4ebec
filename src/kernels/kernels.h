// The benchmark kernels: the timed operations and the fills that prepare their input.
//
// Every kernel lives in a source file of its own kind, apart from the measurements that time it,
// and is reached only through an out-of-line call with its counts as run-time arguments: no build
// can then fold a kernel into its measurement or specialise it for the counts the program passes.
#pragma once

#include <cstdint>

// One element of every array the kernels read, copy or sort.
using Element = std::int32_t;

// Array kernels. An array is the address of its first Element and a count n; each function
// touches exactly the elements 0 to n - 1. Where two arrays are passed, the destination comes
// first.

// Writes n, n - 1, ..., 1: element i becomes n - i.
void fill_descending(Element* values, std::uint32_t n);

// Writes 0 into every element.
void fill_zero(Element* values, std::uint32_t n);

// Copies source into destination element by element, in ascending order (timed as "copy").
void copy_elements(Element* destination, const Element* source, std::uint32_t n);

// The smallest element by signed comparison, or -1 when n is 0 (timed as "cmin").
Element find_min(const Element* values, std::uint32_t n);

// Pi digits (timed as "cpi"). Writes the first 4 x (count / 4) decimal digits of pi at text,
// without a decimal point ("3141..."), then a zero byte: text must hold 4 x (count / 4) + 1 bytes,
// and a count below 4 gives the empty string. Returns false, writing and allocating nothing, when
// count is above 54900; otherwise true. Each accepted call allocates its work array and releases
// it before returning.
bool pi_digits(char* text, std::uint32_t count);
