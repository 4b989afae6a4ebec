// When this process is ended by a signal, what it started ends with it, and no file it was
// writing is left half-written. Each program it starts runs in a process group of its own (out of
// reach of the terminal's keys), so without this a Ctrl-C would end the tool and leave the run
// going.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

// The signals that end a process unless it catches them, and that it can catch: the hang-up, the
// terminal's keys (Ctrl-C, Ctrl-\), termination, a closed pipe, the timers, the user signals and
// the resource limits. The faults (SIGSEGV, ...) stay with the default action and the sanitizers.
sigset_t ending_signals();

// While one exists, the handler is installed for every ending signal that is not ignored (a
// signal ignored when the process started, as nohup and a background job arrange, stays ignored);
// the handlers from before come back when it goes. The handler kills every tracked process group
// with SIGKILL, removes every tracked file and folder, and ends this process with the same signal,
// so that its caller sees the usual status (128 + the signal in a shell). An exception no one
// catches does the same before the usual std::terminate. The command makes one at the start of
// main, before anything is started.
class StartedProgramsEndOnSignals {
public:
    StartedProgramsEndOnSignals();
    ~StartedProgramsEndOnSignals();
    StartedProgramsEndOnSignals(const StartedProgramsEndOnSignals&) = delete;
    StartedProgramsEndOnSignals& operator=(const StartedProgramsEndOnSignals&) = delete;

private:
    struct sigaction previous_[NSIG];
    bool installed_[NSIG];
};

// Holds the ending signals back for its lifetime (a signal that arrives meanwhile is handled when
// it ends): a program being started is tracked before anything can end this process.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
    // The mask from before, which a started program should get.
    const sigset_t& previous_mask() const { return previous_; }

private:
    sigset_t previous_;
};

// The process groups a signal must end. Returns false when every slot is taken.
bool track_group(pid_t group);
void forget_group(pid_t group);

// What RemovedOnSignal removes.
enum class Removal {
    file,
    folder,  // with the files in it; a folder in it stays (the tool's temporary folders hold none)
};

// A file or folder removed if a signal ends this process while it exists: a temporary file not
// yet in place, a folder of files on their way. The path is copied; one longer than PATH_MAX is
// not tracked. Threads may make and drop them at once.
class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::string& path, Removal what = Removal::file);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    int slot_;
};
