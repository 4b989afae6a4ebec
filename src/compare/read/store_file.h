// Opening a file as a store of comparisons: checked to be one (or an empty file), of a schema this
// tool reads, before anything is written; to write, inside one transaction that brings an older
// schema up to date; to read, never written, an older schema migrated in a copy in memory.
#pragma once

#include <string>

#include "result.h"
#include "sqlite_database.h"

// A transaction that is rolled back unless committed.
class Transaction {
public:
    // BEGIN IMMEDIATE for a writer, which takes the write lock at once (waiting for another
    // writer up to the busy timeout) so that it never has to give up halfway; BEGIN for a reader,
    // which then reads one snapshot however many statements it takes.
    static Result<Transaction> begin(Database& database, bool write);
    Transaction(Transaction&& other) noexcept : database_(other.database_) {
        other.database_ = nullptr;
    }
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    Status commit();

private:
    explicit Transaction(Database& database) : database_(&database) {}
    Database* database_ = nullptr;
};

// The store at `path`, which must exist, ready to read: the file itself, or, for an older schema,
// a copy in memory brought up to date (the file stays as it is); an empty file reads as a store
// without comparisons. A file that is not a store of this tool, or of a newer schema, is refused.
Result<Database> open_store_for_reading(const std::string& path);

// The store at `path` opened to add to, created when it does not exist, in write-ahead-log mode,
// after checking that it is a store of this tool (or an empty file) of a schema it reads.
Result<Database> open_store_for_writing(const std::string& path);

// Inside the caller's write transaction: the store checked again (another process may have
// created or migrated it since it was opened) and its schema brought up to date, so that the
// migration lands with what the caller adds, or neither does.
Status make_schema_current(Database& database, const std::string& path);
