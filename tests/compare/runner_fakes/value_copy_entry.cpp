// A copy entry for the archives of kernel_value.cpp: every call's span is the value of the copy's
// own kernel_value, so that a runner's calibration shows which build's kernel each copy reached;
// where a block asks for spin ticks, every fourth call stands for one the scheduler interrupted,
// its span that many ticks longer, so that the driver's kept calls can be told.
#include "copy_entry.h"

int kernel_value();

namespace {

bool timed(const RunnerBuffers* buffers, std::uint32_t calls, std::uint64_t spin,
           std::uint64_t* ticks) {
    const auto value = static_cast<std::uint64_t>(kernel_value());
    std::uint64_t sum = 0;
    for (std::uint32_t call = 0; call < calls; ++call) {
        const std::uint64_t span = value + (call % 4 == 3 ? spin : 0);
        if (buffers->spans != nullptr) {
            buffers->spans[call] = static_cast<std::uint32_t>(span);
        }
        sum += span;
    }
    *ticks = sum;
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
