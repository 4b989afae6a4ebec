#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ending_signals.h"

extern char** environ;

namespace {

// After the kill, how long the streams may take to reach their end before they are closed
// regardless (a descendant that left the process group could hold them open for ever).
constexpr double grace_seconds = 1.0;

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "process: %s: %s\n", what, std::strerror(errno));
    std::abort();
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

int start_process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  SpawnedProcess& process) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        return errno;
    }
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        const int error = errno;
        close(out_pipe[0]);
        close(out_pipe[1]);
        return error;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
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
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (status == 0 && !track_group(pid)) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        status = EAGAIN;
    }
    if (status != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return status;
    }
    process.pid = pid;
    process.out_fd = out_pipe[0];
    process.err_fd = err_pipe[0];
    process.started_at = monotonic_seconds();
    return 0;
}

namespace {

// Reads both streams to their end, or until the time limit (and the grace after the kill) has
// passed; sets `killed` once the group has been killed for the limit. Closes both read ends.
void read_streams(const SpawnedProcess& process, double time_limit_seconds, std::size_t kept_bytes,
                  ProcessResult& result, bool& killed) {
    pollfd streams[2] = {{process.out_fd, POLLIN, 0}, {process.err_fd, POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open_streams = 2;
    const bool limited = time_limit_seconds > 0;
    double deadline = process.started_at + time_limit_seconds;
    while (open_streams > 0) {
        const int ready = poll(streams, 2, limited ? poll_timeout(deadline) : -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            die("poll");
        }
        if (ready == 0 && limited && monotonic_seconds() >= deadline) {
            if (killed) {
                break;  // the grace has passed too: stop waiting for the streams' end
            }
            kill(-process.pid, SIGKILL);
            killed = true;
            result.timed_out = true;
            deadline = monotonic_seconds() + grace_seconds;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || streams[i].revents == 0) {
                continue;
            }
            char chunk[4096];
            const ssize_t count = read(streams[i].fd, chunk, sizeof chunk);
            if (count > 0) {
                const std::size_t room = kept_bytes - std::min(kept_bytes, texts[i]->size());
                texts[i]->append(chunk, std::min(room, static_cast<std::size_t>(count)));
            } else if (count == 0 || errno != EINTR) {
                close(streams[i].fd);
                streams[i].fd = -1;
                --open_streams;
            }
        }
    }
    for (const pollfd& stream : streams) {
        if (stream.fd >= 0) {
            close(stream.fd);
        }
    }
}

// Waits until the process has exited, without reaping it: its process group lives on as long as
// the unreaped process does, so the group's id cannot have passed to another.
void wait_for_exit(const SpawnedProcess& process, double time_limit_seconds, ProcessResult& result,
                   bool& killed) {
    const bool limited = time_limit_seconds > 0;
    for (;;) {
        siginfo_t info{};
        const int flags = WEXITED | WNOWAIT | (limited && !killed ? WNOHANG : 0);
        if (waitid(P_PID, static_cast<id_t>(process.pid), &info, flags) != 0) {
            if (errno == EINTR) {
                continue;
            }
            die("waitid");
        }
        if (info.si_pid == process.pid || !limited) {
            return;
        }
        if (monotonic_seconds() >= process.started_at + time_limit_seconds) {
            kill(-process.pid, SIGKILL);
            killed = true;
            result.timed_out = true;
        } else {
            const timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
}

}  // namespace

ProcessResult finish_process(const SpawnedProcess& process, double time_limit_seconds,
                             std::size_t kept_bytes) {
    ProcessResult result;
    bool killed = false;
    read_streams(process, time_limit_seconds, kept_bytes, result, killed);
    // The streams can end before the process does (it may close them and go on): the time limit
    // still holds, so a limited wait polls the status until the process ends or the limit passes.
    wait_for_exit(process, time_limit_seconds, result, killed);
    // Whatever the program left running in its group (a background child with streams of its
    // own) ends with it. A descendant that made a session or group of its own is out of reach.
    kill(-process.pid, SIGKILL);
    forget_group(process.pid);
    int status = 0;
    while (waitpid(process.pid, &status, 0) < 0) {
        if (errno != EINTR) {
            die("waitpid");
        }
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}
