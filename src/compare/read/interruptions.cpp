/*
 * Kills the running process group when SIGINT, SIGTERM or SIGHUP arrives, then lets the signal end
 * this process too. The handler is installed while a ForwardedInterruptions object lives, and
 * set_running_group tells it which group to kill, 0 meaning none.
 */
#include "interruptions.h"

namespace {

constexpr int forwarded[3] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t running_group = 0;

extern "C" void end_run_and_exit(int signal_number) {
    if (running_group > 0) {
        // A negative number addresses the whole group.
        kill(-static_cast<pid_t>(running_group), SIGKILL);
    }
    ::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

ForwardedInterruptions::ForwardedInterruptions() : previous_{} {
    struct sigaction action {};
    action.sa_handler = end_run_and_exit;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
        sigaction(forwarded[i], &action, &previous_[i]);
    }
}

ForwardedInterruptions::~ForwardedInterruptions() {
    for (int i = 0; i < 3; ++i) {
        sigaction(forwarded[i], &previous_[i], nullptr);
    }
}

void set_running_group(pid_t group) { running_group = group; }
