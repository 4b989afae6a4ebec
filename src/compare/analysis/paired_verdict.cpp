#include "paired_verdict.h"

#include <cmath>

#include "stopping_rule.h"

RoundLogs round_logs(const Program& baseline, const Program& candidate, std::size_t label) {
    RoundLogs logs;
    const std::size_t rounds = std::min(baseline.runs.size(), candidate.runs.size());
    for (std::size_t round = 0; round < rounds; ++round) {
        const double base = baseline.runs[round][label];
        const double other = candidate.runs[round][label];
        // One such round empties the label instead of being skipped; written as a negation, the
        // test turns away a NaN too.
        if (!(base > 0) || !(other > 0)) {
            return {};
        }
        logs.baseline.push_back(std::log(base));
        logs.candidate.push_back(std::log(other));
    }
    return logs;
}

RoundLogs round_mean_logs(const Program& baseline, const Program& candidate) {
    const std::size_t rounds = std::min(baseline.runs.size(), candidate.runs.size());
    RoundLogs means{std::vector<double>(rounds, 0.0), std::vector<double>(rounds, 0.0)};
    for (std::size_t label = 0; label < label_count; ++label) {
        const RoundLogs logs = round_logs(baseline, candidate, label);
        if (logs.baseline.size() != rounds) {
            return {};
        }
        for (std::size_t round = 0; round < rounds; ++round) {
            means.baseline[round] += logs.baseline[round] / static_cast<double>(label_count);
            means.candidate[round] += logs.candidate[round] / static_cast<double>(label_count);
        }
    }
    return means;
}

RoundLogs placement_logs(const PlacementFigure& baseline, const PlacementFigure& candidate,
                         double cost) {
    RoundLogs logs;
    const std::size_t pairs =
        std::min(baseline.layout_medians.size(), candidate.layout_medians.size());
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        const std::optional<double>& base = baseline.layout_medians[pair];
        const std::optional<double>& other = candidate.layout_medians[pair];
        if (base && other && *base > cost && *other > cost) {
            logs.baseline.push_back(std::log(*base - cost));
            logs.candidate.push_back(std::log(*other - cost));
        }
    }
    return logs;
}

RoundLogs placement_mean_logs(const std::array<FigureSummary, label_count>& baseline,
                              const std::array<FigureSummary, label_count>& candidate,
                              double cost) {
    RoundLogs means;
    for (std::size_t label = 0; label < label_count; ++label) {
        const RoundLogs logs =
            placement_logs(baseline[label].placement, candidate[label].placement, cost);
        if (label == 0) {
            means.baseline.assign(logs.baseline.size(), 0.0);
            means.candidate.assign(logs.candidate.size(), 0.0);
        }
        if (logs.baseline.size() != means.baseline.size() ||
            baseline[label].placement.layout_medians.size() != logs.baseline.size()) {
            return {};
        }
        for (std::size_t pair = 0; pair < logs.baseline.size(); ++pair) {
            means.baseline[pair] += logs.baseline[pair] / static_cast<double>(label_count);
            means.candidate[pair] += logs.candidate[pair] / static_cast<double>(label_count);
        }
    }
    return means;
}

double paired_confidence(double share) { return 1 - row_level(share); }

PairedRatio paired_ratio(const RoundLogs& logs, double confidence, double share) {
    PairedRatio result;
    result.test = swap_test(logs.baseline, logs.candidate, confidence, share);
    result.ratio = {std::exp(result.test.estimate), std::exp(result.test.low),
                    std::exp(result.test.high), result.test.confidence};
    return result;
}

bool beyond_floor(double ratio, double floor) {
    // With a floor of 0.25 the bounds are 1.25 and 0.8, and a ratio exactly on either is not
    // beyond.
    return ratio > 1 + floor || ratio < 1 / (1 + floor);
}

Verdict floored_verdict(double adjusted_p_value, double ratio, double floor) {
    if (!(adjusted_p_value < family_error) || !beyond_floor(ratio, floor)) {
        return Verdict::no_clear_difference;
    }
    return ratio < 1 ? Verdict::faster : Verdict::slower;
}
