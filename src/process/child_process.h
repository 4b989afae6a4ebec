// Starting a program without a shell, capturing its standard output and error apart, with an
// optional time limit. The one way this project starts programs: ccbench-compare runs the builds
// with it, and the tests run every program they check with it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct ProcessResult {
    int exit_status = -1;    // the status passed to exit, or -1 when a signal ended the process
    int signal = 0;          // the signal that ended the process, or 0
    bool timed_out = false;  // the time limit passed and the process group was killed
    std::string out;         // what it wrote to standard output (at most the bytes kept)
    std::string err;         // what it wrote to standard error (at most the bytes kept)
};

struct SpawnedProcess {
    pid_t pid = -1;           // also the id of its process group
    int out_fd = -1;          // read end of the child's standard output
    int err_fd = -1;          // read end of the child's standard error
    double started_at = 0.0;  // monotonic clock, seconds
};

// Bytes kept of each stream. A report is a few hundred bytes; the rest of a runaway writer's output
// is read and dropped, so it can neither block on a full pipe nor fill memory.
constexpr std::size_t capture_limit = std::size_t{1} << 20;

// Starts argv[0] (a path; no search of PATH, no shell) with argv, this process's environment plus
// `environment` ("NAME=value" entries, which replace same-named ones), standard input from
// /dev/null, in a process group of its own so that a time limit ends whatever it started too. The
// group is tracked from the start until finish_process, so that a signal that ends this process
// ends it as well (ending_signals.h). Returns 0, or the errno value that says why the program
// could not be started (ENOENT, EACCES, ENOEXEC, ...); on failure nothing is left open.
int start_process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  SpawnedProcess& process);

// Reads both streams to their end and waits for the process. With a time limit (seconds > 0,
// counted from the start), the whole process group is killed with SIGKILL once the limit has
// passed and the result is marked timed out. Keeps at most `kept_bytes` of each stream (a
// disassembly can run to megabytes). Closes both read ends. Once the process has exited, whatever
// is left in its process group is killed too (a background child it started with streams of its
// own); a descendant that left the group (setsid, setpgid) is out of reach.
ProcessResult finish_process(const SpawnedProcess& process, double time_limit_seconds = 0.0,
                             std::size_t kept_bytes = capture_limit);

// The monotonic clock in seconds, the clock of started_at and of the time limit.
double monotonic_seconds();
