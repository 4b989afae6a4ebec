// measure_cpi around a pi digits kernel of this test's own, which records how it is called.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "heap_log.h"
#include "measurements.h"

namespace {
int calls = 0;
int odd_calls = 0;  // calls with another buffer or count, or with the buffer not yet made
std::size_t events_at_last_call = 0;  // heap events logged when the kernel was last called
}  // namespace

// Takes the place of the library's kernel. Writes what the real one would leave, the last byte
// included, so that a buffer too small shows under the address sanitizer.
bool pi_digits(char* text, std::uint32_t count) {
    ++calls;
    events_at_last_call = heap_log_length();
    if (events_at_last_call != 1 || text != heap_log_event(0).block || count != 256) {
        ++odd_calls;
        return true;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        text[i] = '7';
    }
    text[count] = '\0';
    return true;
}

namespace {

// One block of 257 bytes, allocated before the first sample and handed to all 1000, released
// after the last.
TEST(MeasureCpi, OneBufferOf257BytesForAllThousandSamples) {
    start_heap_log();
    measure_cpi();
    const std::vector<HeapEvent> heap = stop_heap_log();
    const HeapTrace trace = trace_heap(heap);
    EXPECT_EQ(trace.allocation_sizes, std::vector<std::size_t>{257});
    EXPECT_EQ(trace.releases, std::vector<std::size_t>{0});
    EXPECT_EQ(calls, 1000);
    EXPECT_EQ(odd_calls, 0);
    EXPECT_EQ(events_at_last_call, 1u) << "released before the last sample";
}

}  // namespace
