#include "process.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

ChildProcess spawn_process(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
    Result<ChildProcess> process = start_process(argv, environment);
    if (!process) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv.at(0).c_str(), process.error().c_str());
        std::abort();
    }
    return std::move(process).value();
}

ProcessResult finish_process(ChildProcess& process, double time_limit_seconds) {
    Result<ProcessResult> result = process.finish(time_limit_seconds);
    // This branch is for a wait that failed; an exit status, a signal or a timeout is reported
    // through the ProcessResult instead.
    if (!result) {
        std::fprintf(stderr, "cannot wait for a test's program: %s\n", result.error().c_str());
        std::abort();
    }
    return std::move(result).value();
}

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment, double time_limit_seconds) {
    ChildProcess process = spawn_process(argv, environment);
    return finish_process(process, time_limit_seconds);
}

std::string describe(const ProcessResult& result) {
    // The captured output goes in unchanged: if it lacks a final line feed, the standard error
    // heading continues its last line.
    return "exit status " + std::to_string(result.exit_status) + ", signal " +
           std::to_string(result.signal) + (result.timed_out ? " (timed out)" : "") +
           "\n--- standard output:\n" + result.out + "--- standard error:\n" + result.err;
}

std::string without_processor_warning(const std::string& err) {
    const std::string warning = "ccbench-compare: warning: processor ";
    std::string kept;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
        const std::string line = err.substr(start, end - start);
        const bool shared =
            line.compare(0, warning.size(), warning) == 0 &&
            (line.find(" was held by another comparison already (") != std::string::npos ||
             line.find(" could not be claimed (") != std::string::npos);
        if (!shared) {
            kept += line;
        }
        start = end;
    }
    return kept;
}
