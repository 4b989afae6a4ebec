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

// Array sorts: each sorts its elements in place into ascending order, allocating nothing of its
// own. The range forms work on the inclusive index range [low, high], empty when low > high; the
// caller keeps high far below the largest unsigned 32-bit value, so low + 128 and low + high never
// wrap.

// Straight insertion sort (timed as "cisort"); n = 0 reads nothing.
void insertion_sort(Element* values, std::uint32_t n);

// Stable insertion sort of [low, high]: an element moves left only past strictly greater ones,
// and nothing left of low is read.
void insertion_sort_range(Element* values, std::uint32_t low, std::uint32_t high);

// Quicksort (timed as "cqsort"); n = 0 reads nothing.
void quick_sort(Element* values, std::uint32_t n);

// Partitions [low, high] around its middle element while it holds 130 elements or more,
// recursing into the smaller part, and leaves each range of at most 129 to the insertion sort.
void quick_sort_range(Element* values, std::uint32_t low, std::uint32_t high);

// The run-time library's qsort over the n elements with compare_elements (timed as "qsort").
void library_sort(Element* values, std::uint32_t n);

// qsort's comparison of two Elements: negative, zero or positive as the first is smaller than,
// equal to or larger than the second, for every pair of values.
int compare_elements(const void* first, const void* second);
