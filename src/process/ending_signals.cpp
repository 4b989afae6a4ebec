#include "ending_signals.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// Slots the handler reads: at most a few programs run at a time (one run, or one objdump), and at
// most one temporary file exists at a time. A slot is written whole before it is marked in use.
constexpr int group_slots = 8;
constexpr int file_slots = 4;

volatile sig_atomic_t tracked_groups[group_slots] = {};
char tracked_files[file_slots][PATH_MAX] = {};
volatile sig_atomic_t file_in_use[file_slots] = {};

void end_everything(int signal_number) {
    for (const volatile sig_atomic_t& group : tracked_groups) {
        if (group > 0) {
            kill(-static_cast<pid_t>(group), SIGKILL);
        }
    }
    for (int slot = 0; slot < file_slots; ++slot) {
        if (file_in_use[slot] != 0) {
            unlink(tracked_files[slot]);
        }
    }
    // Blocked while the handler runs: delivered with the default action as soon as it returns.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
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
}

StartedProgramsEndOnSignals::~StartedProgramsEndOnSignals() {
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

EndingSignalsHeld::~EndingSignalsHeld() {
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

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

RemovedOnSignal::RemovedOnSignal(const std::string& path) : slot_(-1) {
    if (path.size() >= PATH_MAX) {
        return;
    }
    for (int slot = 0; slot < file_slots; ++slot) {
        if (file_in_use[slot] == 0) {
            std::memcpy(tracked_files[slot], path.c_str(), path.size() + 1);
            // The path is complete before the handler may read it.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            file_in_use[slot] = 1;
            slot_ = slot;
            return;
        }
    }
}

RemovedOnSignal::~RemovedOnSignal() {
    if (slot_ >= 0) {
        file_in_use[slot_] = 0;
    }
}
