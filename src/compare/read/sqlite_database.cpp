#include "sqlite_database.h"

#include <sqlite3.h>

namespace {

// How long a connection waits for another one's lock before giving up. Storing a comparison
// holds the lock for milliseconds, so two comparisons that store at once wait for each other
// well within this; a lock held far longer (a shell left inside a transaction) ends the wait
// with a message instead of hanging a job.
constexpr int busy_timeout_ms = 30000;

// The longest text read back: paths, compiler strings and command lines are far shorter, and a
// file changed by hand cannot make the tool hold a gigabyte string.
constexpr int longest_text = 1 << 20;

std::string message_of(sqlite3* handle) {
    return handle == nullptr ? "out of memory" : sqlite3_errmsg(handle);
}

}  // namespace

Result<Database> Database::open(const std::string& path, Access access) {
    // A reader opens the file for writing where it may, and then writes nothing (query_only): the
    // last connection to close removes the log files of a write-ahead-log database, which a
    // read-only one would leave beside it. Where it may not, read-only it is.
    const int flags =
        access == Access::read ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    int opened = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (opened != SQLITE_OK && access == Access::read) {
        sqlite3_close(handle);
        handle = nullptr;
        opened = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    }
    Database database(handle);
    if (opened != SQLITE_OK) {
        return failure(message_of(handle));
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, busy_timeout_ms);
    // A file given by a user may hold triggers or views written by anyone: none of them may call
    // functions with side effects, and nothing may write to the file's structure behind SQLite.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    const Status keys =
        database.execute(access == Access::read ? "PRAGMA foreign_keys = ON; PRAGMA query_only = ON"
                                                : "PRAGMA foreign_keys = ON");
    if (!keys) {
        return failure(keys.error());
    }
    return database;
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close(handle_);
        handle_ = other.handle_;
        other.handle_ = nullptr;
    }
    return *this;
}

Database::~Database() { sqlite3_close(handle_); }

Status Database::execute(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : last_error();
        sqlite3_free(error);
        return failure(message);
    }
    return {};
}

Result<Statement> Database::prepare(const std::string& sql) {
    sqlite3_stmt* handle = nullptr;
    if (sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &handle, nullptr) !=
        SQLITE_OK) {
        return failure(last_error());
    }
    return Statement(handle, handle_);
}

Result<std::int64_t> Database::number(const std::string& sql) {
    Result<Statement> statement = prepare(sql);
    if (!statement) {
        return failure(statement.error());
    }
    const Result<bool> row = statement->step();
    if (!row) {
        return failure(row.error());
    }
    const std::optional<std::int64_t> value = *row ? statement->integer(0) : std::nullopt;
    if (!value) {
        return failure("no whole number from \"" + sql + "\"");
    }
    return *value;
}

Status Database::copy_into(Database& target) {
    sqlite3_backup* backup = sqlite3_backup_init(target.handle_, "main", handle_, "main");
    if (backup == nullptr) {
        return failure(target.last_error());
    }
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) {
        return failure(sqlite3_errstr(stepped));
    }
    return {};
}

std::string Database::last_error() const { return message_of(handle_); }

std::int64_t Database::last_insert_id() const { return sqlite3_last_insert_rowid(handle_); }

Statement::~Statement() { sqlite3_finalize(handle_); }

Statement& Statement::bind(int index, const SqlValue& value) {
    int bound = SQLITE_OK;
    switch (value.kind()) {
        case SqlValue::Kind::whole:
            bound = sqlite3_bind_int64(handle_, index, value.whole());
            break;
        case SqlValue::Kind::real: bound = sqlite3_bind_double(handle_, index, value.real()); break;
        case SqlValue::Kind::text:
            bound = sqlite3_bind_text(handle_, index, value.text().data(),
                                      static_cast<int>(value.text().size()), SQLITE_TRANSIENT);
            break;
        case SqlValue::Kind::null: bound = sqlite3_bind_null(handle_, index); break;
    }
    if (bound != SQLITE_OK && bind_error_.empty()) {
        bind_error_ = message_of(database_);
    }
    return *this;
}

Statement& Statement::bind_all(std::initializer_list<SqlValue> values) {
    int index = 1;
    for (const SqlValue& value : values) {
        bind(index++, value);
    }
    return *this;
}

Result<bool> Statement::step() {
    if (!bind_error_.empty()) {
        return failure(bind_error_);
    }
    const int stepped = sqlite3_step(handle_);
    if (stepped == SQLITE_ROW) {
        return true;
    }
    if (stepped == SQLITE_DONE) {
        return false;
    }
    return failure(message_of(database_));
}

Status Statement::run() {
    const Result<bool> row = step();
    reset();
    if (!row) {
        return failure(row.error());
    }
    return {};
}

void Statement::reset() { sqlite3_reset(handle_); }

bool Statement::is_null(int column) const {
    return sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

std::optional<std::int64_t> Statement::integer(int column) const {
    if (sqlite3_column_type(handle_, column) != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return sqlite3_column_int64(handle_, column);
}

std::optional<double> Statement::real(int column) const {
    const int type = sqlite3_column_type(handle_, column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
        return std::nullopt;
    }
    return sqlite3_column_double(handle_, column);
}

std::optional<std::string> Statement::text(int column) const {
    if (sqlite3_column_type(handle_, column) != SQLITE_TEXT) {
        return std::nullopt;
    }
    const int bytes = sqlite3_column_bytes(handle_, column);
    if (bytes > longest_text) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    return std::string(text == nullptr ? "" : text, static_cast<std::size_t>(bytes));
}
