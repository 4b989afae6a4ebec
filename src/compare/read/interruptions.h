// Ending this tool ends the run in progress too. A run is in a process group of its own (so that
// a time limit ends all of it), out of reach of the terminal's interrupt; while a
// ForwardedInterruptions exists, SIGINT, SIGTERM and SIGHUP kill that group before they end the
// tool as they would have.
#pragma once

#include <signal.h>
#include <sys/types.h>

class ForwardedInterruptions {
public:
    // Installs the handlers; the previous ones come back when it goes.
    ForwardedInterruptions();
    ~ForwardedInterruptions();
    ForwardedInterruptions(const ForwardedInterruptions&) = delete;
    ForwardedInterruptions& operator=(const ForwardedInterruptions&) = delete;

private:
    struct sigaction previous_[3];
};

// The process group an interruption ends: the run in progress, or 0 between runs.
void set_running_group(pid_t group);
