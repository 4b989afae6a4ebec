#include "failure.h"
#include "measurements.h"
#include "sampling.h"
#include "sort_input.h"

namespace {
// The root's value: the middle of the input 1024, ..., 1, which then splits into a chain of 512
// greater values, a chain of 511 smaller ones and the one equal value.
constexpr Element tree_pivot = 512;
}  // namespace

std::uint32_t measure_ctsort(Element* master, Element* work) {
    prepare_sort_master(master);
    const std::uint64_t sum = sum_cycles(
        sort_samples, [=] { return tree_sort(tree_pivot, work, sort_elements); },
        RefillFromMaster{master, work},
        // After every sample, the failing one already added to the sum.
        [](bool succeeded) {
            if (!succeeded) {
                fail("ctsort( ) failed\n");
            }
        });
    return average_cycles(sum, sort_samples);
}
