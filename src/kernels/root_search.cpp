#include <limits>

#include "kernels.h"

double quartic(double t) {
    const double s = t * t;
    return ((155.5 * s + 44.4 * t + 33.3) * s + 22.2 * t) - 111.1;
}

double quartic_sum(double x) {
    return quartic(0.567 * x + 0.234) + quartic(0.456 * x + 0.345) + quartic(0.345 * x + 0.456) +
           quartic(0.234 * x + 0.567) + quartic(0.123 * x + 0.678) + quartic(x);
}

// The start interval does not bracket a sign change (the sum is positive at both ends); the
// first midpoint, 0, lies below the root and the search closes in on it from there. After 74
// steps the ends are adjacent doubles and later steps change nothing, yet every step is still
// evaluated: that is the measured work.
double root_search(std::uint32_t steps) {
    double upper = 1000000.0;
    double lower = -1000000.0;
    double value = std::numeric_limits<double>::quiet_NaN();
    for (std::uint32_t step = 0; step < steps; ++step) {
        const double middle = (upper + lower) / 2;
        value = quartic_sum(middle);
        if (value > 0) {
            upper = middle;
        } else {
            lower = middle;
        }
    }
    return value;
}
