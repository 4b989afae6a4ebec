#include "kernel_runner_data.h"

std::string copy_prefix(std::size_t build, std::size_t copy) {
    return "ccbench_b" + std::to_string(build) + "c" + std::to_string(copy) + "_";
}
