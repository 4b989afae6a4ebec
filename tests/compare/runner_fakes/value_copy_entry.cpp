// A copy entry for the archives of kernel_value.cpp: every row's "ticks" are its calls times the
// value of the copy's own kernel_value, so that a runner's calibration shows which build's
// kernel each copy reached.
#include "copy_entry.h"

int kernel_value();

namespace {

bool timed(const RunnerBuffers*, std::uint32_t calls, std::uint64_t, std::uint64_t* ticks) {
    *ticks = static_cast<std::uint64_t>(calls) * static_cast<std::uint64_t>(kernel_value());
    return true;
}

std::uint64_t empty_spans(std::uint32_t) { return 0; }

const char* check(const RunnerBuffers*) { return nullptr; }

}  // namespace

extern "C" const CopyEntry ccbench_copy_entry = {
    runner_abi_version,
    runner_rows,
    {timed, timed, timed, timed, timed, timed, timed, timed, timed, timed, timed},
    empty_spans,
    check,
};
