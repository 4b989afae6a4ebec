// Adding a comparison to the store: its rows in every table of docs/compare-store.md, in one
// transaction.
#include "comparison_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ending_signals.h"
#include "environment.h"
#include "file_descriptor.h"
#include "store_file.h"

namespace {

using Id = std::int64_t;

// Insertions, each statement prepared on its first use; after the first failure nothing more
// runs and the failure is kept, so that the caller checks once, before it commits.
class Inserts {
public:
    // Keeps a reference, so the database must outlive this object. add_comparison() makes one as a
    // local, so the prepared statements are gone before store_comparison() commits.
    explicit Inserts(Database& database) : database_(database) {}

    // The row id of the row `sql` inserted with `values`; 0 once anything failed.
    Id add(const char* sql, std::initializer_list<SqlValue> values) {
        // Callers hand the 0 on as the parent id of further rows without checking it. That is
        // harmless because those calls end here too, so no row is ever written with a parent of 0.
        if (!error_.empty()) {
            return 0;
        }
        Statement* statement = prepared(sql);
        if (statement == nullptr) {
            return 0;
        }
        // Binding replaces all the values of the earlier use of the statement. The step gives true
        // when a row came back, which here is the upsert's, and false when a plain insertion is
        // done; only then is the last inserted row id the right answer.
        const Result<bool> row = statement->bind_all(values).step();
        // An upsert gives the id of the row it found or made as its RETURNING row.
        const Id id = row && *row ? statement->integer(0).value_or(0) : database_.last_insert_id();
        // The id has been read by now, since resetting ends the returned row. The reset comes
        // before the error check so that the kept statement is ready for its next values either
        // way.
        statement->reset();
        if (!row) {
            error_ = row.error();
            return 0;
        }
        return id;
    }

    // Holds the first failure only: add() returns before it could overwrite it, so the message
    // names the cause and not a consequence.
    const std::string& error() const { return error_; }

private:
    Statement* prepared(const char* sql) {
        // Compares the pointers, not the texts: a statement is found again because callers pass
        // the same named constant each time. Equal text at another address would only be prepared
        // a second time. The list stays as short as the number of insert constants, so a linear
        // search is enough.
        for (auto& [text, statement] : statements_) {
            if (text == sql) {
                return &statement;
            }
        }
        Result<Statement> statement = database_.prepare(sql);
        if (!statement) {
            error_ = statement.error();
            return nullptr;
        }
        statements_.emplace_back(sql, std::move(statement).value());
        // Points into the vector, so it holds only until the next new statement is added, which
        // may move the elements. add() is done with it before it asks for another.
        return &statements_.back().second;
    }

    Database& database_;
    std::vector<std::pair<const char*, Statement>> statements_;
    std::string error_;
};

// The machine's row, shared by every comparison made on it.
constexpr const char* insert_machine =
    "INSERT INTO machine (host, processor, virtual_machine, hypervisor, kernel) "
    "VALUES (?, ?, ?, ?, ?) ON CONFLICT DO UPDATE SET host = excluded.host RETURNING id";

constexpr const char* insert_comparison =
    "INSERT INTO comparison (machine, created, stored, tag, runs, timeout_seconds, looks, stopped, "
    "floor, target_width, max_seconds, run_seconds, processor_pinned, pinning_problem, "
    "fail_if_slower, reading_pairs_per_batch, layout_seed, instrument) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* insert_governor =
    "INSERT INTO governor (comparison, position, name) VALUES (?, ?, ?)";
constexpr const char* insert_reading_batch =
    "INSERT INTO reading_batch (comparison, position, ticks) VALUES (?, ?, ?)";
constexpr const char* insert_runner_session =
    "INSERT INTO runner_session (comparison, sha256, placements, sweeps, ticks_per_second, "
    "planned_seconds, deadline_seconds, block_seconds, slots_planned, slots_run, "
    "stopped_at_deadline, seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* insert_runner_fallback =
    "INSERT INTO runner_fallback (comparison, position, path, reason) VALUES (?, ?, ?, ?)";

constexpr const char* insert_executable =
    "INSERT INTO executable (comparison, position, name, path, sha256, build_record_problem, "
    "loaded_from, measured_at, processor, reading_pairs_per_batch, paired, can_reach_level, "
    "verdict_floor, geomean_ratio, geomean_paired_value, geomean_paired_low, geomean_paired_high, "
    "geomean_paired_confidence, geomean_net_ratio, geomean_net_labels, counts_problem, "
    "counts_simulated, stored_from) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* insert_executable_batch =
    "INSERT INTO executable_reading_batch (executable, position, ticks) VALUES (?, ?, ?)";
constexpr const char* insert_build_string =
    "INSERT INTO build_string (executable, kind, position, text) VALUES (?, ?, ?, ?)";
constexpr const char* insert_run =
    "INSERT INTO run (executable, round, layout, padding, reading_cost) VALUES (?, ?, ?, ?, ?)";
constexpr const char* insert_figure = "INSERT INTO figure (run, label, ticks) VALUES (?, ?, ?)";
constexpr const char* insert_layout =
    "INSERT INTO layout (executable, position, path, byte_offset) VALUES (?, ?, ?, ?)";
constexpr const char* insert_left_out =
    "INSERT INTO left_out_layout (executable, position, path, reason, every_variant) "
    "VALUES (?, ?, ?, ?, ?)";
constexpr const char* insert_count =
    "INSERT INTO label_count (executable, label, calls, instructions, branch_misses, l1_misses, "
    "ll_misses) VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char* insert_runner_build =
    "INSERT INTO runner_build (executable, archive_path, archive_sha256, compiler, compiler_id, "
    "compiler_version, compiler_path, build_type, flags, executable_sha256) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* insert_runner_copy =
    "INSERT INTO runner_copy (executable, position, byte_offset, address) VALUES (?, ?, ?, ?)";
constexpr const char* insert_runner_block =
    "INSERT INTO runner_block (executable, position, slot, label, copy, calls, ticks, empty_spans, "
    "empty_ticks, started, kept_calls, kept_ticks) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// An archive already there (of this or another comparison) is the same bytes: its key is their
// digest.
constexpr const char* insert_archive =
    "INSERT INTO kernel_archive (sha256, bytes) VALUES (?, ?) ON CONFLICT (sha256) DO NOTHING";
constexpr const char* insert_whole_run =
    "INSERT INTO whole_run_figure (executable, label, ticks) VALUES (?, ?, ?)";
constexpr const char* insert_row =
    "INSERT INTO row_result (executable, label, ratio, u, p_value, exact, "
    "paired_positive_rank_sum, paired_nonzero, paired_p_value, paired_exact, verdict_test, "
    "adjusted_p_value, verdict, paired_value, paired_low, paired_high, paired_confidence, "
    "net_ratio, same_code, count_ratio) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// One member of an estimate, or NULL where there is no estimate. T appears only in the result, so
// the caller has to name it, while the kind of member pointer is deduced.
template <typename T, typename Member>
std::optional<T> member_of(const std::optional<Estimate>& estimate, Member member) {
    return estimate ? std::optional<T>((*estimate).*member) : std::nullopt;
}

void add_session(Inserts& out, const StoredComparison& comparison, Id id) {
    const Session& session = comparison.session;
    for (std::size_t i = 0; i < session.environment.governors.size(); ++i) {
        out.add(insert_governor, {id, i, session.environment.governors[i]});
    }
    for (std::size_t i = 0; i < session.reading_cost.batches.size(); ++i) {
        out.add(insert_reading_batch, {id, i, session.reading_cost.batches[i]});
    }
    if (session.runner) {
        const RunnerSession& runner = *session.runner;
        out.add(insert_runner_session,
                {id, runner.sha256, runner.placements, runner.sweeps, runner.ticks_per_second,
                 runner.planned_seconds, runner.deadline_seconds, runner.block_seconds,
                 runner.slots_planned, runner.slots_run, runner.stopped_at_deadline,
                 runner.seconds});
    }
    for (std::size_t i = 0; i < session.runner_fallbacks.size(); ++i) {
        const RunnerFallback& fallback = session.runner_fallbacks[i];
        out.add(insert_runner_fallback,
                {id, i, fallback.path.empty() ? std::optional<std::string>() : fallback.path,
                 fallback.reason});
    }
}

// Whether the program keeps a reading cost of its own: one loaded from an earlier comparison, or
// measured in the kernel runner (its blocks' empty spans); one run now in whole runs subtracts
// its comparison's.
bool own_reading_cost(const Program& program) {
    return !program.loaded_from.empty() || program.runner.has_value();
}

// Where a stored build measured again was stored, as the executable's stored_from says it.
std::string stored_from_text(const StoredBuild& stored) {
    std::string text = stored.store + ", comparison " + std::to_string(stored.comparison);
    return stored.tag.empty() ? text : text + " (tag " + stored.tag + ")";
}

// NULL when counting was not asked for, "" when the labels were counted, else why they were not.
std::optional<std::string> counts_problem(const InstructionCounts& counts) {
    // Three cases stay apart: not counted with no problem gives NULL, counted with no problem
    // gives "", and not counted with a problem gives its text.
    if (!counts.counted && counts.problem.empty()) {
        return std::nullopt;
    }
    return counts.problem;
}

Id add_executable_row(Inserts& out, const StoredExecutable& executable, std::size_t position,
                      Id comparison) {
    const Program& program = executable.program;
    const bool loaded = !program.loaded_from.empty();
    const StoredCandidate* candidate =
        executable.against_baseline ? &*executable.against_baseline : nullptr;
    // The candidate's columns, NULL for the baseline; the geometric mean's estimate NULL where
    // the rounds did not pair the builds.
    const auto of_candidate = [&](auto value) {
        return candidate != nullptr ? std::optional(value(*candidate)) : std::nullopt;
    };
    const Estimate* paired_mean = candidate != nullptr && candidate->geometric_mean.paired_ratio
                                      ? &*candidate->geometric_mean.paired_ratio
                                      : nullptr;
    const auto of_paired_mean = [&](double Estimate::*member) {
        return paired_mean != nullptr ? std::optional(paired_mean->*member) : std::nullopt;
    };
    const std::optional<std::string> counts = counts_problem(executable.findings.counts);
    return out.add(
        insert_executable,
        {comparison,
         position,
         executable.name,
         program.path,
         program.sha256.empty() ? std::optional<std::string>() : program.sha256,
         program.build.problem,
         loaded ? std::optional(program.loaded_from) : std::nullopt,
         program.measured_at,
         program.processor,
         own_reading_cost(program) ? std::optional(program.reading_cost.pairs_per_batch)
                                   : std::nullopt,
         of_candidate([](const StoredCandidate& c) { return c.paired; }),
         of_candidate([](const StoredCandidate& c) { return c.can_reach_level; }),
         of_candidate([](const StoredCandidate& c) { return c.floor; }),
         candidate != nullptr ? candidate->geometric_mean.ratio : std::nullopt,
         of_paired_mean(&Estimate::value),
         of_paired_mean(&Estimate::low),
         of_paired_mean(&Estimate::high),
         of_paired_mean(&Estimate::confidence),
         candidate != nullptr ? candidate->geometric_mean.net_ratio : std::nullopt,
         of_candidate([](const StoredCandidate& c) { return c.geometric_mean.net_labels; }),
         counts,
         counts ? std::optional(executable.findings.counts.simulated) : std::nullopt,
         program.stored ? std::optional(stored_from_text(*program.stored)) : std::nullopt});
}

void add_program(Inserts& out, const Program& program, const InstructionCounts& counts,
                 Id executable) {
    for (std::size_t i = 0; i < program.build.compiler.size(); ++i) {
        out.add(insert_build_string, {executable, "compiler", i, program.build.compiler[i]});
    }
    for (std::size_t i = 0; i < program.build.command_lines.size(); ++i) {
        out.add(insert_build_string,
                {executable, "command line", i, program.build.command_lines[i]});
    }
    if (own_reading_cost(program)) {
        for (std::size_t i = 0; i < program.reading_cost.batches.size(); ++i) {
            out.add(insert_executable_batch, {executable, i, program.reading_cost.batches[i]});
        }
    }
    for (std::size_t round = 0; round < program.runs.size(); ++round) {
        const auto layout = round < program.run_layouts.size()
                                ? std::optional(program.run_layouts[round])
                                : std::nullopt;
        const auto padding = round < program.run_paddings.size()
                                 ? std::optional(program.run_paddings[round])
                                 : std::nullopt;
        const auto cost = round < program.run_reading_costs.size()
                              ? std::optional(program.run_reading_costs[round])
                              : std::nullopt;
        const Id run = out.add(insert_run, {executable, round, layout, padding, cost});
        for (std::size_t label = 0; label < label_count; ++label) {
            out.add(insert_figure, {run, label, program.runs[round][label]});
        }
    }
    for (std::size_t i = 0; i < program.layouts.size(); ++i) {
        out.add(insert_layout, {executable, i, program.layouts[i].path, program.layouts[i].offset});
    }
    for (std::size_t i = 0; i < program.left_out_layouts.size(); ++i) {
        const LeftOutLayout& left = program.left_out_layouts[i];
        out.add(insert_left_out, {executable, i, left.path, left.reason, left.all});
    }
    if (counts.counted) {
        for (std::size_t label = 0; label < label_count; ++label) {
            const LabelCount& count = counts.labels[label];
            const bool simulated = counts.simulated;
            out.add(insert_count, {executable, label, count.calls, count.instructions,
                                   simulated ? std::optional(count.branch_misses) : std::nullopt,
                                   simulated ? std::optional(count.l1_misses) : std::nullopt,
                                   simulated ? std::optional(count.ll_misses) : std::nullopt});
        }
    }
}

// A build measured in the kernel runner: its archive, copies and blocks, and its whole run.
void add_runner_build(Inserts& out, const Program& program, Id executable) {
    if (program.whole_run) {
        for (std::size_t label = 0; label < label_count; ++label) {
            out.add(insert_whole_run, {executable, label, (*program.whole_run)[label]});
        }
    }
    if (!program.runner) {
        return;
    }
    const RunnerBuild& runner = *program.runner;
    const KernelArchive& archive = runner.archive;
    out.add(insert_runner_build,
            {executable, archive.path, archive.sha256, archive.compiler, archive.compiler_id,
             archive.compiler_version, archive.compiler_path, archive.build_type, archive.flags,
             archive.executable_sha256});
    for (std::size_t i = 0; i < runner.copies.size(); ++i) {
        out.add(insert_runner_copy,
                {executable, i, runner.copies[i].offset, runner.copies[i].address});
    }
    for (std::size_t i = 0; i < runner.blocks.size(); ++i) {
        const MeasuredBlock& block = runner.blocks[i];
        // A block measured before the kept calls were told apart (a loaded baseline's) has none.
        const bool kept = block.kept_calls > 0;
        out.add(insert_runner_block,
                {executable, i, block.slot, block.label, block.copy, block.calls, block.ticks,
                 block.empty_spans, block.empty_ticks, block.started,
                 kept ? SqlValue(block.kept_calls) : SqlValue(std::nullopt),
                 kept ? SqlValue(block.kept_ticks) : SqlValue(std::nullopt)});
    }
}

// Writes a row for every label, also for one without a ratio, whose column is then NULL. The
// baseline has no such rows.
void add_rows(Inserts& out, const StoredCandidate& candidate, Id executable) {
    for (std::size_t label = 0; label < label_count; ++label) {
        const StoredRow& row = candidate.rows[label];
        // The first two values are optional within the test itself, so they can be NULL although a
        // test was made; the p-value and its exactness are NULL only without a test.
        const std::optional<StoredRow::Paired>& test = row.paired_test;
        out.add(insert_row, {executable,
                             label,
                             row.ratio,
                             row.u,
                             row.p_value,
                             row.exact,
                             test ? test->positive_rank_sum : std::nullopt,
                             test ? test->nonzero : std::nullopt,
                             test ? std::optional(test->p_value) : std::nullopt,
                             test ? std::optional(test->exact) : std::nullopt,
                             row.verdict_test,
                             row.adjusted_p_value,
                             row.verdict,
                             member_of<double>(row.paired_ratio, &Estimate::value),
                             member_of<double>(row.paired_ratio, &Estimate::low),
                             member_of<double>(row.paired_ratio, &Estimate::high),
                             member_of<double>(row.paired_ratio, &Estimate::confidence),
                             row.net_ratio,
                             row.same_code,
                             row.count_ratio});
    }
}

Result<Id> add_comparison(Database& database, const StoredComparison& comparison) {
    Inserts out(database);
    const Session& session = comparison.session;
    const Environment& environment = session.environment;
    const Id machine = out.add(insert_machine, {environment.host, environment.processor,
                                                environment.virtual_machine, environment.hypervisor,
                                                environment.kernel});
    const Id id = out.add(
        insert_comparison,
        {machine, session.created, comparison.stored, comparison.tag, session.runs,
         session.timeout_seconds, session.looks, stop_reason_name(session.stop_reason),
         session.stopping.floor, session.stopping.target_width, session.stopping.max_seconds,
         session.run_seconds,
         session.processor_pinned >= 0 ? std::optional(session.processor_pinned) : std::nullopt,
         session.pinning_problem, comparison.fail_if_slower, session.reading_cost.pairs_per_batch,
         session.layout_seed, instrument_name(session.instrument)});
    add_session(out, comparison, id);
    for (std::size_t position = 0; position < comparison.executables.size(); ++position) {
        const StoredExecutable& executable = comparison.executables[position];
        const Id row = add_executable_row(out, executable, position, id);
        add_program(out, executable.program, executable.findings.counts, row);
        add_runner_build(out, executable.program, row);
        if (executable.against_baseline) {
            add_rows(out, *executable.against_baseline, row);
        }
    }
    for (const ArchiveContent& archive : comparison.archives) {
        out.add(insert_archive, {archive.sha256, SqlValue::bytes(archive.bytes)});
    }
    if (!out.error().empty()) {
        return failure(out.error());
    }
    return id;
}

// The comparison added to the open store at `path` in one transaction, its schema brought up to
// date in the same one.
Result<Id> add_in_one_transaction(Database& database, const std::string& path,
                                  const StoredComparison& comparison) {
    Result<Transaction> transaction = Transaction::begin(database, true);
    if (!transaction) {
        return failure(path + ": cannot store the comparison: " + transaction.error());
    }
    const Status current = make_schema_current(database, path);
    if (!current) {
        return failure(current.error());
    }
    const Result<Id> id = add_comparison(database, comparison);
    if (!id) {
        return failure(path + ": cannot store the comparison: " + id.error());
    }
    const Status committed = transaction->commit();
    if (!committed) {
        return failure(path + ": cannot store the comparison: " + committed.error());
    }
    return *id;
}

// A new store's file while it is made: hidden beside its place and named after it (one left by a
// crash says where it came from), with the mode SQLite gives a file it creates; removed with the
// journal and log SQLite keeps beside it unless it took its place, also when a signal ends the
// tool meanwhile.
class NewStoreFile {
public:
    explicit NewStoreFile(const std::string& target) {
        const std::size_t slash = target.rfind('/');
        const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
        // Kept well inside the usual 255-byte limit of a file name.
        std::string path =
            target.substr(0, name) + "." + target.substr(name).substr(0, 200) + ".XXXXXX";
        const EndingSignalsHeld held;
        const int descriptor = mkostemp(path.data(), O_CLOEXEC);
        if (descriptor < 0) {
            return;
        }
        const mode_t mask = umask(0);
        umask(mask);
        const bool made = fchmod(descriptor, 0644 & ~mask) == 0;
        const int error = errno;
        close(descriptor);
        for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
            removed_.push_back(std::make_unique<RemovedOnSignal>(path + suffix));
        }
        path_ = path;
        if (!made) {
            remove_all();
            errno = error;
        }
    }
    ~NewStoreFile() { remove_all(); }
    NewStoreFile(const NewStoreFile&) = delete;
    NewStoreFile& operator=(const NewStoreFile&) = delete;

    // Empty when no file could be made; errno then says why.
    const std::string& path() const { return path_; }

    // Gives the file the name `target` unless a file already has it: false with errno set
    // (EEXIST when one has).
    bool take_place_of(const std::string& target) {
        int moved = renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system that cannot rename without replacing: a second link never replaces.
            moved = link(path_.c_str(), target.c_str());
        }
        if (moved != 0) {
            return false;
        }
        // The new name reaches the disk with the folder.
        const std::size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        const FileDescriptor entries(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (entries.valid()) {
            fsync(entries.get());
        }
        remove_all();
        return true;
    }

private:
    void remove_all() {
        if (!path_.empty()) {
            for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
                unlink((path_ + suffix).c_str());
            }
        }
        path_.clear();
        removed_.clear();
    }

    std::string path_;
    std::vector<std::unique_ptr<RemovedOnSignal>> removed_;
};

// A new store at `path`, which did not exist, made whole under another name with the comparison in
// it, and given its name only then: one that cannot be made (a full disk) leaves no file behind,
// and no file ever holds half a store. Nothing when another process made a store there
// meanwhile, which the comparison then goes into.
Result<std::optional<Id>> store_in_new_file(const std::string& path,
                                            const StoredComparison& comparison) {
    NewStoreFile file(path);
    if (file.path().empty()) {
        return failure(path + ": cannot be created: " + std::strerror(errno));
    }
    Id id = 0;
    {
        Result<Database> database = Database::open(file.path(), Database::Access::write);
        if (!database) {
            return failure(path + ": cannot be created: " + database.error());
        }
        const Result<Id> added = add_in_one_transaction(*database, path, comparison);
        if (!added) {
            return failure(added.error());
        }
        id = *added;
        // Committed through the rollback journal, all of it in the file; the log from here on.
        const Status logged = database->execute("PRAGMA journal_mode = WAL");
        if (!logged) {
            return failure(path + ": cannot be created: " + logged.error());
        }
    }
    if (!file.take_place_of(path)) {
        if (errno == EEXIST) {
            return std::optional<Id>();
        }
        return failure(path + ": cannot be created: " + std::strerror(errno));
    }
    return std::optional<Id>(id);
}

}  // namespace

Result<std::int64_t> store_comparison(const std::string& path, const StoredComparison& comparison) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 && errno == ENOENT) {
        const Result<std::optional<Id>> made = store_in_new_file(path, comparison);
        if (!made) {
            return failure(made.error());
        }
        if (*made) {
            return **made;
        }
    }
    Result<Database> database = open_store_for_writing(path);
    if (!database) {
        return failure(database.error());
    }
    return add_in_one_transaction(*database, path, comparison);
}
