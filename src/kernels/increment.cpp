#include "kernels.h"

// Alone in its file, so that no kernel's translation unit holds its body to inline.
std::int32_t increment(std::int32_t value) { return value + 1; }
