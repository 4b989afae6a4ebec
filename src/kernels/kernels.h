// The benchmark kernels: the timed operations and the fills that prepare their input.
//
// Every kernel lives in a source file of its own kind, apart from the measurements that time it,
// and is reached only through an out-of-line call with its counts as run-time arguments: no build
// can then fold a kernel into its measurement or specialise it for the counts the program passes.
#pragma once

#include <cstdint>

// One element of every array the kernels read, copy or sort.
using Element = std::int32_t;

// Call kernels.

// Returns value + 1. Its own source file and never inlined: every step of the call kernels is one
// real call of it, also for a compiler that sees across files.
[[gnu::noinline]] std::int32_t increment(std::int32_t value);

// A counter stepped by a direct or a virtual call. No virtual destructor: counters live in their
// measurement's own storage and are never destroyed through a base pointer.
class Counter {
public:
    // Sets value to increment(value), reached through the virtual table.
    virtual void step_virtual();
    // The same, reached directly. Defined beside the loop of call_direct, the only place that
    // uses it, so that it is expanded there: a step of "inc" is one call, not two.
    inline void step();

    std::int32_t value = 0;
};

class DerivedCounter : public Counter {
public:
    // Sets derived_value to increment(derived_value); the inherited value stays as it is.
    void step_virtual() override;

    std::int32_t derived_value = 0;
};

// n steps of counter->step() (timed as "inc"); n = 0 makes no step.
void call_direct(Counter* counter, std::uint32_t n);

// n steps of counter->step_virtual(), dispatched through the object's virtual table at every step
// (timed as "vinc" on a DerivedCounter); n = 0 makes no step.
void call_virtual(Counter* counter, std::uint32_t n);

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

// Tree sort (timed as "ctsort"). Builds a search tree of one heap node per value under a local
// root holding pivot, then releases every node. Reads values, writes nothing back; the nodes are in
// tree_node.h. The result is the success flag: always true, since every allocation either succeeds
// or ends the program in its out-of-memory handler.
bool tree_sort(Element pivot, const Element* values, std::uint32_t n);

// Pi digits (timed as "cpi"). Writes the first 4 x (count / 4) decimal digits of pi at text,
// without a decimal point ("3141..."), then a zero byte: text must hold 4 x (count / 4) + 1 bytes,
// and a count below 4 gives the empty string. Returns false, writing and allocating nothing, when
// count is above 54900; otherwise true. Each accepted call allocates its work array and releases
// it before returning.
bool pi_digits(char* text, std::uint32_t count);

// Floating-point root search, in double precision, every operation rounded to double in the
// order written (the file is compiled without contraction into fused multiply-adds).

// 155.5 t^4 + 44.4 t^3 + 33.3 t^2 + 22.2 t - 111.1, as ((155.5 s + 44.4 t + 33.3) s + 22.2 t)
// - 111.1 with s = t * t.
double quartic(double t);

// The sum, from the left, of quartic at 0.567x + 0.234, 0.456x + 0.345, 0.345x + 0.456,
// 0.234x + 0.567, 0.123x + 0.678 and x.
double quartic_sum(double x);

// `steps` bisection steps on quartic_sum between -1000000 and 1000000 (timed as "flops"), each a
// full evaluation, with no early exit; returns the value at the last midpoint. With 0 steps no
// midpoint is evaluated and the result is a quiet NaN.
double root_search(std::uint32_t steps);
