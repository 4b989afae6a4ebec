// A pi digits kernel that reports failure in one chosen call, CCBENCH_FAILING_CALL (counted from
// 1), and success in every call before it. Linked ahead of the kernel library, it takes the place
// of the real kernel in a program built from the real harness.
#include "kernels.h"

#ifndef CCBENCH_FAILING_CALL
#error "CCBENCH_FAILING_CALL must name the call that fails"
#endif

namespace {
std::uint32_t calls = 0;
}  // namespace

bool pi_digits(char* text, std::uint32_t) {
    ++calls;
    text[0] = '\0';
    return calls != CCBENCH_FAILING_CALL;
}
