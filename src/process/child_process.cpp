#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "ending_signals.h"

extern char** environ;

namespace {

// After the kill, or after the program's exit, how long the streams may take to reach their end
// before they are given up (a descendant that left the process group could hold them open for
// ever).
constexpr double grace_seconds = 1.0;
// Where the system gives no descriptor of the program's exit, how often the wait for its streams
// looks whether it has exited.
constexpr int exit_check_milliseconds = 100;

Failure system_failure(const char* what) {
    return failure(std::string(what) + ": " + std::strerror(errno));
}

std::vector<std::string> merged_environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& override_entry : overrides) {
            replaced = replaced || override_entry.substr(0, override_entry.find('=')) == name;
        }
        if (!replaced) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), overrides.begin(), overrides.end());
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& text : strings) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Milliseconds for poll until `deadline`, rounded up so that poll does not wake just before it.
int poll_timeout(double deadline) {
    const double left = deadline - monotonic_seconds();
    if (left <= 0) {
        return 0;
    }
    return static_cast<int>(std::ceil(std::fmin(left, 3600.0) * 1000.0));
}

}  // namespace

double monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      out_(std::move(other.out_)),
      err_(std::move(other.err_)),
      exit_(std::move(other.exit_)),
      started_at_(other.started_at_),
      killed_(other.killed_) {
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        end();
        pid_ = other.pid_;
        out_ = std::move(other.out_);
        err_ = std::move(other.err_);
        exit_ = std::move(other.exit_);
        started_at_ = other.started_at_;
        killed_ = other.killed_;
        other.pid_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() { end(); }

void ChildProcess::end() {
    out_.reset();
    err_.reset();
    exit_.reset();
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        forget_group(pid_);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

Result<ChildProcess> start_process(const std::vector<std::string>& argv,
                                   const std::vector<std::string>& environment) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        return failure(std::strerror(errno));
    }
    FileDescriptor out_read(out_pipe[0]);
    FileDescriptor out_write(out_pipe[1]);
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        return failure(std::strerror(errno));
    }
    FileDescriptor err_read(err_pipe[0]);
    FileDescriptor err_write(err_pipe[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
    // Held until the new process group is tracked, so that no signal can end this process in
    // between and leave the program running; the program itself starts with the mask from before.
    const EndingSignalsHeld held;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &held.previous_mask());

    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = merged_environment(environment);
    std::vector<char*> argument_pointers = pointers(arguments);
    std::vector<char*> variable_pointers = pointers(variables);

    pid_t pid = -1;
    int status = posix_spawn(&pid, argv.at(0).c_str(), &actions, &attributes,
                             argument_pointers.data(), variable_pointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Every slot taken: more programs at once than this project ever runs.
    if (status == 0 && !track_group(pid)) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        status = EAGAIN;
    }
    if (status != 0) {
        return failure(std::strerror(status));
    }
    ChildProcess process;
    process.pid_ = pid;
    process.out_ = std::move(out_read);
    process.err_ = std::move(err_read);
    // The program is this process's unreaped child: its id cannot pass to another meanwhile.
    // (The system call itself: glibc 2.36's <sys/pidfd.h> declares its wrapper without C linkage.)
    process.exit_ = FileDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    process.started_at_ = monotonic_seconds();
    return process;
}

Result<void> ChildProcess::read_streams(ProcessResult& result, double time_limit_seconds,
                                        std::size_t kept_bytes, const OutputWatcher& watch) {
    FileDescriptor* owners[2] = {&out_, &err_};
    // The streams, and the program's exit: a stream can stay open long after the program exited.
    pollfd polled[3] = {{out_.get(), POLLIN, 0}, {err_.get(), POLLIN, 0}, {exit_.get(), POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open_streams = 2;
    bool exited = false;
    bool limited = time_limit_seconds > 0;
    double deadline = started_at_ + time_limit_seconds;
    while (open_streams > 0) {
        int timeout = limited ? poll_timeout(deadline) : -1;
        if (!exited && !exit_.valid()) {
            timeout =
                timeout < 0 ? exit_check_milliseconds : std::min(timeout, exit_check_milliseconds);
        }
        const int ready = poll(polled, 3, timeout);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return system_failure("poll");
        }
        if (!exited && (polled[2].revents != 0 || (!exit_.valid() && has_exited()))) {
            exited = true;
            polled[2].fd = -1;
            if (!killed_) {
                // Whatever is left in its group ends with it, as after every run; then only a
                // process outside the group can keep a stream from its end.
                kill(-pid_, SIGKILL);
                limited = true;
                deadline = monotonic_seconds() + grace_seconds;
            }
        }
        if (limited && monotonic_seconds() >= deadline) {
            if (exited && !killed_) {
                result.out_held_open = out_.valid();
                result.err_held_open = err_.valid();
                break;
            }
            if (killed_) {
                break;  // the grace has passed too: stop waiting for the streams' end
            }
            kill(-pid_, SIGKILL);
            killed_ = true;
            result.timed_out = true;
            deadline = monotonic_seconds() + grace_seconds;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t count = read(polled[i].fd, chunk, sizeof chunk);
            if (count > 0) {
                const std::size_t room = kept_bytes - std::min(kept_bytes, texts[i]->size());
                texts[i]->append(chunk, std::min(room, static_cast<std::size_t>(count)));
                if (i == 0 && room > 0 && watch) {
                    watch(result.out);
                }
            } else if (count == 0 || errno != EINTR) {
                owners[i]->reset();
                polled[i].fd = -1;
                --open_streams;
            }
        }
    }
    out_.reset();
    err_.reset();
    exit_.reset();
    return {};
}

bool ChildProcess::has_exited() const {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
}

// Waits until the program has exited, without reaping it: its process group lives on as long as
// the unreaped program does, so the group's id cannot have passed to another. The streams can end
// before the program does (it may close them and go on): the time limit still holds, so a limited
// wait polls until the program ends or the limit passes.
Result<void> ChildProcess::wait_for_exit(ProcessResult& result, double time_limit_seconds) {
    const bool limited = time_limit_seconds > 0;
    for (;;) {
        siginfo_t info{};
        const int flags = WEXITED | WNOWAIT | (limited && !killed_ ? WNOHANG : 0);
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, flags) != 0) {
            if (errno == EINTR) {
                continue;
            }
            return system_failure("waitid");
        }
        if (info.si_pid == pid_ || !limited) {
            return {};
        }
        if (monotonic_seconds() >= started_at_ + time_limit_seconds) {
            kill(-pid_, SIGKILL);
            killed_ = true;
            result.timed_out = true;
        } else {
            const timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
}

// Whatever the program left running in its group ends with it; then the program is reaped.
void ChildProcess::reap(ProcessResult& result) {
    kill(-pid_, SIGKILL);
    forget_group(pid_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

Result<ProcessResult> ChildProcess::finish(double time_limit_seconds, std::size_t kept_bytes,
                                           const OutputWatcher& watch) {
    ProcessResult result;
    Result<void> done = read_streams(result, time_limit_seconds, kept_bytes, watch);
    if (done) {
        done = wait_for_exit(result, time_limit_seconds);
    }
    if (!done) {
        end();
        return failure(done.error());
    }
    reap(result);
    return result;
}
