// A stand-in for ccbench that prints the eleven report lines at once: figures of FAKE_SCALE times
// a base value, with a little noise from the counter so that runs differ as real ones do. With
// FAKE_SCALE 0 the scale comes from the path it was started by instead: 2 when it holds "slower",
// else 1, so that a byte-for-byte copy of it, the same code, prints other figures. With
// FAKE_CCBENCH_LOG set, it also appends a line to that file saying where it ran: the processor,
// how many processors it was allowed, and the size of its environment in bytes.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cycle_counter.h"
#include "report_labels.h"

#ifndef FAKE_SCALE
#error "FAKE_SCALE must be set by the build"
#endif

extern char** environ;

namespace {

unsigned scale(const char* name) {
    if (FAKE_SCALE != 0) {
        return FAKE_SCALE;
    }
    return std::strstr(name, "slower") != nullptr ? 2 : 1;
}

void log_where_it_ran(const char* path) {
    std::size_t bytes = 0;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bytes += std::strlen(*entry) + 1;
    }
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int count =
        sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : -1;
    std::FILE* log = std::fopen(path, "a");
    if (log != nullptr) {
        std::fprintf(log, "%d %d %zu\n", sched_getcpu(), count, bytes);
        std::fclose(log);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* log = std::getenv("FAKE_CCBENCH_LOG")) {
        log_where_it_ran(log);
    }
    const unsigned factor = scale(argc > 0 ? argv[0] : "");
    unsigned base = 100000;
    for (const char* label : eleven_labels) {
        const auto noise = static_cast<unsigned>(read_cycles() % 1000);
        std::printf("%s\t= %u\n", label, factor * base + noise);
        base += 10000;
    }
    return 0;
}
