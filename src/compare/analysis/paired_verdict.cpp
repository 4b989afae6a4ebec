#include "paired_verdict.h"

#include <cmath>

#include "stopping_rule.h"

std::vector<double> round_log_ratios(const Program& baseline, const Program& candidate,
                                     std::size_t label) {
    std::vector<double> values;
    const std::size_t rounds = std::min(baseline.runs.size(), candidate.runs.size());
    for (std::size_t round = 0; round < rounds; ++round) {
        const double base = baseline.runs[round][label];
        const double other = candidate.runs[round][label];
        if (!(base > 0) || !(other > 0)) {
            return {};
        }
        values.push_back(std::log(other / base));
    }
    return values;
}

double paired_confidence(unsigned looks) {
    return 1 - look_level(looks) / static_cast<double>(label_count);
}

Estimate paired_ratio_estimate(const std::vector<double>& log_ratios, double confidence) {
    const ShiftEstimate shift = hodges_lehmann(log_ratios, confidence);
    return {std::exp(shift.value), std::exp(shift.low), std::exp(shift.high), shift.confidence};
}

bool beyond_floor(double ratio, double floor) {
    return ratio > 1 + floor || ratio < 1 / (1 + floor);
}

Verdict floored_verdict(double adjusted_p_value, double ratio, double floor) {
    if (!(adjusted_p_value < family_error) || !beyond_floor(ratio, floor)) {
        return Verdict::no_clear_difference;
    }
    return ratio < 1 ? Verdict::faster : Verdict::slower;
}
