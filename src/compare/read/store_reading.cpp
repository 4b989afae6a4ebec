// Reading comparisons back from the store. Every value is checked for its type and range as it is
// read: a store is a file, and anyone may have changed it by hand.
#include <cstdint>
#include <functional>
#include <limits>

#include "block_figures.h"
#include "comparison_store.h"
#include "file_digest.h"
#include "kernel_archive.h"
#include "recorded_text.h"
#include "store_file.h"

namespace {

using Id = std::int64_t;

// The columns of a statement's current row, each checked for what it must be; the first one that
// is not makes the whole row unsound.
class Columns {
public:
    // Holds only a reference to the statement, so the values read are those of the row it stands
    // on now; each_row makes a new object after every step, which also starts the soundness
    // afresh.
    explicit Columns(const Statement& row) : row_(row) {}

    bool sound() const { return sound_; }

    std::int64_t whole(int column, std::int64_t least = 0,
                       std::int64_t most = std::numeric_limits<std::int64_t>::max()) {
        return optional_whole(column, least, most, false).value_or(0);
    }
    std::optional<std::int64_t> optional_whole(
        int column, std::int64_t least = 0,
        std::int64_t most = std::numeric_limits<std::int64_t>::max(), bool may_be_null = true) {
        if (row_.is_null(column)) {
            sound_ = sound_ && may_be_null;
            return std::nullopt;
        }
        const std::optional<std::int64_t> value = row_.integer(column);
        if (!value || *value < least || *value > most) {
            sound_ = false;
            return std::nullopt;
        }
        return value;
    }
    bool flag(int column) { return whole(column, 0, 1) == 1; }
    std::optional<bool> optional_flag(int column) {
        const std::optional<std::int64_t> value = optional_whole(column, 0, 1);
        return value ? std::optional<bool>(*value == 1) : std::nullopt;
    }
    double real(int column) { return optional_real(column, false).value_or(0); }
    std::optional<double> optional_real(int column, bool may_be_null = true) {
        if (row_.is_null(column)) {
            sound_ = sound_ && may_be_null;
            return std::nullopt;
        }
        const std::optional<double> value = row_.real(column);
        sound_ = sound_ && value.has_value();
        return value;
    }
    std::string text(int column) { return optional_text(column, false).value_or(""); }
    std::optional<std::string> optional_text(int column, bool may_be_null = true) {
        if (row_.is_null(column)) {
            sound_ = sound_ && may_be_null;
            return std::nullopt;
        }
        const std::optional<std::string> value = row_.text(column);
        sound_ = sound_ && value.has_value();
        return value;
    }
    // Bytes of at most `most`.
    std::optional<std::string> bytes(int column, std::size_t most) {
        std::optional<std::string> value = row_.blob(column, most);
        sound_ = sound_ && value.has_value();
        return value;
    }
    // A text that must be as `is` has it (a time, a digest).
    std::string text_that(int column, bool (*is)(const std::string&)) {
        return optional_text_that(column, is, false).value_or("");
    }
    std::optional<std::string> optional_text_that(int column, bool (*is)(const std::string&),
                                                  bool may_be_null = true) {
        const std::optional<std::string> value = optional_text(column, may_be_null);
        sound_ = sound_ && (!value || is(*value));
        return value;
    }
    // A text that must be one of `names`.
    std::string one_of(int column, std::initializer_list<const char*> names) {
        const std::string value = text(column);
        for (const char* name : names) {
            if (value == name) {
                return value;
            }
        }
        sound_ = false;
        return value;
    }
    // An estimate in four columns from `first`: all NULL, or all numbers.
    std::optional<Estimate> optional_estimate(int first) {
        if (row_.is_null(first) && row_.is_null(first + 1) && row_.is_null(first + 2) &&
            row_.is_null(first + 3)) {
            return std::nullopt;
        }
        return Estimate{real(first), real(first + 1), real(first + 2), real(first + 3)};
    }

private:
    const Statement& row_;
    // Goes from true to false and never back, so a reader can take all its columns and have them
    // judged once at the end.
    bool sound_ = true;
};

// Runs a query with its values bound and hands each row to `each`, which says whether the row was
// sound; stops at the first failure with a message naming what was being read.
Status each_row(Database& database, const char* sql, std::initializer_list<SqlValue> values,
                const char* what, const std::function<bool(Columns&)>& each) {
    Result<Statement> statement = database.prepare(sql);
    if (!statement) {
        return failure("cannot read " + std::string(what) + ": " + statement.error());
    }
    // A bind that fails is not lost here: the statement keeps the error and the first step()
    // returns it.
    statement->bind_all(values);
    for (;;) {
        const Result<bool> row = statement->step();
        if (!row) {
            return failure("cannot read " + std::string(what) + ": " + row.error());
        }
        // A query without rows succeeds. Callers that need rows, or a fixed number of them, count
        // them and check after this returns.
        if (!*row) {
            return {};
        }
        Columns columns(*statement);
        // The callback has to run before sound() is asked, as it is the callback that reads the
        // columns. By then it may have stored the row in its target, so after a failure the target
        // holds unsound data and has to be dropped.
        if (!each(columns) || !columns.sound()) {
            return failure("damaged: " + std::string(what) + " are not as the schema has them");
        }
    }
}

constexpr const char* select_comparisons =
    "SELECT c.id, c.created, c.stored, c.tag, c.runs, c.timeout_seconds, c.looks, c.stopped, "
    "c.floor, c.target_width, c.max_seconds, c.run_seconds, c.processor_pinned, "
    "c.pinning_problem, c.fail_if_slower, c.reading_pairs_per_batch, c.layout_seed, m.host, "
    "m.processor, m.virtual_machine, m.hypervisor, m.kernel, c.instrument "
    "FROM comparison c JOIN machine m ON m.id = c.machine "
    "WHERE ?1 IS NULL OR c.id = ?1 ORDER BY c.created, c.id";

bool read_comparison_row(Columns& row, StoredComparison& into) {
    Session& session = into.session;
    Environment& environment = session.environment;
    into.id = row.whole(0);
    session.created = row.text_that(1, is_utc_time);
    into.stored = row.text_that(2, is_utc_time);
    into.tag = row.text(3);
    session.runs = static_cast<unsigned>(row.whole(4, 0, UINT32_MAX));
    session.timeout_seconds = row.real(5);
    session.looks = static_cast<unsigned>(row.whole(6, 1, UINT32_MAX));
    const std::optional<StopReason> stopped = stop_reason_named(row.text(7));
    session.stop_reason = stopped.value_or(StopReason::unpaired);
    session.stopping.floor = row.real(8);
    session.stopping.target_width = row.real(9);
    session.stopping.max_seconds = row.real(10);
    session.run_seconds = row.real(11);
    session.processor_pinned =
        static_cast<int>(row.optional_whole(12, 0, std::numeric_limits<int>::max()).value_or(-1));
    session.pinning_problem = row.text(13);
    into.fail_if_slower = row.optional_real(14);
    session.reading_cost.pairs_per_batch = static_cast<std::uint32_t>(row.whole(15, 1, UINT32_MAX));
    session.layout_seed = static_cast<std::uint64_t>(row.optional_whole(16).value_or(0));
    environment.host = row.text(17);
    environment.processor = row.text(18);
    environment.virtual_machine = row.flag(19);
    environment.hypervisor = row.text(20);
    environment.kernel = row.text(21);
    const std::optional<Instrument> instrument = instrument_named(row.text(22));
    session.instrument = instrument.value_or(Instrument::whole_runs);
    return stopped.has_value() && instrument.has_value();
}

// The order by position is needed: read_executable_row takes the first row as the baseline and
// compares each position with the number of executables read so far.
constexpr const char* select_executables =
    "SELECT id, position, name, path, sha256, build_record_problem, loaded_from, measured_at, "
    "processor, reading_pairs_per_batch, paired, can_reach_level, verdict_floor, geomean_ratio, "
    "geomean_paired_value, geomean_paired_low, geomean_paired_high, geomean_paired_confidence, "
    "geomean_net_ratio, geomean_net_labels, counts_problem, counts_simulated "
    "FROM executable WHERE comparison = ? ORDER BY position";

// One executable's row; `ids` gets its id in the store.
bool read_executable_row(Columns& row, std::vector<StoredExecutable>& into, std::vector<Id>& ids) {
    StoredExecutable executable;
    Program& program = executable.program;
    ids.push_back(row.whole(0));
    const bool in_order = row.whole(1) == static_cast<std::int64_t>(into.size());
    executable.name = row.text(2);
    program.path = row.text(3);
    program.sha256 = row.optional_text_that(4, is_sha256_digest).value_or("");
    program.build.problem = row.text(5);
    program.loaded_from = row.optional_text(6).value_or("");
    program.measured_at = row.text_that(7, is_utc_time);
    program.processor = row.text(8);
    program.reading_cost.pairs_per_batch =
        static_cast<std::uint32_t>(row.optional_whole(9, 1, UINT32_MAX).value_or(0));
    const std::optional<bool> paired = row.optional_flag(10);
    // The baseline has no comparison with itself; every candidate has one.
    const bool candidate = !into.empty();
    if (paired.has_value() != candidate) {
        return false;
    }
    if (candidate) {
        StoredCandidate against;
        against.paired = *paired;
        against.can_reach_level = row.flag(11);
        against.floor = row.real(12);
        against.geometric_mean.ratio = row.optional_real(13);
        against.geometric_mean.paired_ratio = row.optional_estimate(14);
        against.geometric_mean.net_ratio = row.optional_real(18);
        against.geometric_mean.net_labels = row.whole(19, 0, label_count);
        executable.against_baseline = against;
    }
    const std::optional<std::string> problem = row.optional_text(20);
    if (problem) {
        InstructionCounts& counts = executable.findings.counts;
        counts.problem = *problem;
        counts.counted = problem->empty();
        counts.simulated = row.flag(21);
    }
    into.push_back(std::move(executable));
    return in_order;
}

constexpr const char* select_build_strings =
    "SELECT kind, text FROM build_string WHERE executable = ? ORDER BY kind, position";

constexpr const char* select_rows =
    "SELECT label, ratio, u, p_value, exact, paired_positive_rank_sum, paired_nonzero, "
    "paired_p_value, paired_exact, verdict_test, adjusted_p_value, verdict, paired_value, "
    "paired_low, paired_high, paired_confidence, net_ratio, same_code, count_ratio "
    "FROM row_result WHERE executable = ? ORDER BY label";

bool read_row(Columns& row, StoredCandidate& into, std::size_t& count) {
    if (count >= label_count || row.whole(0) != static_cast<std::int64_t>(count)) {
        return false;
    }
    StoredRow& result = into.rows[count++];
    result.ratio = row.optional_real(1);
    result.u = row.real(2);
    result.p_value = row.real(3);
    result.exact = row.flag(4);
    if (row.optional_real(7)) {
        result.paired_test = StoredRow::Paired{row.optional_real(5), row.optional_whole(6),
                                               row.real(7), row.flag(8)};
    }
    result.verdict_test = row.one_of(9, {"low-third swap", "signed-rank", "rank-sum",
                                         "placement sign-flip", "placement rank-sum"});
    result.adjusted_p_value = row.real(10);
    result.verdict = row.one_of(11, {"faster", "slower", "no clear difference"});
    result.paired_ratio = row.optional_estimate(12);
    result.net_ratio = row.optional_real(16);
    result.same_code = row.optional_flag(17);
    result.count_ratio = row.optional_real(18);
    return true;
}

// Reads the executables of `comparison` with their build records and rows.
Status read_executables(Database& database, StoredComparison& comparison, std::vector<Id>& ids) {
    Status status = each_row(database, select_executables, {comparison.id}, "its executables",
                             [&](Columns& row) {
                                 return read_executable_row(row, comparison.executables, ids);
                             });
    // each_row takes an empty result as success, so a comparison without even a baseline has to be
    // caught here.
    if (status && comparison.executables.empty()) {
        return failure("damaged: comparison " + std::to_string(comparison.id) +
                       " has no executables");
    }
    // The list is complete before this loop starts, so the reference to an executable stays valid
    // while its strings and rows are added. A failed status ends the loop and keeps its message.
    for (std::size_t i = 0; status && i < ids.size(); ++i) {
        StoredExecutable& executable = comparison.executables[i];
        status = each_row(database, select_build_strings, {ids[i]}, "its build records",
                          [&](Columns& row) {
                              // An unknown kind lands among the command lines, but one_of has
                              // marked the row unsound by then and the read fails.
                              const std::string kind = row.one_of(0, {"compiler", "command line"});
                              (kind == "compiler" ? executable.program.build.compiler
                                                  : executable.program.build.command_lines)
                                  .push_back(row.text(1));
                              return true;
                          });
        if (status && executable.against_baseline) {
            std::size_t count = 0;
            status = each_row(database, select_rows, {ids[i]}, "its rows", [&](Columns& row) {
                return read_row(row, *executable.against_baseline, count);
            });
            // read_row catches gaps and surplus rows, but a list cut off at its end, say after
            // label 8, just stops; only the count shows it.
            if (status && count != label_count) {
                status = failure("damaged: a candidate of comparison " +
                                 std::to_string(comparison.id) + " lacks rows");
            }
        }
    }
    return status;
}

// A list of reading-cost batches, in order.
Status read_batches(Database& database, const char* sql, Id owner, std::vector<double>& into) {
    return each_row(database, sql, {owner}, "its reading-cost batches", [&](Columns& row) {
        // The position is compared with the length of `into`, so the list must be empty when the
        // call starts. The query has to select the position first and the ticks second.
        const bool in_order = row.whole(0) == static_cast<std::int64_t>(into.size());
        const double ticks = row.real(1);
        into.push_back(ticks);
        return in_order && ticks >= 0;
    });
}

constexpr const char* select_runs =
    "SELECT r.round, r.layout, r.padding, f.label, f.ticks, r.reading_cost FROM run r "
    "JOIN figure f ON f.run = r.id WHERE r.executable = ? ORDER BY r.round, f.label";

// Each run's figures, layout, padding and reading cost: rounds from 0 in order, each with the
// eleven figures; the layouts, paddings and costs given for every run or for none.
Status read_runs(Database& database, Id executable, Program& program) {
    std::size_t figures = 0;  // of the run being read
    std::size_t with_layout = 0;
    std::size_t with_padding = 0;
    std::size_t with_cost = 0;
    const Status status =
        each_row(database, select_runs, {executable}, "its runs", [&](Columns& row) {
            const std::int64_t round = row.whole(0);
            if (figures == 0) {
                if (round != static_cast<std::int64_t>(program.runs.size())) {
                    return false;
                }
                program.runs.push_back({});
                const std::optional<std::int64_t> layout = row.optional_whole(1);
                const std::optional<std::int64_t> padding = row.optional_whole(2);
                const std::optional<double> cost = row.optional_real(5);
                with_layout += layout.has_value();
                with_padding += padding.has_value();
                with_cost += cost.has_value();
                program.run_layouts.push_back(static_cast<std::size_t>(layout.value_or(0)));
                program.run_paddings.push_back(static_cast<std::size_t>(padding.value_or(0)));
                program.run_reading_costs.push_back(cost.value_or(0));
                if (cost && !(*cost >= 0)) {
                    return false;
                }
            }
            if (round + 1 != static_cast<std::int64_t>(program.runs.size()) ||
                row.whole(3) != static_cast<std::int64_t>(figures)) {
                return false;
            }
            program.runs.back()[figures] = static_cast<std::uint32_t>(row.whole(4, 0, UINT32_MAX));
            figures = (figures + 1) % label_count;
            return true;
        });
    if (!status) {
        return status;
    }
    const std::size_t runs = program.runs.size();
    if (figures != 0 || (with_layout != 0 && with_layout != runs) ||
        (with_padding != 0 && with_padding != runs) || (with_cost != 0 && with_cost != runs)) {
        return failure(
            "damaged: its runs are not eleven figures each, with a layout, a padding and a "
            "reading cost for every run or for none");
    }
    if (with_cost == 0) {
        program.run_reading_costs.clear();
    }
    if (with_layout == 0) {
        program.run_layouts.clear();
    }
    if (with_padding == 0) {
        program.run_paddings.clear();
    }
    return {};
}

// Needs the runs read first, as its last check goes through the layouts they name.
Status read_layouts(Database& database, Id executable, Program& program) {
    Status status = each_row(
        database,
        "SELECT position, path, byte_offset FROM layout WHERE executable = ? ORDER BY position",
        {executable}, "its layouts", [&](Columns& row) {
            const bool in_order = row.whole(0) == static_cast<std::int64_t>(program.layouts.size());
            const std::string path = row.text(1);
            // Not to be run again: no identity to check.
            program.layouts.push_back({path, static_cast<std::uint64_t>(row.whole(2)), {}});
            return in_order;
        });
    if (status) {
        status =
            each_row(database,
                     "SELECT path, reason, every_variant FROM left_out_layout WHERE executable = ? "
                     "ORDER BY position",
                     {executable}, "its layouts left out", [&](Columns& row) {
                         const std::string path = row.text(0);
                         const std::string reason = row.text(1);
                         program.left_out_layouts.push_back({path, reason, row.flag(2)});
                         return true;
                     });
    }
    if (!status) {
        return status;
    }
    // Run layouts are indexes into the list of layouts, so this waits until that list is complete:
    // with three layouts, 0 to 2 pass and 3 is refused.
    for (const std::size_t layout : program.run_layouts) {
        if (layout >= program.layouts.size()) {
            return failure("damaged: a run's layout is not one of its executable's layouts");
        }
    }
    return {};
}

Status read_counts(Database& database, Id executable, InstructionCounts& counts) {
    // read_executable_row has set this flag from the executable's own row; where nothing was
    // counted there is nothing to query or to miss.
    if (!counts.counted) {
        return {};
    }
    std::size_t count = 0;
    const Status status = each_row(
        database,
        "SELECT label, calls, instructions, branch_misses, l1_misses, ll_misses FROM label_count "
        "WHERE executable = ? ORDER BY label",
        {executable}, "its counts", [&](Columns& row) {
            if (count >= label_count || row.whole(0) != static_cast<std::int64_t>(count)) {
                return false;
            }
            LabelCount& label = counts.labels[count++];
            label.calls = static_cast<std::uint64_t>(row.whole(1));
            label.instructions = static_cast<std::uint64_t>(row.whole(2));
            // Without simulation the three miss columns are not read at all, so what they hold is
            // not checked and the fields keep their defaults.
            if (counts.simulated) {
                label.branch_misses = static_cast<std::uint64_t>(row.whole(3));
                label.l1_misses = static_cast<std::uint64_t>(row.whole(4));
                label.ll_misses = static_cast<std::uint64_t>(row.whole(5));
            }
            return true;
        });
    if (status && count != label_count) {
        return failure("damaged: its counts are not one per label");
    }
    return status;
}

// What the kernel runner planned and ran in the comparison's session, and why builds fell back
// to whole runs.
Status read_runner_session(Database& database, StoredComparison& comparison) {
    Session& session = comparison.session;
    Status status = each_row(
        database,
        "SELECT sha256, placements, sweeps, ticks_per_second, planned_seconds, deadline_seconds, "
        "block_seconds, slots_planned, slots_run, stopped_at_deadline, seconds "
        "FROM runner_session WHERE comparison = ?",
        {comparison.id}, "its kernel runner's plans", [&](Columns& row) {
            RunnerSession& runner = session.runner.emplace();
            runner.sha256 = row.text_that(0, is_sha256_digest);
            runner.placements = static_cast<std::size_t>(row.whole(1, 1, 1 << 20));
            runner.sweeps = static_cast<std::size_t>(row.whole(2, 0, 1 << 20));
            runner.ticks_per_second = row.real(3);
            runner.planned_seconds = row.real(4);
            runner.deadline_seconds = row.real(5);
            runner.block_seconds = row.real(6);
            runner.slots_planned = static_cast<std::size_t>(row.whole(7));
            runner.slots_run = static_cast<std::size_t>(row.whole(8));
            runner.stopped_at_deadline = row.flag(9);
            runner.seconds = row.real(10);
            return session.instrument == Instrument::kernel_runner &&
                   runner.slots_run <= runner.slots_planned;
        });
    if (status) {
        status =
            each_row(database,
                     "SELECT position, path, reason FROM runner_fallback WHERE comparison = ? "
                     "ORDER BY position",
                     {comparison.id}, "its fallbacks from the kernel runner", [&](Columns& row) {
                         const bool in_order = row.whole(0) == static_cast<std::int64_t>(
                                                                   session.runner_fallbacks.size());
                         const std::string path = row.optional_text(1).value_or("");
                         session.runner_fallbacks.push_back({path, row.text(2)});
                         return in_order;
                     });
    }
    return status;
}

// A build's blocks in the kernel runner, in order.
Status read_runner_blocks(Database& database, Id executable, std::vector<MeasuredBlock>& blocks) {
    return each_row(
        database,
        "SELECT position, slot, label, copy, calls, ticks, empty_spans, empty_ticks, started, "
        "kept_calls, kept_ticks FROM runner_block WHERE executable = ? ORDER BY position",
        {executable}, "its blocks in the kernel runner", [&](Columns& row) {
            const bool in_order = row.whole(0) == static_cast<std::int64_t>(blocks.size());
            MeasuredBlock block;
            block.slot = static_cast<std::size_t>(row.whole(1));
            block.label = static_cast<std::size_t>(row.whole(2, 0, label_count - 1));
            block.copy = static_cast<std::size_t>(row.whole(3));
            block.calls = static_cast<std::uint32_t>(row.whole(4, 1, UINT32_MAX));
            block.ticks = static_cast<std::uint64_t>(row.whole(5));
            block.empty_spans = static_cast<std::uint32_t>(row.whole(6, 0, UINT32_MAX));
            block.empty_ticks = static_cast<std::uint64_t>(row.whole(7));
            block.started = static_cast<std::uint64_t>(row.whole(8));
            // Both or neither (a block stored before they were kept), at least one call.
            const std::optional<std::int64_t> kept_calls = row.optional_whole(9, 1, UINT32_MAX);
            const std::optional<std::int64_t> kept_ticks = row.optional_whole(10);
            block.kept_calls = static_cast<std::uint32_t>(kept_calls.value_or(0));
            block.kept_ticks = static_cast<std::uint64_t>(kept_ticks.value_or(0));
            blocks.push_back(block);
            return in_order && kept_calls.has_value() == kept_ticks.has_value();
        });
}

// ccbench's figures of a build's whole run beside the kernel runner: one per label, or none.
Status read_whole_run(Database& database, Id executable, Program& program) {
    std::size_t figures = 0;
    Figures whole{};
    const Status status =
        each_row(database,
                 "SELECT label, ticks FROM whole_run_figure WHERE executable = ? ORDER BY label",
                 {executable}, "its whole run", [&](Columns& row) {
                     if (figures >= label_count ||
                         row.whole(0) != static_cast<std::int64_t>(figures)) {
                         return false;
                     }
                     whole[figures++] = static_cast<std::uint32_t>(row.whole(1, 0, UINT32_MAX));
                     return true;
                 });
    if (!status) {
        return status;
    }
    if (figures != 0 && figures != label_count) {
        return failure("damaged: its whole run is not one figure per label");
    }
    if (figures == label_count) {
        program.whole_run = whole;
    }
    return {};
}

// A build's archive, copies and blocks where the kernel runner measured it, and ccbench's figures
// of its whole run; checked against its runs and reading costs (block_figures.h).
Status read_runner_build(Database& database, Id executable, Instrument instrument,
                         Program& program) {
    Status status =
        each_row(database,
                 "SELECT archive_path, archive_sha256, compiler, compiler_id, compiler_version, "
                 "compiler_path, build_type, flags, executable_sha256 FROM runner_build "
                 "WHERE executable = ?",
                 {executable}, "its kernel archives", [&](Columns& row) {
                     KernelArchive& archive = program.runner.emplace().archive;
                     archive.path = row.text(0);
                     archive.sha256 = row.text_that(1, is_sha256_digest);
                     archive.compiler = row.text(2);
                     archive.compiler_id = row.text(3);
                     archive.compiler_version = row.text(4);
                     archive.compiler_path = row.text(5);
                     archive.build_type = row.text(6);
                     archive.flags = row.text(7);
                     archive.executable_sha256 = row.text_that(8, is_sha256_digest);
                     return instrument == Instrument::kernel_runner;
                 });
    if (status && program.runner) {
        status =
            each_row(database,
                     "SELECT position, byte_offset, address FROM runner_copy WHERE executable = ? "
                     "ORDER BY position",
                     {executable}, "its copies in the kernel runner", [&](Columns& row) {
                         std::vector<RunnerCopy>& copies = program.runner->copies;
                         RunnerCopy copy;
                         copy.copy = copies.size();
                         const bool in_order = row.whole(0) == static_cast<std::int64_t>(copy.copy);
                         copy.offset = static_cast<std::uint64_t>(row.whole(1));
                         copy.address = static_cast<std::uint64_t>(row.whole(2));
                         copies.push_back(copy);
                         return in_order;
                     });
    }
    if (status && program.runner) {
        status = read_runner_blocks(database, executable, program.runner->blocks);
    }
    if (status) {
        status = read_whole_run(database, executable, program);
    }
    if (!status) {
        return status;
    }
    if (program.runner) {
        const std::string problem = restore_block_figures(program);
        if (!problem.empty()) {
            return failure("damaged: a build measured in the kernel runner: " + problem);
        }
    }
    return {};
}

// What a summary leaves out: the reading cost, each program's runs, layouts, counts and what the
// kernel runner measured.
Status read_whole(Database& database, StoredComparison& comparison, const std::vector<Id>& ids) {
    Status status = read_batches(database,
                                 "SELECT position, ticks FROM reading_batch WHERE comparison = ? "
                                 "ORDER BY position",
                                 comparison.id, comparison.session.reading_cost.batches);
    if (status) {
        status = read_runner_session(database, comparison);
    }
    for (std::size_t i = 0; status && i < ids.size(); ++i) {
        Program& program = comparison.executables[i].program;
        // A program with a reading cost of its own (loaded, or measured in the kernel runner) has
        // its number of pairs stored; one run now in whole runs subtracts its session's.
        if (program.reading_cost.pairs_per_batch == 0) {
            program.reading_cost = comparison.session.reading_cost;
        } else {
            status = read_batches(database,
                                  "SELECT position, ticks FROM executable_reading_batch WHERE "
                                  "executable = ? ORDER BY position",
                                  ids[i], program.reading_cost.batches);
        }
        for (const auto& step : {read_runs, read_layouts}) {
            if (status) {
                status = step(database, ids[i], program);
            }
        }
        if (status) {
            status = read_counts(database, ids[i], comparison.executables[i].findings.counts);
        }
        if (status) {
            status = read_runner_build(database, ids[i], comparison.session.instrument, program);
        }
    }
    return status;
}

// The comparisons with `id` (every one when none), in time order; whole or as summaries.
Result<std::vector<StoredComparison>> read_comparisons(Database& database, std::optional<Id> id,
                                                       bool whole) {
    std::vector<StoredComparison> comparisons;
    Status status =
        each_row(database, select_comparisons, {id}, "its comparisons", [&](Columns& row) {
            comparisons.emplace_back();
            return read_comparison_row(row, comparisons.back());
        });
    for (std::size_t i = 0; status && i < comparisons.size(); ++i) {
        StoredComparison& comparison = comparisons[i];
        status =
            each_row(database, "SELECT name FROM governor WHERE comparison = ? ORDER BY position",
                     {comparison.id}, "its governors", [&](Columns& row) {
                         comparison.session.environment.governors.push_back(row.text(0));
                         return true;
                     });
        std::vector<Id> ids;
        if (status) {
            status = read_executables(database, comparison, ids);
        }
        if (status && whole) {
            status = read_whole(database, comparison, ids);
        }
        if (!whole) {
            for (StoredExecutable& executable : comparison.executables) {
                executable.findings.counts = {};
                executable.program.reading_cost = {};
            }
        }
    }
    if (!status) {
        return failure(status.error());
    }
    return comparisons;
}

// Whether the store holds the archive of this digest (its bytes are checked when read).
Result<bool> holds_archive(Database& database, const std::string& sha256) {
    Result<Statement> query = database.prepare("SELECT 1 FROM kernel_archive WHERE sha256 = ?");
    if (!query) {
        return failure("cannot read its kernel archives: " + query.error());
    }
    query->bind(1, sha256);
    const Result<bool> row = query->step();
    if (!row) {
        return failure("cannot read its kernel archives: " + row.error());
    }
    return *row;
}

// `read` on the store at `path` inside one read transaction, so that it sees one state of a
// store that others may be adding to; its failure names the file.
template <typename T>
Result<T> reading(const std::string& path, const std::function<Result<T>(Database&)>& read) {
    Result<Database> database = open_store_for_reading(path);
    if (!database) {
        return failure(database.error());
    }
    // Declared after the database, so it is destroyed first and rolls back while the connection is
    // still open. Nothing was written, so there is nothing to commit.
    Result<Transaction> transaction = Transaction::begin(*database, false);
    if (!transaction) {
        return failure(path + ": cannot be read: " + transaction.error());
    }
    // The connection closes when this function returns, so T must own its data and keep no
    // statement or reference into the database.
    Result<T> result = read(*database);
    if (!result) {
        return failure(path + ": " + result.error());
    }
    return result;
}

}  // namespace

Result<std::vector<StoredComparison>> read_stored_comparisons(const std::string& path) {
    return reading<std::vector<StoredComparison>>(path, [](Database& database) {
        // No id is bound, which selects every comparison, and the runs, layouts and counts are not
        // queried.
        return read_comparisons(database, std::nullopt, false);
    });
}

Result<StoredComparison> read_stored_comparison(const std::string& path, std::int64_t id) {
    return reading<StoredComparison>(path, [id](Database& database) -> Result<StoredComparison> {
        Result<std::vector<StoredComparison>> found = read_comparisons(database, id, true);
        if (!found) {
            return failure(found.error());
        }
        // An unknown id is no error to the query, only an empty list, so it gets its message here;
        // `reading` puts the path before it.
        if (found->empty()) {
            return failure("holds no comparison " + std::to_string(id));
        }
        return std::move(found->front());
    });
}

namespace {

// The build at `position` of stored comparison `id`, read whole, as loaded from the store; or
// why it cannot serve.
Result<StoredBuildRead> stored_build_of(Database& database, const std::string& path, Id id,
                                        std::size_t position, const std::string& host) {
    Result<std::vector<StoredComparison>> read = read_comparisons(database, id, true);
    if (!read) {
        return failure(read.error());
    }
    if (read->empty() || position >= read->front().executables.size()) {
        return failure("damaged: a stored executable's comparison is not whole");
    }
    StoredComparison& stored = read->front();
    StoredBuildRead found;
    found.program = std::move(stored.executables[position].program);
    found.findings = std::move(stored.executables[position].findings);
    Program& program = found.program;
    if (stored.session.instrument == Instrument::kernel_runner && !program.runner) {
        return failure("its comparison " + std::to_string(stored.id) +
                       " was measured in the kernel runner by a ccbench-compare that kept "
                       "none of its blocks, so its placements cannot be compared; store the "
                       "build's runs again");
    }
    StoredBuild& origin = found.origin;
    origin.store = path;
    origin.comparison = stored.id;
    origin.tag = stored.tag;
    origin.created = stored.session.created;
    origin.host = stored.session.environment.host;
    origin.name = stored.executables[position].name;
    origin.then = program.runs;
    if (program.runner) {
        const Result<bool> held = holds_archive(database, program.runner->archive.sha256);
        if (!held) {
            return failure(held.error());
        }
        found.archive_held = *held;
    }
    program.loaded_from = path + ", comparison " + std::to_string(stored.id);
    if (!stored.tag.empty()) {
        program.loaded_from += " (tag " + stored.tag + ")";
    }
    if (stored.session.environment.host != host) {
        program.loaded_from += " of host " + stored.session.environment.host;
    }
    return found;
}

}  // namespace

Result<StoredBuildRead> find_stored_baseline(const std::string& path, const std::string& build,
                                             const std::string& host) {
    return reading<StoredBuildRead>(path, [&](Database& database) -> Result<StoredBuildRead> {
        std::optional<Id> comparison;
        std::size_t position = 0;
        const Status found = each_row(
            database,
            "SELECT e.comparison, e.position FROM executable e "
            "JOIN comparison c ON c.id = e.comparison JOIN machine m ON m.id = c.machine "
            "WHERE e.loaded_from IS NULL AND "
            "(CASE WHEN ?1 = '' THEN e.position = 0 ELSE e.name = ?1 OR e.sha256 = lower(?1) END) "
            "ORDER BY m.host = ?2 DESC, c.created DESC, c.id DESC LIMIT 1",
            {build, host}, "its executables", [&](Columns& row) {
                comparison = row.whole(0);
                position = static_cast<std::size_t>(row.whole(1));
                return true;
            });
        if (!found) {
            return failure(found.error());
        }
        if (!comparison) {
            return failure(build.empty() ? std::string("holds no stored comparison")
                                         : "holds no stored runs of a build named " + build +
                                               " or with that SHA-256");
        }
        return stored_build_of(database, path, *comparison, position, host);
    });
}

Result<StoredBuildRead> read_stored_build(const std::string& path, std::int64_t comparison,
                                          std::size_t position, const std::string& host) {
    return reading<StoredBuildRead>(path, [&](Database& database) {
        return stored_build_of(database, path, comparison, position, host);
    });
}

Result<Program> load_stored_baseline(const std::string& path, const std::string& build,
                                     const std::string& host) {
    Result<StoredBuildRead> found = find_stored_baseline(path, build, host);
    if (!found) {
        return failure(found.error());
    }
    return std::move(found->program);
}

Result<std::string> read_stored_archive(const std::string& path, const std::string& sha256,
                                        const std::string& owner) {
    return reading<std::string>(path, [&](Database& database) -> Result<std::string> {
        std::optional<std::string> bytes;
        const Status read = each_row(database, "SELECT bytes FROM kernel_archive WHERE sha256 = ?",
                                     {sha256}, "its kernel archives", [&](Columns& row) {
                                         bytes = row.bytes(0, largest_kernel_archive);
                                         return bytes.has_value();
                                     });
        if (!read) {
            return failure(read.error());
        }
        if (!bytes) {
            return failure("holds no kernel archive of " + owner + " (SHA-256 " +
                           sha256.substr(0, 16) + "...)");
        }
        const Result<std::string> digest = sha256_of_text(*bytes);
        if (!digest) {
            return failure(digest.error());
        }
        if (*digest != sha256) {
            return failure("damaged: the kernel archive of " + owner +
                           " is not the one stored: its bytes' SHA-256 is " +
                           digest->substr(0, 16) + "..., not " + sha256.substr(0, 16) +
                           "... (changed by hand?), so it is refused");
        }
        return std::move(*bytes);
    });
}
