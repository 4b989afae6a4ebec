// The store of comparisons (--store, --history, --baseline-from): an SQLite database that keeps
// every comparison added to it, with the machine it ran on, each executable and every run, and
// what the comparison decided of each row. Its schema is versioned and documented in
// docs/compare-store.md; an older file is migrated, a file that is not a store of this tool, or
// of a newer schema, is refused and left as it was. Adding a comparison is one transaction: a
// comparison is in the store whole or not at all, whatever ends the process meanwhile, and
// comparisons added at once by several processes all land.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comparison_input.h"
#include "result.h"

// The schema version this tool writes; it reads every version up to it.
constexpr int store_schema_version = 2;

// An estimate as stored: a value with its interval and the interval's confidence.
struct StoredEstimate {
    double value = 0;
    double low = 0;
    double high = 0;
    double confidence = 0;
};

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
    std::string verdict;       // "faster", "slower" or "no clear difference"
    std::optional<StoredEstimate> paired_ratio;
    std::optional<double> net_ratio;
    std::optional<bool> same_code;  // none where the code was not read
    std::optional<double> count_ratio;
};

struct StoredGeometricMean {
    std::optional<double> ratio;
    std::optional<StoredEstimate> paired_ratio;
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
    std::string name;    // its short name in the comparison's headings: the build's name
    Program program;  // what it was and how it ran; run now when program.loaded_from is empty
    std::optional<StoredCandidate> against_baseline;  // none for the baseline
};

struct StoredComparison {
    std::int64_t id = 0;  // its number in the store, given when it was added
    std::string tag;      // --tag, or empty
    std::string stored;   // UTC time it was added
    Session session;      // the host and kernel in session.environment
    std::optional<double> fail_if_slower;
    std::vector<StoredExecutable> executables;  // the baseline first
};

// Whether the file at `path`, which exists, can take a comparison: a store of this tool of this
// schema or an older one, or an empty file. Only reads it. Otherwise a message naming the file:
// not a store of ccbench-compare, a newer schema, not a regular file, unreadable.
Status check_store(const std::string& path);

// Adds `comparison` to the store at `path` (its id is ignored), creating the file when it does not
// exist and migrating an older schema, in one transaction with the comparison: on any failure the
// file is as it was. The store is left in write-ahead-log mode, so that readers never wait for a
// writer. Returns the id the comparison got.
Result<std::int64_t> store_comparison(const std::string& path, const StoredComparison& comparison);

// Every stored comparison in time order (of their sessions' start, then of adding), without their
// runs: each program has its identity and build record, no runs, layouts, counts or reading
// cost. Only reads the file: one of an older schema is migrated in memory.
Result<std::vector<StoredComparison>> read_stored_comparisons(const std::string& path);

// The stored comparison with this id, whole.
Result<StoredComparison> read_stored_comparison(const std::string& path, std::int64_t id);

// The latest stored runs of the build named `build` (an executable's name, or the SHA-256 of its
// file), among executables run in their comparison (not loaded into it): those made on the host
// named `host` when there are any, else those of any host. An empty `build` takes the latest
// stored baseline. The program is marked as loaded from the store ("FILE, comparison N") and keeps
// the processor it ran on; or a message naming the file and what is missing.
Result<Program> load_stored_baseline(const std::string& path, const std::string& build,
                                     const std::string& host);
