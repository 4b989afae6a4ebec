// One wait of the tool shown on standard error while it lasts, where that is a terminal: what it
// waits for, how far it is and about how long is left, on one line redrawn in place twice a second
// and cleared when the wait ends. A thread of its own redraws it, so that a wait of no steps (one
// run under perf) counts down too. Every wait of seconds goes through it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "progress_text.h"

class Progress {
public:
    // Shown when `shown`; `steps` of it (0: none to count), `expected_seconds` in all.
    Progress(bool shown, Wait wait, std::size_t steps, double expected_seconds);
    // Clears the line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // `done` steps of it are done; from any thread.
    void advance(std::size_t done);

private:
    void draw();
    void redraw_until_stopped();

    bool shown_;
    Wait wait_;
    std::size_t steps_;
    double expected_;
    double started_;
    std::atomic<std::size_t> done_{0};
    double done_at_ = 0;  // when the last step was done, for the pace of the rest
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread drawer_;
};
