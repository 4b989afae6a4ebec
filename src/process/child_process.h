// Starting a program without a shell, capturing its standard output and error apart, with an
// optional time limit. The one way this project starts programs: ccbench-compare runs the builds
// with it, and the tests run every program they check with it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "file_descriptor.h"
#include "result.h"

struct ProcessResult {
    int exit_status = -1;    // the status passed to exit, or -1 when a signal ended the process
    int signal = 0;          // the signal that ended the process, or 0
    bool timed_out = false;  // the time limit passed and the process group was killed
    // The program exited, but a process it started that left its process group (setsid,
    // setpgid) still held its standard output, or error, open a grace period later: what was read
    // may not be all it meant to write, and that process may still be running.
    bool out_held_open = false;
    bool err_held_open = false;
    std::string out;  // what it wrote to standard output (at most the bytes kept)
    std::string err;  // what it wrote to standard error (at most the bytes kept)
};

// Called with the standard output kept so far each time more of it has arrived, for a reader that
// shows a long run's progress while it runs.
using OutputWatcher = std::function<void(const std::string& out)>;

// Bytes kept of each stream. A report is a few hundred bytes; the rest of a runaway writer's output
// is read and dropped, so it can neither block on a full pipe nor fill memory.
constexpr std::size_t capture_limit = std::size_t{1} << 20;

// A started program, with the read ends of its standard output and error. It has one owner: when
// that owner goes before the program has been waited for (an early return, a failure elsewhere),
// the program's whole process group is killed and the program reaped, so that none is left
// running or as a zombie.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Its process id, also the id of its process group; -1 when there is none.
    pid_t pid() const { return pid_; }

    // Reads both streams to their end and waits for the program. With a time limit (seconds > 0,
    // counted from the start), the whole process group is killed with SIGKILL once the limit has
    // passed and the result is marked timed out. Keeps at most `kept_bytes` of each stream (a
    // disassembly can run to megabytes). Once the program has exited, whatever is left in its
    // process group is killed too (a background child it started with streams of its own); a
    // descendant that left the group (setsid, setpgid) is out of reach: when it still holds a
    // stream open a grace period after the program's exit, the streams are given up and the result
    // says so (out_held_open, err_held_open), whether or not there is a time limit. Fails only when
    // the system cannot wait for it (poll or waitid failing); the program is then killed and reaped
    // all the same. `watch`, when set, sees the standard output as it grows.
    Result<ProcessResult> finish(double time_limit_seconds = 0.0,
                                 std::size_t kept_bytes = capture_limit,
                                 const OutputWatcher& watch = {});

private:
    friend Result<ChildProcess> start_process(const std::vector<std::string>& argv,
                                              const std::vector<std::string>& environment);
    Result<void> read_streams(ProcessResult& result, double time_limit_seconds,
                              std::size_t kept_bytes, const OutputWatcher& watch);
    Result<void> wait_for_exit(ProcessResult& result, double time_limit_seconds);
    bool has_exited() const;
    void reap(ProcessResult& result);
    void end();

    pid_t pid_ = -1;
    FileDescriptor out_;       // read end of the child's standard output
    FileDescriptor err_;       // read end of the child's standard error
    FileDescriptor exit_;      // readable once the program has exited (pidfd_open); may be unset
    double started_at_ = 0.0;  // monotonic clock, seconds
    bool killed_ = false;      // its group has been sent SIGKILL
};

// Starts argv[0] (a path; no search of PATH, no shell) with argv, this process's environment plus
// `environment` ("NAME=value" entries, which replace same-named ones), standard input from
// /dev/null, in a process group of its own so that a time limit ends whatever it started too. The
// group is tracked from the start until the program is reaped, so that a signal that ends this
// process ends it as well (ending_signals.h). Fails with the system's reason (strerror's text:
// "No such file or directory", "Permission denied", ...) when the program cannot be started;
// nothing is left open then.
Result<ChildProcess> start_process(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment);

// The monotonic clock in seconds, the clock of started_at and of the time limit.
double monotonic_seconds();
