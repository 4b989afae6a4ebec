/*
 * Times empty samples through the harness's sampling loop, first to warm the processor up, then in
 * batches until two neighbours agree.
 */
#include "reading_cost.h"

#include <cmath>

#include "child_process.h"
#include "sampling.h"

double measure_reading_batch(std::uint32_t pairs) {
    const std::uint64_t sum = sum_cycles(pairs, [] {});
    return static_cast<double>(sum) / static_cast<double>(pairs);
}

double measure_settled_batch(std::uint32_t pairs) {
    const double warm_until = monotonic_seconds() + reading_warm_up_seconds;
    while (monotonic_seconds() < warm_until) {
        measure_reading_batch(100);
    }
    double last = measure_reading_batch(pairs);
    for (unsigned batch = 1; batch < most_settling_batches; ++batch) {
        const double next = measure_reading_batch(pairs);
        // The allowance is relative to the earlier batch: after 2,000 ticks, 2,050 settles it and
        // 2,070 does not.
        const bool settled = std::fabs(next - last) <= settled_difference * last;
        last = next;
        if (settled) {
            break;
        }
    }
    return last;
}
