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

// Tree sort (timed as "ctsort"). Builds a search tree of one heap node per value under a local
// root holding pivot, then releases every node. Reads values, writes nothing back; the nodes are in
// tree_node.h. The result is the success flag: always true, since every allocation either succeeds
// or ends the program in its out-of-memory handler.
bool tree_sort(Element pivot, const Element* values, std::uint32_t n);
