#include "count_reading.h"

#include <cmath>

namespace {

// A clear tick difference against a count that differs by more than the same work.
CountMeaning explained(const CountReading& reading) {
    // For example, 1.2x the instructions and 1.25x the ticks give about 0.182 / 0.223 = 0.82,
    // between 2/3 and 1.5, so mostly_instructions.
    const double share = std::log(reading.count_ratio) / std::log(reading.tick_ratio);
    if (share < 0) {
        return CountMeaning::latency_against_work;
    }
    if (share < explained_share) {
        return CountMeaning::mostly_latency;
    }
    if (share <= 1 / explained_share) {
        return CountMeaning::mostly_instructions;
    }
    return CountMeaning::ticks_less_than_work;
}

}  // namespace

CountMeaning count_meaning(const CountReading& reading) {
    const bool close = std::fabs(reading.count_ratio - 1) < same_work;
    if (reading.verdict == Verdict::no_clear_difference) {
        if (reading.same_count) {
            return reading.same_code ? CountMeaning::same_code_no_tick_difference
                                     : CountMeaning::same_count_no_tick_difference;
        }
        return close ? CountMeaning::same_work_no_tick_difference
                     : CountMeaning::work_difference_unseen;
    }
    // An equal count is also close, so it has to be handled before the last line.
    if (reading.same_count) {
        return reading.same_code ? CountMeaning::not_the_compiler
                                 : CountMeaning::same_count_tick_difference;
    }
    return close ? CountMeaning::same_work_tick_difference : explained(reading);
}

std::optional<CountReading> count_reading(const Comparison& comparison, const Executable& candidate,
                                          std::size_t label) {
    if (!candidate.against_baseline) {
        return std::nullopt;
    }
    const RowComparison& row = candidate.against_baseline->rows[label];
    if (!row.count_ratio || !row.ratio || !(*row.ratio > 0)) {
        return std::nullopt;
    }
    CountReading reading;
    reading.net = row.net_ratio.has_value() && *row.net_ratio > 0;
    reading.tick_ratio = reading.net ? *row.net_ratio : *row.ratio;
    reading.verdict = row.verdict;
    reading.count_ratio = *row.count_ratio;
    reading.same_count = instructions_per_call(candidate.findings.counts.labels[label]) ==
                         instructions_per_call(comparison.baseline().findings.counts.labels[label]);
    reading.same_code = code_read(candidate.code) && code_read(comparison.baseline().code) &&
                        candidate.code->same_labels[label];
    reading.meaning = count_meaning(reading);
    return reading;
}
