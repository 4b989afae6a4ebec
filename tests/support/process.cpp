/*
 * Each wrapper unwraps a Result from the process runner, printing its error to stderr and aborting
 * on failure, so that run_process can chain start and wait and its callers get plain values.
 */
#include "process.h"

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
