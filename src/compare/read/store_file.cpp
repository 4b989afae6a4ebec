#include "store_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "comparison_store.h"
#include "store_schema.h"

namespace {

// The identity of the open file, or the refusal of one this tool cannot use.
Result<StoreIdentity> usable_identity(Database& database, const std::string& path) {
    const Result<StoreIdentity> identity = store_identity(database);
    if (!identity) {
        return failure(path + ": cannot be read as a store of comparisons: " + identity.error());
    }
    if (identity->kind == StoreKind::foreign || identity->kind == StoreKind::newer) {
        return failure(refusal(path, *identity));
    }
    return identity;
}

// An empty store in memory, or the file's content copied there, at the current schema.
Result<Database> current_copy(Database* file, const StoreIdentity& identity,
                              const std::string& path) {
    Result<Database> memory = Database::open(":memory:", Database::Access::write);
    if (!memory) {
        return failure(memory.error());
    }
    if (file != nullptr) {
        const Status copied = file->copy_into(*memory);
        if (!copied) {
            return failure(path + ": cannot be read: " + copied.error());
        }
    }
    Result<Transaction> transaction = Transaction::begin(*memory, true);
    if (!transaction) {
        return failure(transaction.error());
    }
    const Status current = bring_schema_up_to_date(*memory, identity);
    const Status committed = current ? transaction->commit() : current;
    if (!committed) {
        return failure(path + ": " + committed.error());
    }
    return memory;
}

Status regular_file(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return failure(path + ": cannot be read: " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return failure(path + ": not a regular file, so not a store of comparisons");
    }
    return {};
}

// The existing file at `path` opened to read, with what it is; refused unless it is a store this
// tool can use or an empty file.
struct UsableFile {
    Database database;
    StoreIdentity identity;
};

Result<UsableFile> open_usable(const std::string& path) {
    const Status regular = regular_file(path);
    if (!regular) {
        return failure(regular.error());
    }
    Result<Database> file = Database::open(path, Database::Access::read);
    if (!file) {
        return failure(path + ": cannot be opened: " + file.error());
    }
    const Result<StoreIdentity> identity = usable_identity(*file, path);
    if (!identity) {
        return failure(identity.error());
    }
    return UsableFile{std::move(file).value(), *identity};
}

}  // namespace

Result<Transaction> Transaction::begin(Database& database, bool write) {
    const Status begun = database.execute(write ? "BEGIN IMMEDIATE" : "BEGIN");
    if (!begun) {
        return failure(begun.error());
    }
    return Transaction(database);
}

Transaction::~Transaction() {
    if (database_ != nullptr) {
        (void)database_->execute("ROLLBACK");
    }
}

Status Transaction::commit() {
    const Status committed = database_->execute("COMMIT");
    if (committed) {
        database_ = nullptr;
    }
    return committed;
}

Result<Database> open_store_for_reading(const std::string& path) {
    Result<UsableFile> file = open_usable(path);
    if (!file) {
        return failure(file.error());
    }
    const StoreIdentity& identity = file->identity;
    Result<Database> store =
        identity.kind == StoreKind::empty         ? current_copy(nullptr, identity, path)
        : identity.version < store_schema_version ? current_copy(&file->database, identity, path)
                                                  : std::move(file->database);
    if (!store) {
        return store;
    }
    const Status labels = check_store_labels(*store);
    if (!labels) {
        return failure(path + ": " + labels.error());
    }
    return store;
}

Result<Database> open_store_for_writing(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        // Checked read-only first: nothing, not even the journal mode, is written to a file that
        // is then refused.
        const Status usable = check_store(path);
        if (!usable) {
            return failure(usable.error());
        }
    }
    Result<Database> database = Database::open(path, Database::Access::write);
    if (!database) {
        return failure(path + ": cannot be opened to store a comparison: " + database.error());
    }
    // Readers then never wait for a writer, and a writer waits only for another writer. The mode
    // is kept in the file; a file system that cannot share memory for it keeps the rollback
    // journal, which is as safe and only serialises readers too.
    const Status logged = database->execute("PRAGMA journal_mode = WAL");
    if (!logged) {
        return failure(path + ": " + logged.error());
    }
    return database;
}

Status make_schema_current(Database& database, const std::string& path) {
    const Result<StoreIdentity> identity = usable_identity(database, path);
    if (!identity) {
        return failure(identity.error());
    }
    const Status current = bring_schema_up_to_date(database, *identity);
    if (!current) {
        return failure(path + ": " + current.error());
    }
    const Status labels = check_store_labels(database);
    if (!labels) {
        return failure(path + ": " + labels.error());
    }
    return {};
}

Status check_store(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 || errno != ENOENT) {
        const Result<UsableFile> file = open_usable(path);
        if (!file) {
            return failure(file.error());
        }
    }
    // Found before the runs, not when the comparison they made is to be stored.
    const Status writable = Database::check_writable(path);
    if (!writable) {
        return failure(path + ": cannot be written, so no comparison can be stored in it: " +
                       writable.error());
    }
    return {};
}
