// What each row of the counted stand-in runs, and the instructions that makes per call: the
// stand-in's kernels are assembly loops, so the numbers follow from the loops alone.
#pragma once

#include <array>
#include <cstddef>

struct CountedRow {
    unsigned long argument;      // what each call of the row's kernel gets
    unsigned calls;              // calls in the row's measurement
    unsigned long instructions;  // executed per call, everything the kernel calls included
};

// A loop of n steps: mov, n times dec and jnz, ret.
constexpr unsigned long loop_instructions(unsigned long n) { return 2 + 2 * n; }

constexpr std::array<CountedRow, 11> counted_rows = {{
    {1000, 5, loop_instructions(1000)},  // inc
    {1500, 4, loop_instructions(1500)},  // vinc
    {10, 10, loop_instructions(10)},     // copy
    // Both "cmin" rows call find_min, each with its own length and number of calls.
    {100, 6, loop_instructions(100)},  // cmin(0)
    {300, 2, loop_instructions(300)},  // cmin(R)
    {50, 3, loop_instructions(50)},    // cisort
    // A recursion 20 levels deep: 5 instructions in each, 3 at the bottom.
    {20, 3, 5 * 20 + 3},  // cqsort
    // 30 callbacks of 2 instructions, 5 of its own around each, 4 more.
    {30, 2, 4 + 5 * 30},             // qsort
    {7, 8, loop_instructions(7)},    // ctsort
    {9, 1, loop_instructions(9)},    // cpi
    {11, 4, loop_instructions(11)},  // flops
}};

// The measurements, out of line under the real ones' names.
unsigned measure_inc();
unsigned measure_vinc();
unsigned measure_copy();
unsigned measure_cmin();
unsigned measure_cisort();
unsigned measure_cqsort();
unsigned measure_qsort();
unsigned measure_ctsort();
unsigned measure_cpi();
unsigned measure_flops();
