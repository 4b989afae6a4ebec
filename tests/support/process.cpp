#include "process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

SpawnedProcess spawn_process(const std::vector<std::string>& argv,
                             const std::vector<std::string>& environment) {
    SpawnedProcess process;
    const int error = start_process(argv, environment, process);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv.at(0).c_str(), std::strerror(error));
        std::abort();
    }
    return process;
}

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment, double time_limit_seconds) {
    return finish_process(spawn_process(argv, environment), time_limit_seconds);
}

std::string describe(const ProcessResult& result) {
    return "exit status " + std::to_string(result.exit_status) + ", signal " +
           std::to_string(result.signal) + (result.timed_out ? " (timed out)" : "") +
           "\n--- standard output:\n" + result.out + "--- standard error:\n" + result.err;
}
