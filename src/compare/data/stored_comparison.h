// A comparison as the store keeps it (read/comparison_store.h stores and reads it): the session,
// each executable with its runs, and what the comparison decided of each row, in the words and
// numbers of the JSON.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comparison_input.h"
#include "estimate.h"

// One label of a candidate against the baseline, as the comparison decided it (the JSON's row).
struct StoredRow {
    std::optional<double> ratio;  // of medians
    double u = 0;                 // the rank-sum test of the runs
    double p_value = 1;
    bool exact = true;
    // The paired test of the rounds, where they pair the builds: the swap test of the low-third
    // means, or, for a comparison stored before it, the signed-rank test with its statistic.
    struct Paired {
        std::optional<double> positive_rank_sum;
        std::optional<std::int64_t> nonzero;
        double p_value = 1;
        bool exact = true;
    };
    std::optional<Paired> paired_test;
    std::string verdict_test;  // "low-third swap", "rank-sum" or an older "signed-rank"
    double adjusted_p_value = 1;
    std::string verdict;  // "faster", "slower" or "no clear difference"
    std::optional<Estimate> paired_ratio;
    std::optional<double> net_ratio;
    std::optional<bool> same_code;  // none where the code was not read
    std::optional<double> count_ratio;
};

struct StoredGeometricMean {
    std::optional<double> ratio;
    std::optional<Estimate> paired_ratio;
    std::optional<double> net_ratio;
    std::int64_t net_labels = 0;
};

// A candidate against the baseline.
struct StoredCandidate {
    bool paired = false;
    bool can_reach_level = false;
    double floor = 0;
    std::array<StoredRow, label_count> rows{};
    StoredGeometricMean geometric_mean;
};

struct StoredExecutable {
    std::string name;  // its short name in the comparison's headings: the build's name
    Program program;   // what it was and how it ran; run now when program.loaded_from is empty
    ProgramFindings findings;                         // its counts (the store keeps no hot loops)
    std::optional<StoredCandidate> against_baseline;  // none for the baseline
};

// A kernel archive's content, kept in the store once by its SHA-256 however many comparisons use
// it, so that a stored build can be linked into a kernel runner again.
struct ArchiveContent {
    std::string sha256;
    std::string bytes;
};

struct StoredComparison {
    std::int64_t id = 0;  // its number in the store, given when it was added
    std::string tag;      // --tag, or empty
    std::string stored;   // UTC time it was added
    Session session;      // the host and kernel in session.environment
    std::optional<double> fail_if_slower;
    std::vector<StoredExecutable> executables;  // the baseline first
    // The archives of its builds measured in the kernel runner, each once; when written, those
    // the store lacks are added; not read back with the comparison (read_stored_archive does).
    std::vector<ArchiveContent> archives;
};
