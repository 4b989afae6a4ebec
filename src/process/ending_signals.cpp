#include "ending_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace {

// Slots the handler reads: at most a few programs run at a time (one run, or one objdump, or the
// counting runs), and at most one temporary output file, a folder for each counting run and one
// for perf's data exist at a time. A slot is written whole before it is marked in use.
constexpr int group_slots = 8;
constexpr int path_slots = 12;

volatile sig_atomic_t tracked_groups[group_slots] = {};
char tracked_paths[path_slots][PATH_MAX] = {};
// 0: free; else what the slot's path is.
constexpr sig_atomic_t slot_file = 1;
constexpr sig_atomic_t slot_folder = 2;
volatile sig_atomic_t path_in_use[path_slots] = {};

std::terminate_handler previous_terminate = nullptr;

// Only calls a signal handler may make: the entries are read with the system call itself, as
// opendir and readdir may allocate. Files only: the folders tracked hold no folder.
void remove_folder(const char* path) {
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        alignas(dirent64) char entries[4096];
        long size = 0;
        while ((size = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
            for (long at = 0; at < size;) {
                const dirent64* entry = reinterpret_cast<const dirent64*>(entries + at);
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                    unlinkat(folder, name, 0);
                }
                at += entry->d_reclen;
            }
        }
        close(folder);
    }
    rmdir(path);
}

// What ends with this process, whatever ends it: the tracked groups, then the tracked paths.
void end_started() {
    for (const volatile sig_atomic_t& group : tracked_groups) {
        if (group > 0) {
            kill(-static_cast<pid_t>(group), SIGKILL);
        }
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    for (int slot = 0; slot < path_slots; ++slot) {
        if (path_in_use[slot] == slot_file) {
            unlink(tracked_paths[slot]);
        } else if (path_in_use[slot] == slot_folder) {
            remove_folder(tracked_paths[slot]);
        }
    }
}

void end_everything(int signal_number) {
    end_started();
    // Blocked while the handler runs: delivered with the default action as soon as it returns.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// An exception no one catches, in any thread, ends the process by abort, which no handler of the
// ending signals sees: without this, a counting run in another thread would outlive the tool.
void end_on_terminate() {
    end_started();
    if (previous_terminate != nullptr) {
        previous_terminate();
    }
    std::abort();
}

}  // namespace

sigset_t ending_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                                    SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF}) {
        sigaddset(&set, signal_number);
    }
    return set;
}

StartedProgramsEndOnSignals::StartedProgramsEndOnSignals() : previous_{}, installed_{} {
    const sigset_t set = ending_signals();
    struct sigaction action {};
    action.sa_handler = end_everything;
    // One ending at a time: a second signal waits until the first has done its work.
    action.sa_mask = set;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction& current = previous_[signal_number];
        if (sigismember(&set, signal_number) != 1 ||
            sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            continue;
        }
        installed_[signal_number] = sigaction(signal_number, &action, nullptr) == 0;
    }
    previous_terminate = std::set_terminate(end_on_terminate);
}

StartedProgramsEndOnSignals::~StartedProgramsEndOnSignals() {
    std::set_terminate(previous_terminate);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (installed_[signal_number]) {
            sigaction(signal_number, &previous_[signal_number], nullptr);
        }
    }
}

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t set = ending_signals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
}

EndingSignalsHeld::~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool track_group(pid_t group) {
    for (volatile sig_atomic_t& slot : tracked_groups) {
        if (slot == 0) {
            slot = group;
            return true;
        }
    }
    return false;
}

void forget_group(pid_t group) {
    for (volatile sig_atomic_t& slot : tracked_groups) {
        if (slot == group) {
            slot = 0;
        }
    }
}

RemovedOnSignal::RemovedOnSignal(const std::string& path, Removal what) : slot_(-1) {
    if (path.size() >= PATH_MAX) {
        return;
    }
    // Slots are taken and given back by several threads (the counting runs'); the handler only
    // reads them.
    static std::mutex taking;
    const std::lock_guard<std::mutex> lock(taking);
    for (int slot = 0; slot < path_slots; ++slot) {
        if (path_in_use[slot] == 0) {
            std::memcpy(tracked_paths[slot], path.c_str(), path.size() + 1);
            // The path is complete before the handler, in any thread, may read it.
            std::atomic_thread_fence(std::memory_order_seq_cst);
            path_in_use[slot] = what == Removal::folder ? slot_folder : slot_file;
            slot_ = slot;
            return;
        }
    }
}

RemovedOnSignal::~RemovedOnSignal() {
    if (slot_ >= 0) {
        path_in_use[slot_] = 0;
    }
}
