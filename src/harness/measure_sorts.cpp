#include "measurements.h"
#include "sampling.h"
#include "sort_input.h"

// Each of the three writes the master once and refills work from it before every sample, so every
// sample sorts the same 1024, 1023, ..., 1 whatever the previous one left behind.

std::uint32_t measure_cisort(Element* master, Element* work) {
    prepare_sort_master(master);
    const std::uint64_t sum = sum_cycles(
        sort_samples, [=] { insertion_sort(work, sort_elements); }, RefillFromMaster{master, work});
    // The one measurement whose sum is averaged as a signed number.
    return average_cycles_signed(sum, sort_samples);
}

std::uint32_t measure_cqsort(Element* master, Element* work) {
    prepare_sort_master(master);
    const std::uint64_t sum = sum_cycles(
        sort_samples, [=] { quick_sort(work, sort_elements); }, RefillFromMaster{master, work});
    return average_cycles(sum, sort_samples);
}

std::uint32_t measure_qsort(Element* master, Element* work) {
    prepare_sort_master(master);
    const std::uint64_t sum = sum_cycles(
        sort_samples, [=] { library_sort(work, sort_elements); }, RefillFromMaster{master, work});
    return average_cycles(sum, sort_samples);
}
