// A connection to an SQLite database and its prepared statements, each with one owner and closed
// when the owner goes, and every failure a message. Values read back are checked for their type
// here, so that a file changed by hand cannot pass a text where a number belongs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "result.h"

struct sqlite3;
struct sqlite3_stmt;

class Statement;

// A value to bind to a statement's parameter: NULL (an empty optional), a whole number, a real
// number, a text or bytes (SqlValue::bytes).
class SqlValue {
public:
    enum class Kind { null, whole, real, text, blob };

    SqlValue(std::nullopt_t) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    SqlValue(T value) : kind_(Kind::whole), whole_(static_cast<std::int64_t>(value)) {}
    SqlValue(double value) : kind_(Kind::real), real_(value) {}
    SqlValue(std::string text) : kind_(Kind::text), text_(std::move(text)) {}
    SqlValue(const char* text) : kind_(Kind::text), text_(text) {}
    template <typename T>
    SqlValue(const std::optional<T>& value)
        : SqlValue(value ? SqlValue(*value) : SqlValue(std::nullopt)) {}
    // Bytes bound as a blob, not as a text.
    static SqlValue bytes(std::string bytes) {
        SqlValue value(std::move(bytes));
        value.kind_ = Kind::blob;
        return value;
    }

    Kind kind() const { return kind_; }
    std::int64_t whole() const { return whole_; }
    double real() const { return real_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_ = Kind::null;
    std::int64_t whole_ = 0;
    double real_ = 0;
    std::string text_;
};

class Database {
public:
    // How the file is opened: to read, never created and never written; or to write, created
    // when missing.
    enum class Access { read, write };

    // Opens the database at `path` with the busy timeout and the defensive settings every use
    // here wants; ":memory:" opens an empty one in memory. A reader leaves no file beside it:
    // where the file or its folder cannot be written (a read-only file, folder or mount), or the
    // disk has no room for a log's index, and no log or journal lies beside it, the file holds
    // the whole database and is opened as immutable.
    static Result<Database> open(const std::string& path, Access access);

    // Whether the database at `path` can be written as far as the system allows: the file where
    // it exists, and its folder, where SQLite keeps the log or the journal, with room on its
    // disk; else the reason.
    static Status check_writable(const std::string& path);

    Database(Database&& other) noexcept
        : handle_(other.handle_), new_log_of_(std::move(other.new_log_of_)) {
        other.handle_ = nullptr;
        other.new_log_of_.clear();
    }
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs SQL that returns no rows (one or more statements).
    Status execute(const std::string& sql);
    Result<Statement> prepare(const std::string& sql);
    // A statement's single whole-number result ("PRAGMA user_version", "SELECT count(*) ...").
    Result<std::int64_t> number(const std::string& sql);
    // Copies this database whole into `target` (sqlite3's online backup), replacing its content.
    Status copy_into(Database& target);

    // The last failure's message, as SQLite words it, with the system's reason where a file
    // operation failed ("disk I/O error" alone does not say that the disk is full).
    std::string last_error() const;
    // Whether the last failure was the file not being an SQLite database at all.
    bool not_a_database() const;
    std::int64_t last_insert_id() const;

private:
    explicit Database(sqlite3* handle) : handle_(handle) {}
    // `name` opened with SQLite's `flags` and every setting; `read_only`: writing nothing.
    static Result<Database> connect(const std::string& name, int flags, bool read_only,
                                    const std::string& new_log_of);
    void close();
    sqlite3* handle_ = nullptr;
    // The file's path where its log files (-wal, -shm) were not there when it was opened: what
    // closing it may find of them to remove.
    std::string new_log_of_;
};

// One prepared statement: bind its parameters (from 1), step through its rows, read the columns
// of the current row (from 0).
class Statement {
public:
    Statement(Statement&& other) noexcept : handle_(other.handle_), database_(other.database_) {
        other.handle_ = nullptr;
    }
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds the value to the parameter at `index`; all of `values` to the parameters from 1 on.
    Statement& bind(int index, const SqlValue& value);
    Statement& bind_all(std::initializer_list<SqlValue> values);

    // The next row: true with one, false at the end, or what went wrong (a bind that failed
    // included).
    Result<bool> step();
    // Steps a statement that returns no row, then makes it ready to run again with new values.
    Status run();
    // Makes it ready to run again; the bound values stay until bound anew.
    void reset();

    bool is_null(int column) const;
    // A column's value when it has that type, or nothing: an integer is not a text, and a real
    // number is not an integer. A real column may hold an integer, which SQLite keeps as one.
    std::optional<std::int64_t> integer(int column) const;
    std::optional<double> real(int column) const;
    std::optional<std::string> text(int column) const;
    // A blob column of at most `most` bytes; nothing for another type or a longer one.
    std::optional<std::string> blob(int column, std::size_t most) const;

private:
    friend class Database;
    Statement(sqlite3_stmt* handle, sqlite3* database) : handle_(handle), database_(database) {}
    sqlite3_stmt* handle_ = nullptr;
    sqlite3* database_ = nullptr;
    std::string bind_error_;
};
