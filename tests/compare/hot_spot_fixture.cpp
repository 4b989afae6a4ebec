// A stand-in for ccbench whose hot spots are known: "cmin" spends nearly all its time in one loop
// of find_min, the only loop with a multiplication; "inc" spends it in the function call_direct
// calls, increment. It prints the eleven report lines, FAKE_SCALE times a base value, so that two
// builds of it compare with a clear verdict in every row.
#include <cstdint>
#include <cstdio>

#include "report_labels.h"

#ifndef FAKE_SCALE
#error "FAKE_SCALE must be set by the build"
#endif

// Out of line and not folded into each other: the time must stay where the test expects it.
#define KERNEL __attribute__((noinline, noclone))

KERNEL std::uint64_t find_min(const std::uint64_t* seed, unsigned count);
KERNEL std::uint64_t increment(std::uint64_t value);
KERNEL std::uint64_t call_direct(std::uint64_t value, unsigned calls);
KERNEL std::uint64_t measure_cmin(std::uint64_t seed);
KERNEL std::uint64_t measure_inc(std::uint64_t seed);

// The hot loop multiplies (an imul chain); the loop before it, short, only shifts and adds.
std::uint64_t find_min(const std::uint64_t* seed, unsigned count) {
    std::uint64_t mixed = *seed;
    for (unsigned i = 0; i < 64; ++i) {
        mixed += (mixed >> 7) ^ (mixed << 3);
    }
    for (unsigned i = 0; i < count; ++i) {
        mixed = mixed * 6364136223846793005u + 1442695040888963407u;
    }
    return mixed;
}

std::uint64_t increment(std::uint64_t value) {
    for (unsigned i = 0; i < 2000; ++i) {
        value = value * 2862933555777941757u + 3037000493u;
    }
    return value;
}

// Calls, nothing else: its own code takes a sliver of the time.
std::uint64_t call_direct(std::uint64_t value, unsigned calls) {
    for (unsigned i = 0; i < calls; ++i) {
        value = increment(value) ^ i;
    }
    return value;
}

std::uint64_t measure_cmin(std::uint64_t seed) { return find_min(&seed, 40000000); }

std::uint64_t measure_inc(std::uint64_t seed) { return call_direct(seed, 20000); }

int main(int argc, char**) {
    // The arguments keep the compiler from computing the kernels at build time.
    const std::uint64_t seed = static_cast<std::uint64_t>(argc);
    const std::uint64_t checks = measure_cmin(seed) ^ measure_inc(seed);
    unsigned base = 100000 + static_cast<unsigned>(checks % 7);
    for (const char* label : eleven_labels) {
        std::printf("%s\t= %u\n", label, FAKE_SCALE * base);
        base += 10000;
    }
    return 0;
}
