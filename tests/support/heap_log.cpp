/*
 * The replaced operators funnel into allocate and release, which call malloc and free and append
 * to one fixed array while recording is on. A caller brackets the code under study with
 * start_heap_log and stop_heap_log. The returned events then go to trace_heap, which pairs
 * releases with earlier allocations.
 */
#include "heap_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>

namespace {

// Enough for the largest traced call: 1024 tree nodes allocated and released.
constexpr std::size_t event_capacity = 4096;
std::array<HeapEvent, event_capacity> events;
std::size_t event_count = 0;
bool recording = false;
bool overflowed = false;

void record(const HeapEvent& event) {
    if (!recording) {
        return;
    }
    if (event_count == event_capacity) {
        overflowed = true;
        return;
    }
    events[event_count++] = event;
}

void* allocate(std::size_t size) {
    // malloc(0) may return null, which would pass for exhaustion below, so an empty request takes
    // one byte; the log still shows size 0.
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    record({true, size, block});
    return block;
}

void release(void* block) noexcept {
    if (block != nullptr) {
        record({false, 0, block});
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

void start_heap_log() {
    event_count = 0;
    overflowed = false;
    recording = true;
}

std::vector<HeapEvent> stop_heap_log() {
    // Must come first: the expectation and the returned vector may allocate, and those requests
    // would otherwise join the log.
    recording = false;
    EXPECT_FALSE(overflowed) << "more heap events than the log holds (" << event_capacity << ")";
    return {events.begin(), events.begin() + static_cast<std::ptrdiff_t>(event_count)};
}

std::size_t heap_log_length() { return event_count; }

HeapEvent heap_log_event(std::size_t index) { return events.at(index); }

HeapTrace trace_heap(const std::vector<HeapEvent>& log) {
    HeapTrace trace;
    std::vector<const void*> live;  // by allocation index; null once released
    for (const HeapEvent& event : log) {
        if (event.allocation) {
            trace.allocation_sizes.push_back(event.size);
            live.push_back(event.block);
            continue;
        }
        std::size_t index = unmatched;
        for (std::size_t j = 0; j < live.size(); ++j) {
            if (live[j] == event.block) {
                index = j;
                // malloc may hand out the same address again. If a block is allocated, released,
                // allocated and released at one address, clearing the slot gives releases 0 and 1;
                // a further release of it is unmatched.
                live[j] = nullptr;
                break;
            }
        }
        trace.releases.push_back(index);
    }
    return trace;
}
