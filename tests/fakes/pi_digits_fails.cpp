// A pi digits kernel that reports failure in one chosen call, PI_FAILING_CALL (counting from 1),
// and succeeds in every call before it; linked into the real program in place of the real kernel.
#include "kernels.h"

bool pi_digits(char* text, std::uint32_t /*count*/) {
    static unsigned long calls = 0;
    ++calls;
    if (calls == PI_FAILING_CALL) {
        return false;
    }
    text[0] = '\0';
    return true;
}
