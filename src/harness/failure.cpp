#include "failure.h"

#include <cstdio>
#include <cstdlib>

// Set per build: the only behaviour in which the two builds of one source differ.
#ifndef CCBENCH_FAILURE_STATUS
#error "CCBENCH_FAILURE_STATUS must be set by the build"
#endif

void fail(const char* message) {
    std::fputs(message, stderr);
    std::exit(CCBENCH_FAILURE_STATUS);
}
