#include "sqlite_database.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// How long a connection waits for another one's lock before giving up. Storing a comparison
// holds the lock for milliseconds, so two comparisons that store at once wait for each other
// well within this; a lock held far longer (a shell left inside a transaction) ends the wait
// with a message instead of hanging a job.
constexpr int busy_timeout_ms = 30000;

// The longest text read back: paths, compiler strings and command lines are far shorter, and a
// file changed by hand cannot make the tool hold a gigabyte string.
constexpr int longest_text = 1 << 20;

// The first region of a write-ahead log's index: SQLite makes the index this long before any
// connection uses it.
constexpr off_t index_region = 32768;

std::string message_of(sqlite3* handle) {
    if (handle == nullptr) {
        return "out of memory";
    }
    const std::string message = sqlite3_errmsg(handle);
    const int code = sqlite3_extended_errcode(handle) & 0xff;
    const int error = sqlite3_system_errno(handle);
    if (code == SQLITE_FULL || (code == SQLITE_IOERR && error == ENOSPC)) {
        return "the disk is full (" + message + ")";
    }
    if ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN) && error != 0) {
        return message + " (" + std::strerror(error) + ")";
    }
    return message;
}

bool exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` as the path of a "file:" URI, every byte but the plain ones escaped; an absolute path
// after an empty authority.
std::string uri_path(const std::string& path) {
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = path.compare(0, 1, "/") == 0 ? "file://" : "file:";
    for (const char each : path) {
        const auto byte = static_cast<unsigned char>(each);
        if (std::isalnum(byte) || std::strchr("/._-~", each) != nullptr) {
            uri += each;
        } else {
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 15];
        }
    }
    return uri;
}

// SQLite makes a write-ahead-log database's log (-wal) and its index (-shm) beside it when it is
// first used, and the last connection to close removes them; a connection that could not set
// the index up (no room for it on the disk) leaves both behind. An index shorter than its first
// region was never set up, so that no connection uses it, and an empty log holds nothing: those,
// made since this connection opened the file, go.
void remove_unused_log(const std::string& path) {
    struct stat log {};
    struct stat index {};
    const bool has_log = stat((path + "-wal").c_str(), &log) == 0;
    const bool has_index = stat((path + "-shm").c_str(), &index) == 0;
    if ((has_log || has_index) && (!has_log || log.st_size == 0) &&
        (!has_index || index.st_size < index_region)) {
        unlink((path + "-shm").c_str());
        unlink((path + "-wal").c_str());
    }
}

}  // namespace

Status Database::check_writable(const std::string& path) {
    if (exists(path) && access(path.c_str(), W_OK) != 0) {
        return failure(std::strerror(errno));
    }
    const std::string folder = folder_of(path);
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return failure("its folder " + folder + " cannot be written (" + std::strerror(errno) +
                       "), where SQLite keeps its journal or log");
    }
    // Not a block left (root may take the blocks kept back for it): nothing can be added.
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) == 0 &&
        (geteuid() == 0 ? disk.f_bfree : disk.f_bavail) == 0) {
        return failure(std::string("the disk is full (") + std::strerror(ENOSPC) + ")");
    }
    return {};
}

Result<Database> Database::connect(const std::string& name, int flags, bool read_only,
                                   const std::string& new_log_of) {
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    Database database(handle);
    database.new_log_of_ = new_log_of;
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
        database.execute(read_only ? "PRAGMA foreign_keys = ON; PRAGMA query_only = ON"
                                   : "PRAGMA foreign_keys = ON");
    if (!keys) {
        return failure(keys.error());
    }
    return database;
}

Result<Database> Database::open(const std::string& path, Access access) {
    const std::string new_log_of =
        exists(path + "-wal") || exists(path + "-shm") || path == ":memory:" ? "" : path;
    if (access == Access::write) {
        return connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false, new_log_of);
    }
    // A reader opens the file for writing where it may, and then writes nothing (query_only): the
    // last connection to close removes the log files of a write-ahead-log database, which a
    // read-only one would leave beside it. Where it may not (a read-only file, folder or mount),
    // or where a write-ahead log's index cannot be made beside it (a full disk), it opens the file
    // read-only, as immutable where no log or journal says that another connection may be writing
    // it: SQLite then makes no file beside it at all.
    const bool whole = !exists(path + "-wal") && !exists(path + "-journal");
    if (path == ":memory:" || check_writable(path)) {
        Result<Database> database = connect(path, SQLITE_OPEN_READWRITE, true, new_log_of);
        if (database && !whole) {
            return database;
        }
        // Read at once, so that a file that cannot be read this way is read the other way; one
        // that is not a database at all is for the caller to find.
        if (database && (database->number("PRAGMA schema_version") || database->not_a_database())) {
            return database;
        }
    }
    if (whole) {
        return connect(uri_path(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                       true, "");
    }
    return connect(path, SQLITE_OPEN_READONLY, true, new_log_of);
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        new_log_of_ = std::move(other.new_log_of_);
        other.handle_ = nullptr;
        other.new_log_of_.clear();
    }
    return *this;
}

Database::~Database() { close(); }

void Database::close() {
    // A connection that stays open (a statement not yet finalised) may still use its log.
    if (sqlite3_close(handle_) == SQLITE_OK && !new_log_of_.empty()) {
        remove_unused_log(new_log_of_);
    }
    handle_ = nullptr;
    new_log_of_.clear();
}

Status Database::execute(const std::string& sql) {
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return failure(last_error());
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

bool Database::not_a_database() const {
    return (sqlite3_extended_errcode(handle_) & 0xff) == SQLITE_NOTADB;
}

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
        case SqlValue::Kind::blob:
            bound = sqlite3_bind_blob64(handle_, index, value.text().data(), value.text().size(),
                                        SQLITE_TRANSIENT);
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

std::optional<std::string> Statement::blob(int column, std::size_t most) const {
    if (sqlite3_column_type(handle_, column) != SQLITE_BLOB) {
        return std::nullopt;
    }
    const int bytes = sqlite3_column_bytes(handle_, column);
    if (bytes < 0 || static_cast<std::size_t>(bytes) > most) {
        return std::nullopt;
    }
    const auto* data = static_cast<const char*>(sqlite3_column_blob(handle_, column));
    return std::string(data == nullptr ? "" : data, static_cast<std::size_t>(bytes));
}
