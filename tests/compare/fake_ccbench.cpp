// A stand-in for ccbench that prints the eleven report lines at once: figures of FAKE_SCALE times
// a base value, with a little noise from the counter so that runs differ as real ones do. With
// FAKE_SCALE 0 the scale comes from the path it was started by instead: 2 when it holds "slower",
// else 1, so that a byte-for-byte copy of it, the same code, prints other figures.
#include <cstdio>
#include <cstring>

#include "cycle_counter.h"

#ifndef FAKE_SCALE
#error "FAKE_SCALE must be set by the build"
#endif

namespace {

unsigned scale(const char* name) {
    if (FAKE_SCALE != 0) {
        return FAKE_SCALE;
    }
    return std::strstr(name, "slower") != nullptr ? 2 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned factor = scale(argc > 0 ? argv[0] : "");
    const char* const labels[] = {"inc",    "vinc",  "copy",   "cmin(0)", "cmin(R)", "cisort",
                                  "cqsort", "qsort", "ctsort", "cpi",     "flops"};
    unsigned base = 100000;
    for (const char* label : labels) {
        const auto noise = static_cast<unsigned>(read_cycles() % 1000);
        std::printf("%s\t= %u\n", label, factor * base + noise);
        base += 10000;
    }
    return 0;
}
