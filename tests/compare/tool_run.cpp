#include "tool_run.h"

#include <utility>

#include "process.h"

ProcessResult run_compare(std::vector<std::string> arguments,
                          const std::vector<std::string>& environment) {
    arguments.insert(arguments.begin(), COMPARE_PROGRAM);
    return run_process(arguments, environment, hang_guard_seconds);
}
