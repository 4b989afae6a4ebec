#include "store_schema.h"

#include <vector>

#include "comparison_store.h"
#include "report_format.h"

namespace {

// Version 1: the comparisons, the machines they ran on, each executable with its build record,
// every run's figures and reading cost, and each row's ratios, tests and verdict.
constexpr const char* version_1 = R"sql(
CREATE TABLE label (
    position INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE machine (
    id INTEGER PRIMARY KEY,
    host TEXT NOT NULL,
    processor TEXT NOT NULL,
    virtual_machine INTEGER NOT NULL,
    hypervisor TEXT NOT NULL,
    kernel TEXT NOT NULL,
    UNIQUE (host, processor, virtual_machine, hypervisor, kernel)
);
CREATE TABLE comparison (
    id INTEGER PRIMARY KEY,
    machine INTEGER NOT NULL REFERENCES machine (id),
    created TEXT NOT NULL,
    stored TEXT NOT NULL,
    tag TEXT NOT NULL,
    runs INTEGER NOT NULL,
    timeout_seconds REAL NOT NULL,
    looks INTEGER NOT NULL,
    stopped TEXT NOT NULL,
    floor REAL NOT NULL,
    target_width REAL NOT NULL,
    max_seconds REAL NOT NULL,
    run_seconds REAL NOT NULL,
    processor_pinned INTEGER,
    pinning_problem TEXT NOT NULL,
    fail_if_slower REAL,
    reading_pairs_per_batch INTEGER NOT NULL
);
CREATE INDEX comparison_by_time ON comparison (created, id);
CREATE TABLE governor (
    comparison INTEGER NOT NULL REFERENCES comparison (id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (comparison, position)
) WITHOUT ROWID;
CREATE TABLE reading_batch (
    comparison INTEGER NOT NULL REFERENCES comparison (id),
    position INTEGER NOT NULL,
    ticks REAL NOT NULL,
    PRIMARY KEY (comparison, position)
) WITHOUT ROWID;
CREATE TABLE executable (
    id INTEGER PRIMARY KEY,
    comparison INTEGER NOT NULL REFERENCES comparison (id),
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    path TEXT NOT NULL,
    sha256 TEXT,
    build_record_problem TEXT NOT NULL,
    loaded_from TEXT,
    measured_at TEXT NOT NULL,
    processor TEXT NOT NULL,
    reading_pairs_per_batch INTEGER,
    paired INTEGER,
    can_reach_level INTEGER,
    verdict_floor REAL,
    geomean_ratio REAL,
    geomean_paired_value REAL,
    geomean_paired_low REAL,
    geomean_paired_high REAL,
    geomean_paired_confidence REAL,
    geomean_net_ratio REAL,
    geomean_net_labels INTEGER,
    UNIQUE (comparison, position)
);
CREATE INDEX executable_by_name ON executable (name);
CREATE INDEX executable_by_sha256 ON executable (sha256);
CREATE TABLE executable_reading_batch (
    executable INTEGER NOT NULL REFERENCES executable (id),
    position INTEGER NOT NULL,
    ticks REAL NOT NULL,
    PRIMARY KEY (executable, position)
) WITHOUT ROWID;
CREATE TABLE build_string (
    executable INTEGER NOT NULL REFERENCES executable (id),
    kind TEXT NOT NULL,
    position INTEGER NOT NULL,
    text TEXT NOT NULL,
    PRIMARY KEY (executable, kind, position)
) WITHOUT ROWID;
CREATE TABLE run (
    id INTEGER PRIMARY KEY,
    executable INTEGER NOT NULL REFERENCES executable (id),
    round INTEGER NOT NULL,
    UNIQUE (executable, round)
);
CREATE TABLE figure (
    run INTEGER NOT NULL REFERENCES run (id),
    label INTEGER NOT NULL REFERENCES label (position),
    ticks INTEGER NOT NULL,
    PRIMARY KEY (run, label)
) WITHOUT ROWID;
CREATE TABLE row_result (
    executable INTEGER NOT NULL REFERENCES executable (id),
    label INTEGER NOT NULL REFERENCES label (position),
    ratio REAL,
    u REAL NOT NULL,
    p_value REAL NOT NULL,
    exact INTEGER NOT NULL,
    paired_positive_rank_sum REAL,
    paired_nonzero INTEGER,
    paired_p_value REAL,
    paired_exact INTEGER,
    verdict_test TEXT NOT NULL,
    adjusted_p_value REAL NOT NULL,
    verdict TEXT NOT NULL,
    paired_value REAL,
    paired_low REAL,
    paired_high REAL,
    paired_confidence REAL,
    net_ratio REAL,
    same_code INTEGER,
    PRIMARY KEY (executable, label)
) WITHOUT ROWID;
)sql";

// Version 2 adds what says where a figure comes from: the layouts each executable ran over and
// the layout and environment padding of every run, the variants left out, and callgrind's counts
// with each row's count ratio. What a version 1 file holds stays as it was: its runs have no
// layout or padding (NULL), its executables no counts.
constexpr const char* version_2 = R"sql(
ALTER TABLE comparison ADD COLUMN layout_seed INTEGER;
ALTER TABLE run ADD COLUMN layout INTEGER;
ALTER TABLE run ADD COLUMN padding INTEGER;
CREATE TABLE layout (
    executable INTEGER NOT NULL REFERENCES executable (id),
    position INTEGER NOT NULL,
    path TEXT NOT NULL,
    byte_offset INTEGER NOT NULL,
    PRIMARY KEY (executable, position)
) WITHOUT ROWID;
CREATE TABLE left_out_layout (
    executable INTEGER NOT NULL REFERENCES executable (id),
    position INTEGER NOT NULL,
    path TEXT NOT NULL,
    reason TEXT NOT NULL,
    every_variant INTEGER NOT NULL,
    PRIMARY KEY (executable, position)
) WITHOUT ROWID;
ALTER TABLE executable ADD COLUMN counts_problem TEXT;
ALTER TABLE executable ADD COLUMN counts_simulated INTEGER;
CREATE TABLE label_count (
    executable INTEGER NOT NULL REFERENCES executable (id),
    label INTEGER NOT NULL REFERENCES label (position),
    calls INTEGER NOT NULL,
    instructions INTEGER NOT NULL,
    branch_misses INTEGER,
    l1_misses INTEGER,
    ll_misses INTEGER,
    PRIMARY KEY (executable, label)
) WITHOUT ROWID;
ALTER TABLE row_result ADD COLUMN count_ratio REAL;
)sql";

// Version 3 adds how the builds were measured: the instrument, and where it was the kernel runner
// what it planned and ran, each build's archive, copies, blocks and ccbench's figures of its whole
// run, and why builds fell back to whole runs; and every run's reading cost (in the runner its
// blocks' mean empty span). A version 2 file's comparisons were measured in whole runs, but for
// those that a ccbench-compare of that version measured in the kernel runner (they stopped as its
// plan did): they become comparisons of the runner without their blocks, which no later
// comparison can take as its baseline. Their runs have no reading cost (NULL).
constexpr const char* version_3 = R"sql(
ALTER TABLE comparison ADD COLUMN instrument TEXT NOT NULL DEFAULT 'whole_runs';
UPDATE comparison SET instrument = 'kernel_runner'
    WHERE stopped IN ('runner_plan', 'runner_deadline');
CREATE TABLE runner_session (
    comparison INTEGER PRIMARY KEY REFERENCES comparison (id),
    sha256 TEXT NOT NULL,
    placements INTEGER NOT NULL,
    sweeps INTEGER NOT NULL,
    ticks_per_second REAL NOT NULL,
    planned_seconds REAL NOT NULL,
    deadline_seconds REAL NOT NULL,
    block_seconds REAL NOT NULL,
    slots_planned INTEGER NOT NULL,
    slots_run INTEGER NOT NULL,
    stopped_at_deadline INTEGER NOT NULL,
    seconds REAL NOT NULL
);
CREATE TABLE runner_fallback (
    comparison INTEGER NOT NULL REFERENCES comparison (id),
    position INTEGER NOT NULL,
    path TEXT,
    reason TEXT NOT NULL,
    PRIMARY KEY (comparison, position)
) WITHOUT ROWID;
ALTER TABLE run ADD COLUMN reading_cost REAL;
CREATE TABLE runner_build (
    executable INTEGER PRIMARY KEY REFERENCES executable (id),
    archive_path TEXT NOT NULL,
    archive_sha256 TEXT NOT NULL,
    compiler TEXT NOT NULL,
    compiler_id TEXT NOT NULL,
    compiler_version TEXT NOT NULL,
    compiler_path TEXT NOT NULL,
    build_type TEXT NOT NULL,
    flags TEXT NOT NULL,
    executable_sha256 TEXT NOT NULL
);
CREATE TABLE runner_copy (
    executable INTEGER NOT NULL REFERENCES executable (id),
    position INTEGER NOT NULL,
    byte_offset INTEGER NOT NULL,
    address INTEGER NOT NULL,
    PRIMARY KEY (executable, position)
) WITHOUT ROWID;
CREATE TABLE runner_block (
    executable INTEGER NOT NULL REFERENCES executable (id),
    position INTEGER NOT NULL,
    slot INTEGER NOT NULL,
    label INTEGER NOT NULL REFERENCES label (position),
    copy INTEGER NOT NULL,
    calls INTEGER NOT NULL,
    ticks INTEGER NOT NULL,
    empty_spans INTEGER NOT NULL,
    empty_ticks INTEGER NOT NULL,
    started INTEGER NOT NULL,
    PRIMARY KEY (executable, position)
) WITHOUT ROWID;
CREATE TABLE whole_run_figure (
    executable INTEGER NOT NULL REFERENCES executable (id),
    label INTEGER NOT NULL REFERENCES label (position),
    ticks INTEGER NOT NULL,
    PRIMARY KEY (executable, label)
) WITHOUT ROWID;
)sql";

// Version 4 keeps the kernel archive of every build measured in the kernel runner, once per
// content however many comparisons use it, so that a stored build can be measured again beside a
// new one; and, for a build measured so, where it was stored. A version 3 file's builds have their
// archives' records (runner_build) but no archive: they cannot be measured again.
constexpr const char* version_4 = R"sql(
CREATE TABLE kernel_archive (
    sha256 TEXT PRIMARY KEY,
    bytes BLOB NOT NULL
);
ALTER TABLE executable ADD COLUMN stored_from TEXT;
)sql";

// Version 5 keeps, of every block in the kernel runner, the calls no interruption lengthened and
// their ticks, which its figure is taken from. A version 4 file's blocks have none (NULL): their
// figures are of all their calls, as they were measured.
constexpr const char* version_5 = R"sql(
ALTER TABLE runner_block ADD COLUMN kept_calls INTEGER;
ALTER TABLE runner_block ADD COLUMN kept_ticks INTEGER;
)sql";

// The change that makes version n + 1 from version n, at index n.
const std::vector<const char*> schema_steps = {version_1, version_2, version_3, version_4,
                                               version_5};
static_assert(store_schema_version == 5, "one step for each version");

// Writes each label under its index in report_labels, counted from 0. These positions are what
// figure, row_result and label_count store in their label columns, so reordering report_labels
// would change the meaning of rows already written.
Status fill_labels(Database& database) {
    Result<Statement> insert = database.prepare("INSERT INTO label (position, name) VALUES (?, ?)");
    if (!insert) {
        return failure(insert.error());
    }
    // One prepared insert serves all the labels; parameters are numbered from 1 while positions
    // start at 0. The first failure ends the loop and is handed back, leaving the later labels
    // unwritten.
    for (std::size_t label = 0; label < label_count; ++label) {
        const Status done = insert->bind(1, static_cast<std::int64_t>(label))
                                .bind(2, std::string(report_labels[label]))
                                .run();
        if (!done) {
            return done;
        }
    }
    return {};
}

}  // namespace

Result<StoreIdentity> store_identity(Database& database) {
    const Result<std::int64_t> application = database.number("PRAGMA application_id");
    if (!application) {
        // SQLite reads the header first: a file that is not a database fails here. Any other
        // failure (no room on the disk for the log's index, a file that cannot be opened) says
        // nothing of what the file is.
        if (!database.not_a_database()) {
            return failure(application.error());
        }
        return StoreIdentity{StoreKind::foreign, 0,
                             "not an SQLite database: " + application.error()};
    }
    const Result<std::int64_t> version = database.number("PRAGMA user_version");
    const Result<std::int64_t> objects = database.number("SELECT count(*) FROM sqlite_schema");
    if (!version || !objects) {
        return failure(!version ? version.error() : objects.error());
    }
    if (*application == 0 && *version == 0 && *objects == 0) {
        return StoreIdentity{StoreKind::empty, 0, ""};
    }
    if (*application != store_application_id) {
        return StoreIdentity{StoreKind::foreign, 0, "an SQLite database of something else"};
    }
    if (*version > store_schema_version) {
        return StoreIdentity{StoreKind::newer, static_cast<int>(*version),
                             "its schema is version " + std::to_string(*version) +
                                 ", newer than this ccbench-compare's (" +
                                 std::to_string(store_schema_version) + ")"};
    }
    if (*version < 1) {
        return StoreIdentity{StoreKind::foreign, 0,
                             "its schema version is " + std::to_string(*version)};
    }
    return StoreIdentity{StoreKind::store, static_cast<int>(*version), ""};
}

// Meant for the kinds newer and foreign, the ones whose explanation is filled in; for the others
// the parentheses would come out empty.
std::string refusal(const std::string& path, const StoreIdentity& identity) {
    if (identity.kind == StoreKind::newer) {
        return path +
               ": a store of comparisons written by a newer ccbench-compare: " + identity.why +
               "; it is left as it is";
    }
    return path + ": not a store of comparisons of ccbench-compare (" + identity.why +
           "); it is left as it is";
}

// Expects an identity of kind empty or store, just read from this same database. A newer one would
// skip the loop and still be stamped with the lower version. No transaction is opened here, so a
// caller that wants all the steps or none has to hold one around the call.
Status bring_schema_up_to_date(Database& database, const StoreIdentity& identity) {
    // The version a file has is also the index of the next step. An empty file starts at 0 and
    // runs steps 0 and 1; a version 1 file starts at 1 and runs only the second; a version 2 file
    // runs none.
    const int from = identity.kind == StoreKind::empty ? 0 : identity.version;
    for (int version = from; version < store_schema_version; ++version) {
        const Status step = database.execute(schema_steps[static_cast<std::size_t>(version)]);
        if (!step) {
            return failure("cannot bring its schema from version " + std::to_string(version) +
                           " to " + std::to_string(version + 1) + ": " + step.error());
        }
        // Labels go in right after the step that creates their table, and only then: a file that
        // starts at version 1 already has them, and inserting them again would break the primary
        // key.
        if (version == 0) {
            const Status labels = fill_labels(database);
            if (!labels) {
                return labels;
            }
        }
    }
    // A file that was already current is left without a write.
    if (from == store_schema_version) {
        return {};
    }
    return database.execute("PRAGMA application_id = " + std::to_string(store_application_id) +
                            "; PRAGMA user_version = " + std::to_string(store_schema_version));
}

// Passes only when the table holds exactly the program's labels, at positions 0, 1, 2 and so on
// without a gap. Any difference means that stored label numbers can't be read through
// report_labels.
Status check_store_labels(Database& database) {
    Result<Statement> labels =
        database.prepare("SELECT position, name FROM label ORDER BY position");
    if (!labels) {
        return failure(labels.error());
    }
    std::size_t count = 0;
    for (;;) {
        const Result<bool> row = labels->step();
        if (!row) {
            return failure(row.error());
        }
        if (!*row) {
            break;
        }
        const std::optional<std::int64_t> position = labels->integer(0);
        const std::optional<std::string> name = labels->text(1);
        // The bound on count comes first, as it guards the index into report_labels, and the test
        // for a null name guards the dereference. A null position compares unequal to any number.
        // With positions 0, 1, 3 the third row fails, since 3 is not 2.
        if (count >= label_count || position != static_cast<std::int64_t>(count) || !name ||
            *name != report_labels[count]) {
            return failure("its labels are not the eleven report labels");
        }
        ++count;
    }
    // Catches a table that ends early: its rows all matched, but there were too few of them, or
    // none.
    if (count != label_count) {
        return failure("its labels are not the eleven report labels");
    }
    return {};
}
