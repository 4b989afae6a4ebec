// The heap as a test sees it. A test program linked with this library has the global allocation
// and release operators replaced by ones that record, while the log runs, every request and every
// release in order. The log lives in fixed storage: recording never allocates.
#pragma once

#include <cstddef>
#include <vector>

struct HeapEvent {
    bool allocation;    // a request, or else a release
    std::size_t size;   // bytes requested; 0 for a release
    const void* block;  // the block handed out or returned
};

// Clears the log and starts recording.
void start_heap_log();

// Stops recording and returns the events since the start; a test fails if they did not fit.
std::vector<HeapEvent> stop_heap_log();

// While the log runs: how many events it holds, and one of them.
std::size_t heap_log_length();
HeapEvent heap_log_event(std::size_t index);

// The events read as allocations and the releases matched to them.
struct HeapTrace {
    std::vector<std::size_t> allocation_sizes;  // in request order
    // Each release as the index of the allocation whose block it returns, or `unmatched` for an
    // address that no unreleased allocation returned.
    std::vector<std::size_t> releases;
};
constexpr std::size_t unmatched = static_cast<std::size_t>(-1);

HeapTrace trace_heap(const std::vector<HeapEvent>& events);
