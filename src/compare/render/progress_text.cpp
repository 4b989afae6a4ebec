#include "progress_text.h"

#include "header.h"

namespace {

const char* wait_text(Wait wait) {
    switch (wait) {
        case Wait::whole_runs: return "a whole run of each executable for ccbench's own figures";
        case Wait::runner_blocks: return "kernel runner, slot";
        case Wait::counting_runner:
            return "counting each build's instructions with callgrind in the kernel runner";
        case Wait::counting_runs:
            return "counting each executable's instructions with callgrind in a whole run";
        case Wait::sampling_runner:
            return "sampling each build's rows in the kernel runner under perf";
        case Wait::sampling_runs: return "sampling runs of each executable under perf";
        case Wait::modelling: break;
    }
    return "modelling each row's hottest loop with llvm-mca";
}

}  // namespace

std::string progress_line(Wait wait, std::size_t done, std::size_t steps, double seconds_left) {
    std::string text = std::string("ccbench-compare: ") + wait_text(wait);
    if (steps > 0) {
        text += (wait == Wait::runner_blocks ? " " : ", ") + std::to_string(done) + " of " +
                std::to_string(steps);
    }
    if (seconds_left >= 0) {
        text += ", about " + duration_text(seconds_left < 1 ? 1 : seconds_left) + " left";
    }
    return text;
}
