// The schema of the store of comparisons, version by version, and what a file is: a store of
// this tool (and of which version), an empty file that may become one, or something else. The
// tables are documented in docs/compare-store.md.
#pragma once

#include <string>

#include "result.h"
#include "sqlite_database.h"

// The application id every store carries in its header (PRAGMA application_id): "ccmp". It tells
// a store from any other SQLite database without reading its tables.
constexpr int store_application_id = 0x63636d70;

enum class StoreKind {
    empty,    // no tables and no identity: a new file, which becomes a store when written
    store,    // a store of this tool, at `version`
    newer,    // a store of a newer schema than this tool knows
    foreign,  // an SQLite database of something else, or not an SQLite database at all
};

struct StoreIdentity {
    StoreKind kind = StoreKind::foreign;
    int version = 0;
    std::string why;  // for foreign and newer: what the file is instead
};

// What the open database is, from its header and its table of objects.
Result<StoreIdentity> store_identity(Database& database);

// The refusal of a file that is not a store this tool can use, naming `path`.
std::string refusal(const std::string& path, const StoreIdentity& identity);

// Brings an empty database or a store of an older version to the current one, inside the
// caller's transaction: every step from its version on, each one the change from the version
// before, so that a migrated file and a new one have the same schema.
Status bring_schema_up_to_date(Database& database, const StoreIdentity& identity);

// Whether the store's labels are this tool's report labels, in order: the figures' label numbers
// mean those.
Status check_store_labels(Database& database);
