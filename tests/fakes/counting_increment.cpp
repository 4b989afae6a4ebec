/*
 * Adds one and counts the call in a global tests reset.
 */
#include "counting_increment.h"

#include "kernels.h"

long increment_calls = 0;

std::int32_t increment(std::int32_t value) {
    ++increment_calls;
    return value + 1;
}
