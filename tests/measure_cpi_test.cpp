// measure_cpi around a pi digits kernel of this test's own, which records how it is called.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "measurements.h"

namespace {

struct Trace {
    bool recording = false;
    int allocations = 0;
    std::size_t bytes = 0;       // size of the last request
    void* block = nullptr;       // the last block handed out
    int releases = 0;
    bool released_block = false;  // the last release was of that block
    int calls_at_release = -1;    // kernel calls made when the block was released
    int calls = 0;
    int odd_calls = 0;  // calls with another buffer or count, or with the buffer not yet made
};
Trace trace;

void* allocate(std::size_t size) {
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    if (trace.recording) {
        ++trace.allocations;
        trace.bytes = size;
        trace.block = block;
    }
    return block;
}

void release(void* block) noexcept {
    if (trace.recording && block != nullptr) {
        ++trace.releases;
        trace.released_block = block == trace.block;
        trace.calls_at_release = trace.calls;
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

// Takes the place of the library's kernel. Writes what the real one would leave, the last byte
// included, so that a buffer too small shows under the address sanitizer.
bool pi_digits(char* text, std::uint32_t count) {
    ++trace.calls;
    if (text != trace.block || count != 256 || trace.allocations != 1 || trace.releases != 0) {
        ++trace.odd_calls;
        return true;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        text[i] = '7';
    }
    text[count] = '\0';
    return true;
}

namespace {

TEST(MeasureCpi, OneBufferOf257BytesForAllThousandSamples) {
    trace = Trace{};
    trace.recording = true;
    measure_cpi();
    trace.recording = false;
    EXPECT_EQ(trace.allocations, 1);
    EXPECT_EQ(trace.bytes, 257u);
    EXPECT_EQ(trace.calls, 1000);
    EXPECT_EQ(trace.odd_calls, 0);
    EXPECT_EQ(trace.releases, 1);
    EXPECT_TRUE(trace.released_block);
    EXPECT_EQ(trace.calls_at_release, 1000);
}

}  // namespace
