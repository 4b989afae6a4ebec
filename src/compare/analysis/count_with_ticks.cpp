#include "count_with_ticks.h"

#include <cmath>

namespace {

// A clear tick difference against a count that differs by more than the same work.
CountMeaning explained(const CountWithTicks& counted) {
    const double share = std::log(counted.count_ratio) / std::log(counted.tick_ratio);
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

CountMeaning count_meaning(const CountWithTicks& counted) {
    const bool close = std::fabs(counted.count_ratio - 1) < same_work;
    if (counted.verdict == Verdict::no_clear_difference) {
        if (counted.same_count) {
            return counted.same_code ? CountMeaning::same_code_no_tick_difference
                                     : CountMeaning::same_count_no_tick_difference;
        }
        return close ? CountMeaning::same_work_no_tick_difference
                     : CountMeaning::work_difference_unseen;
    }
    if (counted.same_count) {
        return counted.same_code ? CountMeaning::not_the_compiler
                                 : CountMeaning::same_count_tick_difference;
    }
    return close ? CountMeaning::same_work_tick_difference : explained(counted);
}

std::optional<CountWithTicks> count_with_ticks(const Comparison& comparison,
                                               const Executable& candidate, std::size_t label) {
    if (!candidate.against_baseline) {
        return std::nullopt;
    }
    const RowComparison& row = candidate.against_baseline->rows[label];
    if (!row.count_ratio || !row.ratio || !(*row.ratio > 0)) {
        return std::nullopt;
    }
    CountWithTicks counted;
    counted.net = row.net_ratio.has_value() && *row.net_ratio > 0;
    counted.tick_ratio = counted.net ? *row.net_ratio : *row.ratio;
    counted.verdict = row.verdict;
    counted.count_ratio = *row.count_ratio;
    counted.same_count = instructions_per_call(candidate.findings.counts.labels[label]) ==
                         instructions_per_call(comparison.baseline().findings.counts.labels[label]);
    counted.same_code = code_read(candidate.code) && code_read(comparison.baseline().code) &&
                        candidate.code->same_labels[label];
    counted.meaning = count_meaning(counted);
    return counted;
}
