#include "kernels.h"

void Counter::step_virtual() { value = increment(value); }

void DerivedCounter::step_virtual() { derived_value = increment(derived_value); }

inline void Counter::step() { value = increment(value); }

// The check keeps n = 0 from wrapping around to 2^32 steps; the loop itself tests its count only
// after a step.
void call_direct(Counter* counter, std::uint32_t n) {
    if (n == 0) {
        return;
    }
    do {
        counter->step();
    } while (--n != 0);
}

// The measurements live in other files and pass the counter by address, so nothing here knows the
// object's dynamic type: the table is read and the call made indirect at every step.
void call_virtual(Counter* counter, std::uint32_t n) {
    if (n == 0) {
        return;
    }
    do {
        counter->step_virtual();
    } while (--n != 0);
}
