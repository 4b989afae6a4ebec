// A stand-in for ccbench that prints the eleven report lines at once: figures of FAKE_SCALE times
// a base value, with a little noise from the counter so that runs differ as real ones do.
#include <cstdio>

#include "cycle_counter.h"

#ifndef FAKE_SCALE
#error "FAKE_SCALE must be set by the build"
#endif

int main() {
    const char* const labels[] = {"inc",    "vinc",  "copy",   "cmin(0)", "cmin(R)", "cisort",
                                  "cqsort", "qsort", "ctsort", "cpi",     "flops"};
    unsigned base = 100000;
    for (const char* label : labels) {
        const auto noise = static_cast<unsigned>(read_cycles() % 1000);
        std::printf("%s\t= %u\n", label, FAKE_SCALE * base + noise);
        base += 10000;
    }
    return 0;
}
