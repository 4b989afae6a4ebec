// A stand-in for ccbench whose kernels execute a known number of instructions per call: each is a
// loop written in assembly, so no compiler can change it, named as the real kernels are, and
// called by measurements named as the real ones, in the report's order, between counter readings.
// The expected counts are in counted_ccbench.h.
#include <cstdio>

#include "counted_ccbench.h"
#include "cycle_counter.h"

// LOOP(name): name(rdi) runs "dec; jnz" rdi times (rdi >= 1): 2 + 2 * rdi instructions.
#define LOOP(name)                       \
    ".globl " #name                      \
    "\n"                                 \
    ".type " #name ", @function\n" #name \
    ":\n"                                \
    "    mov %rdi, %rcx\n"               \
    "1:  dec %rcx\n"                     \
    "    jnz 1b\n"                       \
    "    ret\n"                          \
    ".size " #name ", .-" #name "\n"

asm(".text\n" LOOP(call_direct) LOOP(call_virtual) LOOP(copy_elements) LOOP(find_min)
        LOOP(insertion_sort) LOOP(tree_sort) LOOP(pi_digits) LOOP(root_search)
    // quick_sort(rdi): a recursion rdi levels deep, 5 instructions a level and 3 at the bottom.
    ".globl quick_sort\n"
    ".type quick_sort, @function\n"
    "quick_sort:\n"
    "    test %rdi, %rdi\n"
    "    jz 3f\n"
    "    dec %rdi\n"
    "    call quick_sort\n"
    "3:  ret\n"
    ".size quick_sort, .-quick_sort\n"
    // library_sort(rdi): calls compare_elements rdi times: 4 + 3 * rdi of its own, 2 in each call.
    ".globl library_sort\n"
    ".type library_sort, @function\n"
    "library_sort:\n"
    "    push %rbx\n"
    "    mov %rdi, %rbx\n"
    "2:  call compare_elements\n"
    "    dec %rbx\n"
    "    jnz 2b\n"
    "    pop %rbx\n"
    "    ret\n"
    ".size library_sort, .-library_sort\n"
    ".globl compare_elements\n"
    ".type compare_elements, @function\n"
    "compare_elements:\n"
    "    nop\n"
    "    ret\n"
    ".size compare_elements, .-compare_elements\n");

extern "C" {
void call_direct(unsigned long);
void call_virtual(unsigned long);
void copy_elements(unsigned long);
void find_min(unsigned long);
void insertion_sort(unsigned long);
void quick_sort(unsigned long);
void library_sort(unsigned long);
void tree_sort(unsigned long);
void pi_digits(unsigned long);
void root_search(unsigned long);
}

namespace {

// What the one measurement of both "cmin" rows runs: read, not passed, so that no compiler makes
// a copy of the measurement for each value.
volatile unsigned long cmin_argument = 0;

unsigned measure(void (*kernel)(unsigned long), unsigned long argument, unsigned calls) {
    std::uint64_t sum = 0;
    for (unsigned call = 0; call < calls; ++call) {
        const std::uint64_t start = read_cycles();
        kernel(argument);
        sum += read_cycles() - start;
    }
    return static_cast<unsigned>(sum / calls);
}

const CountedRow& row(std::size_t label) { return counted_rows[label]; }

}  // namespace

// Out of line and with the real measurements' names: the counting run dumps its profile as each
// begins and ends.
#define MEASUREMENT(name, kernel, label)                               \
    __attribute__((noinline)) unsigned name() {                        \
        return measure(kernel, row(label).argument, row(label).calls); \
    }
MEASUREMENT(measure_inc, call_direct, 0)
MEASUREMENT(measure_vinc, call_virtual, 1)
MEASUREMENT(measure_copy, copy_elements, 2)
MEASUREMENT(measure_cisort, insertion_sort, 5)
MEASUREMENT(measure_cqsort, quick_sort, 6)
MEASUREMENT(measure_qsort, library_sort, 7)
MEASUREMENT(measure_ctsort, tree_sort, 8)
MEASUREMENT(measure_cpi, pi_digits, 9)
MEASUREMENT(measure_flops, root_search, 10)

__attribute__((noinline)) unsigned measure_cmin() {
    const unsigned long argument = cmin_argument;
    return measure(find_min, argument, argument == row(3).argument ? row(3).calls : row(4).calls);
}

int main() {
    std::printf("inc\t= %u\n", measure_inc());
    std::printf("vinc\t= %u\n", measure_vinc());
    std::printf("copy\t= %u\n", measure_copy());
    cmin_argument = row(3).argument;
    std::printf("cmin(0)\t= %u\n", measure_cmin());
    // A call of the same kernel between the measurements, as the driver's fills are: no row's.
    find_min(1000);
    cmin_argument = row(4).argument;
    std::printf("cmin(R)\t= %u\n", measure_cmin());
    std::printf("cisort\t= %u\n", measure_cisort());
    std::printf("cqsort\t= %u\n", measure_cqsort());
    std::printf("qsort\t= %u\n", measure_qsort());
    std::printf("ctsort\t= %u\n", measure_ctsort());
    std::printf("cpi\t= %u\n", measure_cpi());
    std::printf("flops\t= %u\n", measure_flops());
    return 0;
}
