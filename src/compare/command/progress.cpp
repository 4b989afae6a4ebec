#include "progress.h"

#include <chrono>
#include <cstdio>

#include "child_process.h"

namespace {

constexpr auto redraw_every = std::chrono::milliseconds(500);

}  // namespace

Progress::Progress(bool shown, Wait wait, std::size_t steps, double expected_seconds)
    : shown_(shown),
      wait_(wait),
      steps_(steps),
      expected_(expected_seconds),
      started_(monotonic_seconds()) {
    if (shown_) {
        drawer_ = std::thread([this] { redraw_until_stopped(); });
    }
}

Progress::~Progress() {
    if (!shown_) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    drawer_.join();
    std::fputs("\r\033[K", stderr);
}

void Progress::advance(std::size_t done) {
    const std::lock_guard<std::mutex> lock(mutex_);
    done_ = done;
    done_at_ = monotonic_seconds();
}

void Progress::draw() {
    const double now = monotonic_seconds();
    const std::size_t done = done_;
    double left = expected_ - (now - started_);
    // Once steps are done, the rest at their pace.
    if (steps_ > 0 && done > 0 && done < steps_) {
        const double pace = (done_at_ - started_) / static_cast<double>(done);
        left = pace * static_cast<double>(steps_ - done) - (now - done_at_);
    }
    std::fprintf(stderr, "\r%s\033[K", progress_line(wait_, done, steps_, left).c_str());
    std::fflush(stderr);
}

void Progress::redraw_until_stopped() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        draw();
        stop_.wait_for(lock, redraw_every, [this] { return stopping_; });
    }
}
