#include "stored_record.h"
#include "verdict_names.h"

namespace {

StoredRow stored_row(const RowComparison& row, std::optional<bool> same_code) {
    StoredRow stored;
    stored.ratio = row.ratio;
    stored.u = row.test.u;
    stored.p_value = row.test.p_value;
    stored.exact = row.test.exact;
    if (row.paired_test) {
        stored.paired_test = StoredRow::Paired{std::nullopt, std::nullopt, row.paired_test->p_value,
                                               row.paired_test->exact};
    }
    stored.verdict_test = verdict_test_name(row.verdict_test);
    stored.adjusted_p_value = row.adjusted_p_value;
    stored.verdict = verdict_name(row.verdict);
    stored.paired_ratio = row.paired_ratio;
    stored.net_ratio = row.net_ratio;
    stored.same_code = same_code;
    stored.count_ratio = row.count_ratio;
    return stored;
}

// Whether the candidate's code for each label is the baseline's; none where either was not read.
std::optional<bool> same_code(const Comparison& comparison, const Executable& candidate,
                              std::size_t label) {
    const Executable& baseline = comparison.baseline();
    if (!code_read(baseline.code) || !code_read(candidate.code)) {
        return std::nullopt;
    }
    return candidate.code->same_labels[label];
}

StoredCandidate stored_candidate(const Comparison& comparison, const Executable& executable) {
    // Requires against_baseline to be set; stored_record checks that before calling.
    const CandidateComparison& against = *executable.against_baseline;
    StoredCandidate stored;
    stored.paired = against.paired;
    stored.can_reach_level = against.can_reach_level;
    stored.floor = against.floor;
    for (std::size_t label = 0; label < label_count; ++label) {
        // The label indexes the comparison's rows, the stored rows and same_labels alike, so all
        // three must keep the same label order.
        stored.rows[label] =
            stored_row(against.rows[label], same_code(comparison, executable, label));
    }
    const GeometricMean& mean = against.geometric_mean;
    // Also filled by position: swapping two of these ratios would still compile.
    stored.geometric_mean = {mean.ratio, mean.paired_ratio, mean.net_ratio,
                             static_cast<std::int64_t>(mean.net_labels)};
    return stored;
}

}  // namespace

StoredComparison stored_record(const Comparison& comparison, const std::string& tag,
                               const std::string& stored_at) {
    StoredComparison stored;
    stored.tag = tag;
    stored.stored = stored_at;
    stored.session = comparison.session;
    if (comparison.gate) {
        stored.fail_if_slower = comparison.gate->largest_ratio;
    }
    for (const Executable& executable : comparison.executables) {
        StoredExecutable each;
        each.name = executable.name;
        each.program = executable.program;
        each.findings.counts = executable.findings.counts;
        if (executable.against_baseline) {
            each.against_baseline = stored_candidate(comparison, executable);
        }
        stored.executables.push_back(std::move(each));
    }
    return stored;
}
