// Starting a program from a test: no shell, its standard output and error captured apart.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
    int exit_status = -1;  // the status passed to exit, or -1 when a signal ended the process
    int signal = 0;        // the signal that ended the process, or 0
    std::string out;       // everything written to standard output
    std::string err;       // everything written to standard error
};

struct SpawnedProcess {
    pid_t pid = -1;
    int out_fd = -1;  // read end of the child's standard output
    int err_fd = -1;  // read end of the child's standard error
};

// Starts argv[0] with argv, the test's environment plus `environment` ("NAME=value" entries,
// which replace same-named ones), standard input from /dev/null. Aborts the test program if the
// process cannot be started at all.
SpawnedProcess spawn_process(const std::vector<std::string>& argv,
                             const std::vector<std::string>& environment = {});

// Reads both streams to their end and waits for the process.
ProcessResult finish_process(const SpawnedProcess& process);

// spawn_process and finish_process in one.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {});

// What a test prints about a result when it fails.
std::string describe(const ProcessResult& result);
