// The program entry: prepares the process, owns the two element buffers, runs the measurements in
// their fixed order and prints each result as soon as it returns.
#include <cstdio>
#include <new>

#include "failure.h"
#include "kernels.h"
#include "measurements.h"

namespace {

// 32768 bytes each: room for the largest array measurement (8192 elements).
constexpr std::uint32_t buffer_elements = 8192;

// Runs whenever the global allocation operator cannot satisfy a request, anywhere in the program.
// It never returns, so no allocation is retried and no allocation result is ever null.
void handle_out_of_memory() { fail("\nNot enough memory\n\n"); }

// A report line that did not reach standard output (a full disk, a closed stream) is a failed
// run, not a complete one. Checked on the print's result, after the measurement has returned, so
// no timed span changes.
void check_written(int printed) {
    if (printed < 0) {
        fail("\nCannot write the report\n\n");
    }
}

}  // namespace

int main() {
    // Unbuffered, so report lines and failure messages reach their streams in program order, each
    // as soon as it is written.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::set_new_handler(handle_out_of_memory);

    Element* const work_buffer = new Element[buffer_elements];
    Element* const master_buffer = new Element[buffer_elements];

    check_written(std::printf("inc\t= %u\n", measure_inc()));
    check_written(std::printf("vinc\t= %u\n", measure_vinc()));
    fill_zero(work_buffer, buffer_elements);
    check_written(std::printf("copy\t= %u\n", measure_copy(master_buffer, work_buffer)));
    // Zeroed again although the copy only read it: each row prepares its own input.
    fill_zero(work_buffer, buffer_elements);
    check_written(std::printf("cmin(0)\t= %u\n", measure_cmin(work_buffer)));
    fill_descending(work_buffer, buffer_elements);
    check_written(std::printf("cmin(R)\t= %u\n", measure_cmin(work_buffer)));
    // The sorts prepare their input themselves, from master_buffer into work_buffer.
    check_written(std::printf("cisort\t= %u\n", measure_cisort(master_buffer, work_buffer)));
    check_written(std::printf("cqsort\t= %u\n", measure_cqsort(master_buffer, work_buffer)));
    check_written(std::printf("qsort\t= %u\n", measure_qsort(master_buffer, work_buffer)));
    check_written(std::printf("ctsort\t= %u\n", measure_ctsort(master_buffer, work_buffer)));
    check_written(std::printf("cpi\t= %u\n", measure_cpi()));
    check_written(std::printf("flops\t= %u\n", measure_flops()));

    delete[] work_buffer;
    delete[] master_buffer;
    return 0;
}
