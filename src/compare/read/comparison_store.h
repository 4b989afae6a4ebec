// The store of comparisons (--store, --history, --baseline-from): an SQLite database that keeps
// every comparison added to it, with the machine it ran on, each executable and every run, and
// what the comparison decided of each row. Its schema is versioned and documented in
// docs/compare-store.md; an older file is migrated, a file that is not a store of this tool, or
// of a newer schema, is refused and left as it was. Adding a comparison is one transaction: a
// comparison is in the store whole or not at all, whatever ends the process meanwhile, and
// comparisons added at once by several processes all land.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result.h"
#include "stored_comparison.h"

// The schema version this tool writes; it reads every version up to it.
constexpr int store_schema_version = 5;

// Whether the file at `path` can take a comparison: a store of this tool of this schema or an
// older one, or an empty file, or no file yet; that the system lets this process write, in a
// folder it may write, on a disk that is not full. Only reads it. Otherwise a message naming the
// file: not a store of ccbench-compare, a newer schema, not a regular file, unreadable, not
// writable, the disk full.
Status check_store(const std::string& path);

// Adds `comparison` to the store at `path` (its id is ignored), creating the file when it does not
// exist and migrating an older schema, in one transaction with the comparison: on any failure the
// file is as it was, and a file that did not exist is not there. The store is left in
// write-ahead-log mode, so that readers never wait for a writer. Returns the id the comparison
// got.
Result<std::int64_t> store_comparison(const std::string& path, const StoredComparison& comparison);

// Every stored comparison in time order (of their sessions' start, then of adding), without their
// runs: each program has its identity and build record, no runs, layouts, counts or reading
// cost. Only reads the file: one of an older schema is migrated in memory.
Result<std::vector<StoredComparison>> read_stored_comparisons(const std::string& path);

// The stored comparison with this id, whole.
Result<StoredComparison> read_stored_comparison(const std::string& path, std::int64_t id);

// A stored build as --baseline-from and --measure-again take it: its program as loaded from the
// store (its runs then, marked "FILE, comparison N (tag T)" and, when made elsewhere, "of host
// H"), where it was stored, and whether the store holds its kernel archive, from which it can be
// measured again.
struct StoredBuildRead {
    Program program;
    ProgramFindings findings;
    StoredBuild origin;
    bool archive_held = false;
};

// The latest stored build named `build`, as load_stored_baseline chooses it.
Result<StoredBuildRead> find_stored_baseline(const std::string& path, const std::string& build,
                                             const std::string& host);

// The build at `position` of the stored comparison `comparison`.
Result<StoredBuildRead> read_stored_build(const std::string& path, std::int64_t comparison,
                                          std::size_t position, const std::string& host);

// The bytes of the kernel archive with this SHA-256, checked against it: an archive changed by
// hand in the store is refused ("damaged: ..."), as is a store that holds none of that digest;
// `owner` names its build in the messages ("first of comparison 3").
Result<std::string> read_stored_archive(const std::string& path, const std::string& sha256,
                                        const std::string& owner);

// The latest stored runs of the build named `build` (an executable's name, or the SHA-256 of its
// file), among executables run in their comparison (not loaded into it): those made on the host
// named `host` when there are any, else those of any host. An empty `build` takes the latest
// stored baseline. The program is marked as loaded from the store ("FILE, comparison N") and keeps
// the processor it ran on; or a message naming the file and what is missing.
Result<Program> load_stored_baseline(const std::string& path, const std::string& build,
                                     const std::string& host);
