// The store of comparisons against real SQLite files: a comparison stored reads back as its JSON
// says, two processes storing at once both land, a process killed while storing leaves the file
// as it was, a file of the first schema is migrated, and files that are not stores (or of a newer
// schema) are refused and left as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "comparison_store.h"
#include "count_ratios.h"
#include "file_digest.h"
#include "fixed_comparison.h"
#include "json_check.h"
#include "json_output.h"
#include "json_writer.h"
#include "markup_check.h"
#include "runner_comparison.h"
#include "sqlite_database.h"
#include "stored_record.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Stores comparisons built from fixed figures, reads them back and judges the result by the text
// of its JSON. full_comparison makes the input, stored_record and store_comparison write it, and
// computed_again rebuilds a comparison from what was read, so a lost or altered input shows as a
// difference in the text. The fixture gives a test its own folder, so no database is shared
// between tests. Two tests fork: in one, two children write at the same time, in the other a child
// dies at a chosen write, and the parent judges them by exit status and by what the file holds.
// The remaining tests cover an older schema, refused files and the lookup of a baseline.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// What a comparison has beyond the fixed one's figures, for the store to keep: the machine, the
// rounds' settings, a layout for each run and its padding, the counts (simulated ones for the
// baseline), a left-out variant, the gate, each file's SHA-256; the baseline loaded from a saved
// comparison with its own reading cost, where asked.
struct Shape {
    const char* name;
    bool third = false;  // a third executable
    bool loaded_baseline = false;
    bool runner = false;  // measured in the kernel runner (runner_comparison.h)
};

Comparison full_comparison(const Shape& shape, const std::string& host = "bench-1",
                           const std::string& created = "2026-12-22T11:57:08Z") {
    if (shape.runner) {
        Comparison comparison = runner_comparison(shape.third ? 3 : 2, shape.loaded_baseline);
        comparison.session.runner_fallbacks = {{"", "an earlier fallback, kept as it was"}};
        attach_count_ratios(comparison);
        comparison.gate = apply_gate(comparison, 1.05);
        return comparison;
    }
    const Comparison fixed = fixed_comparison(shape.third);
    Session session = fixed.session;
    session.created = created;
    session.environment.host = host;
    session.environment.kernel = "6.1.0-28-amd64";
    session.environment.virtual_machine = true;
    session.environment.hypervisor = "KVMKVMKVM";
    session.environment.governors = {"performance", "schedutil"};
    session.processor_pinned = 13;
    session.looks = 5;
    session.stop_reason = StopReason::time_budget;
    session.stopping.max_seconds = 90;
    session.run_seconds = 117.25;
    session.layout_seed = 2497743875290213;
    std::vector<Program> programs;
    std::vector<InstructionCounts> counts(fixed.executables.size());
    for (std::size_t index = 0; index < fixed.executables.size(); ++index) {
        Program program = fixed.executables[index].program;
        program.sha256 = std::string(63, 'a') + static_cast<char>('0' + index);
        program.layouts = {{program.path, 0}, {program.path + "-16", 16}};
        for (std::size_t run = 0; run < program.runs.size(); ++run) {
            program.run_layouts.push_back(run % 2);
            program.run_paddings.push_back(run * 397 % 4096);
        }
        counts[index].counted = true;
        counts[index].simulated = index == 0;
        for (std::size_t label = 0; label < label_count; ++label) {
            counts[index].labels[label] = {10000, 70000 * (label + 1) + 1000 * index, 7 * label,
                                           11 * label, 13 * label};
        }
        programs.push_back(program);
    }
    programs[1].left_out_layouts = {
        {"build/second/layouts/32/ccbench", "its code is not the build's", false}};
    if (shape.third) {
        counts.back() = {false, false, "valgrind is not installed", {}};
    }
    if (shape.loaded_baseline) {
        Program& baseline = programs[0];
        baseline.loaded_from = "saved.json";
        baseline.measured_at = "2026-12-01T08:00:00Z";
        baseline.processor = "another processor";
        baseline.reading_cost.pairs_per_batch = 5000;
        baseline.reading_cost.batches.assign(7, 1100.5);
        baseline.run_paddings.clear();
    }
    Comparison comparison = compare(session, programs);
    for (std::size_t index = 0; index < counts.size(); ++index) {
        comparison.executables[index].findings.counts = counts[index];
    }
    attach_count_ratios(comparison);
    comparison.gate = apply_gate(comparison, 1.05);
    return comparison;
}

// The comparison made again from what the store gave back: the same inputs give the same figures,
// tests and notes.
Comparison computed_again(const StoredComparison& stored) {
    std::vector<Program> programs;
    for (const StoredExecutable& executable : stored.executables) {
        programs.push_back(executable.program);
    }
    Comparison comparison = compare(stored.session, programs);
    for (std::size_t index = 0; index < stored.executables.size(); ++index) {
        comparison.executables[index].findings = stored.executables[index].findings;
    }
    attach_count_ratios(comparison);
    if (stored.fail_if_slower) {
        comparison.gate = apply_gate(comparison, *stored.fail_if_slower);
    }
    return comparison;
}

// A stored number as the JSON writes it, or "null".
std::string as_json(const std::optional<double>& value) {
    return value ? json_number(*value) : "null";
}

// Meant for scalars: an array or an object would fall through to the number branch. A member that
// is absent and one that is null both give "null", which matches an empty optional on the stored
// side. Numbers are formatted by json_number on both sides, so the comparison is between equal
// renderings and not between a parsed double and the original text.
std::string as_json(const JsonValue* value) {
    if (value == nullptr || value->type == JsonValue::Type::null) {
        return "null";
    }
    if (value->type == JsonValue::Type::boolean) {
        return value->boolean ? "true" : "false";
    }
    return value->type == JsonValue::Type::string ? value->string : json_number(value->number);
}

std::string as_json(const std::optional<bool>& value) {
    return value ? (*value ? "true" : "false") : "null";
}

// Each candidate's stored rows against the rows of the comparison's JSON, member by member.
void expect_rows_as_json(const StoredComparison& stored, const JsonValue& json) {
    const JsonValue* comparisons = json.find("comparisons");
    // A failed ASSERT leaves this function only; the calling test goes on with its next line.
    ASSERT_NE(comparisons, nullptr);
    // The JSON has one entry per candidate, while the stored list starts with the baseline. Entry
    // c therefore belongs to executable c + 1, which must have its against_baseline set, as it is
    // dereferenced without a check.
    ASSERT_EQ(comparisons->array.size() + 1, stored.executables.size());
    for (std::size_t c = 0; c < comparisons->array.size(); ++c) {
        const StoredCandidate& candidate = *stored.executables[c + 1].against_baseline;
        const JsonValue& rows = *comparisons->array[c].find("rows");
        for (std::size_t label = 0; label < label_count; ++label) {
            // The checks below are the same for every row, so a failure message needs the row's
            // label and the candidate's number to be of use.
            SCOPED_TRACE(std::string(report_labels[label]) + " of candidate " +
                         std::to_string(c + 1));
            const StoredRow& row = candidate.rows[label];
            const JsonValue& expected = rows.array[label];
            EXPECT_EQ(as_json(row.ratio), as_json(expected.find("ratio")));
            EXPECT_EQ(json_number(row.u), as_json(expected.find("u")));
            EXPECT_EQ(json_number(row.p_value), as_json(expected.find("p_value")));
            // The wrapping selects the overload for booleans: a plain bool converts equally well
            // to either optional, and the call would be ambiguous.
            EXPECT_EQ(as_json(std::optional<bool>(row.exact)), as_json(expected.find("exact")));
            EXPECT_EQ(row.verdict_test, as_json(expected.find("verdict_test")));
            EXPECT_EQ(json_number(row.adjusted_p_value),
                      as_json(expected.find("adjusted_p_value")));
            EXPECT_EQ(row.verdict, as_json(expected.find("verdict")));
            EXPECT_EQ(as_json(row.net_ratio), as_json(expected.find("net_ratio")));
            EXPECT_EQ(as_json(row.same_code), as_json(expected.find("same_code")));
            EXPECT_EQ(as_json(row.count_ratio), as_json(expected.find("count_ratio")));
            // The key has to be present even when there is no value: the pointer is dereferenced
            // at once. The JSON writes an object or null, and that choice must agree with whether
            // the stored optional is filled before the members are compared.
            const JsonValue* paired = expected.find("paired_ratio");
            ASSERT_EQ(row.paired_ratio.has_value(), paired->type == JsonValue::Type::object);
            if (row.paired_ratio) {
                EXPECT_EQ(json_number(row.paired_ratio->value), as_json(paired->find("value")));
                EXPECT_EQ(json_number(row.paired_ratio->low), as_json(paired->find("low")));
                EXPECT_EQ(json_number(row.paired_ratio->high), as_json(paired->find("high")));
                EXPECT_EQ(json_number(row.paired_ratio->confidence),
                          as_json(paired->find("confidence")));
            }
            const JsonValue* test = expected.find("paired_test");
            ASSERT_EQ(row.paired_test.has_value(), test->type == JsonValue::Type::object);
            if (row.paired_test) {
                EXPECT_EQ(json_number(row.paired_test->p_value), as_json(test->find("p_value")));
                EXPECT_EQ(row.paired_test->exact, test->find("exact")->boolean);
            }
        }
    }
}

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the folder exists at this point, not the database, so the first store into path_
        // has to create the file.
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
        path_ = folder_ + "/history.db";
    }
    // Runs after a failed ASSERT as well, so a broken test leaves no folder behind.
    void TearDown() override { fs::remove_all(folder_); }

    std::string folder_;
    std::string path_;
};

// Store is already a test class, so only the parameter interface is added; deriving from
// TestWithParam instead would bring in a second Test base. The other parameterised fixtures on top
// of Store are built the same way.
class RoundTrip : public Store, public ::testing::WithParamInterface<Shape> {};

TEST_P(RoundTrip, ReadsBackAsItsJson) {
    const Comparison original = full_comparison(GetParam());
    const Result<std::int64_t> id =
        store_comparison(path_, stored_record(original, "abc1234", "2026-12-22T12:00:00Z"));
    ASSERT_TRUE(id) << id.error();
    const Result<StoredComparison> back = read_stored_comparison(path_, *id);
    ASSERT_TRUE(back) << back.error();
    // The tag and the time of storing are handed to stored_record and are not part of the
    // comparison, so the JSON equality further down cannot cover them.
    EXPECT_EQ(back->tag, "abc1234");
    EXPECT_EQ(back->stored, "2026-12-22T12:00:00Z");
    EXPECT_EQ(back->session.environment.host, "bench-1");
    EXPECT_EQ(back->session.environment.kernel, "6.1.0-28-amd64");
    ASSERT_EQ(back->executables.size(), original.executables.size());
    for (std::size_t index = 0; index < original.executables.size(); ++index) {
        // computed_again passes on the programs without the stored names, so the names need this
        // check of their own.
        EXPECT_EQ(back->executables[index].name, original.executables[index].name);
    }
    // Every input kept: the comparison made again from them is the original to the byte of its
    // JSON, runs, layouts, paddings, counts, reading costs, settings and notes included.
    const std::string json = render_json(original);
    EXPECT_EQ(render_json(computed_again(*back)), json);
    // And what it decided was stored as it was, not made again.
    JsonValue parsed;
    std::string error;
    ASSERT_TRUE(read_json(json, parsed, error)) << error;
    expect_rows_as_json(*back, parsed);

    // A summary has the same identity and rows, without the runs.
    const Result<std::vector<StoredComparison>> summaries = read_stored_comparisons(path_);
    ASSERT_TRUE(summaries) << summaries.error();
    ASSERT_EQ(summaries->size(), 1u);
    // The listing leaves the runs out, so a caller that needs them has to read the comparison by
    // its id. The rows must still match the same JSON.
    EXPECT_TRUE(summaries->front().executables[0].program.runs.empty());
    expect_rows_as_json(summaries->front(), parsed);
}

INSTANTIATE_TEST_SUITE_P(Shapes, RoundTrip,
                         ::testing::Values(Shape{"two_run_now"}, Shape{"three", true},
                                           Shape{"loaded_baseline", false, true},
                                           Shape{"three_in_the_kernel_runner", true, false, true},
                                           Shape{"runner_baseline_loaded", false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a test process reports of its stores: 0 when every one landed.
int store_all(const std::string& path, const std::string& prefix, int count) {
    // Runs in a forked child, so it reports by its return value and not by test assertions, whose
    // failures would stay in the child. The value becomes an exit status, which keeps eight bits:
    // count has to stay below 256, or 256 failures would read as none.
    const Comparison comparison = full_comparison({"two"});
    int failed = 0;
    for (int i = 0; i < count; ++i) {
        const std::string tag = prefix + std::to_string(i);
        if (!store_comparison(path, stored_record(comparison, tag, "2026-12-22T12:00:00Z"))) {
            ++failed;
        }
    }
    return failed;
}

// Gives "ok" for a sound database and some other text for any failure, be it in opening, preparing
// or stepping. Callers compare with "ok", so the reason appears in the test's message.
std::string integrity(const std::string& path) {
    Result<Database> database = Database::open(path, Database::Access::read);
    if (!database) {
        return database.error();
    }
    Result<Statement> check = database->prepare("PRAGMA integrity_check");
    if (!check || !check->step()) {
        return "cannot check";
    }
    return check->text(0).value_or("not a text");
}

TEST_F(Store, TwoProcessesStoringAtOnceBothLand) {
    constexpr int each = 8;
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (const char* prefix : {"a", "b"}) {
        const pid_t child = fork();
        // The child passes this check too, since fork returns 0 there.
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The read below ends when the last write end of the pipe is closed. A child that kept
            // its own copy open would wait for itself for ever.
            close(start[1]);
            char byte;
            // Both start when the test closes the pipe: on a file that does not exist yet.
            (void)read(start[0], &byte, 1);
            // _exit skips exit handlers and the flushing of inherited stream buffers, so the child
            // neither prints the parent's pending output again nor goes on as a second test run.
            _exit(store_all(path_, prefix, each));
        }
        children.push_back(child);
    }
    close(start[0]);
    // This is the starting signal: nothing is written, and both children see the end of the pipe
    // at the same moment. It has to come after both forks and before the waits, which would
    // otherwise block.
    close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(integrity(path_), "ok");
    const Result<std::vector<StoredComparison>> stored = read_stored_comparisons(path_);
    ASSERT_TRUE(stored) << stored.error();
    std::set<std::string> tags;
    for (const StoredComparison& comparison : *stored) {
        // The set makes the order of arrival irrelevant: the two children may interleave in any
        // way as long as a0 to a7 and b0 to b7 are all there. Each stored comparison is also
        // rebuilt whole, since a tag alone would not show mixed-up rows.
        tags.insert(comparison.tag);
        const Result<StoredComparison> whole = read_stored_comparison(path_, comparison.id);
        ASSERT_TRUE(whole) << whole.error();
        EXPECT_EQ(render_json(computed_again(*whole)), render_json(full_comparison({"two"})));
    }
    std::set<std::string> expected;
    for (int i = 0; i < each; ++i) {
        expected.insert("a" + std::to_string(i));
        expected.insert("b" + std::to_string(i));
    }
    EXPECT_EQ(tags, expected);
}

// A file system for SQLite that ends the process with SIGKILL just before its nth write to any
// file (the database, its log, its journal): a crash at a chosen point of storing.
int writes_left = 0;
// SQLite keeps the pointer to a registered file system, and an open file keeps one to its method
// table, so these have static storage. They are filled in a forked child, and the test process
// itself stays on the default file system.
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs killing_vfs;
sqlite3_io_methods killing_methods;

// What SQLite sees as its file handle. base must stay the first member, because SQLite passes a
// pointer to it and the callbacks cast that pointer back to the whole struct.
struct KillingFile {
    sqlite3_file base;
    sqlite3_file* real;  // the real file's state, right after this
};

sqlite3_file* real_file(sqlite3_file* file) { return reinterpret_cast<KillingFile*>(file)->real; }

// Opens the real file in the space behind the shim and passes real_vfs, not the shim's own file
// system, to the real implementation. The real handle keeps its own method table, and the shim's
// handle gets the killing one.
int killing_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* shim = reinterpret_cast<KillingFile*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    const int opened = real_vfs->xOpen(real_vfs, name, shim->real, flags, out_flags);
    // SQLite closes any file whose pMethods is set, even after a failed open. Null after a failure
    // keeps xClose from being forwarded to a file that was not opened.
    file->pMethods =
        opened == SQLITE_OK && shim->real->pMethods != nullptr ? &killing_methods : nullptr;
    return opened;
}

void use_killing_vfs(int nth_write) {
    writes_left = nth_write;
    // Has to come before the registration at the end: afterwards the default is the shim itself,
    // and its calls would lead back into it. For the same reason this function is for one call per
    // process.
    real_vfs = sqlite3_vfs_find(nullptr);
    // The copy keeps the real functions for deleting files, checking access, path names, time and
    // the rest; the name, the handle size and xOpen are what changes.
    killing_vfs = *real_vfs;
    killing_vfs.zName = "killing";
    // SQLite allocates this many bytes for a handle. Without the real size added, the real open
    // would write past the end of the block.
    killing_vfs.szOsFile = static_cast<int>(sizeof(KillingFile)) + real_vfs->szOsFile;
    killing_vfs.xOpen = killing_open;
    killing_methods = {};
    // Version 3 tells SQLite that the shared-memory and memory-mapping methods exist, so all of
    // them have to be set below. They are forwarded without a check, so the real file has to offer
    // them too.
    killing_methods.iVersion = 3;
    killing_methods.xClose = [](sqlite3_file* f) {
        const int closed = real_file(f)->pMethods->xClose(real_file(f));
        return closed;
    };
    killing_methods.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return real_file(f)->pMethods->xRead(real_file(f), data, amount, offset);
    };
    killing_methods.xWrite = [](sqlite3_file* f, const void* data, int amount,
                                sqlite3_int64 offset) {
        // Counts down before writing, so with 1 the process dies before its first write and
        // nothing of that write reaches the file. SIGKILL cannot be caught, so no destructor or
        // rollback runs. If the store needs fewer writes than the counter holds, it reaches its
        // end.
        if (--writes_left == 0) {
            raise(SIGKILL);
        }
        return real_file(f)->pMethods->xWrite(real_file(f), data, amount, offset);
    };
    killing_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        return real_file(f)->pMethods->xTruncate(real_file(f), size);
    };
    killing_methods.xSync = [](sqlite3_file* f, int flags) {
        return real_file(f)->pMethods->xSync(real_file(f), flags);
    };
    killing_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
        return real_file(f)->pMethods->xFileSize(real_file(f), size);
    };
    killing_methods.xLock = [](sqlite3_file* f, int lock) {
        return real_file(f)->pMethods->xLock(real_file(f), lock);
    };
    killing_methods.xUnlock = [](sqlite3_file* f, int lock) {
        return real_file(f)->pMethods->xUnlock(real_file(f), lock);
    };
    killing_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real_file(f)->pMethods->xCheckReservedLock(real_file(f), out);
    };
    killing_methods.xFileControl = [](sqlite3_file* f, int op, void* argument) {
        return real_file(f)->pMethods->xFileControl(real_file(f), op, argument);
    };
    killing_methods.xSectorSize = [](sqlite3_file* f) {
        return real_file(f)->pMethods->xSectorSize(real_file(f));
    };
    killing_methods.xDeviceCharacteristics = [](sqlite3_file* f) {
        return real_file(f)->pMethods->xDeviceCharacteristics(real_file(f));
    };
    // Shared memory is changed through the mapped pointer and not through xWrite, so those changes
    // are not counted as writes.
    killing_methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend,
                                 void volatile** map) {
        return real_file(f)->pMethods->xShmMap(real_file(f), page, size, extend, map);
    };
    killing_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return real_file(f)->pMethods->xShmLock(real_file(f), offset, n, flags);
    };
    killing_methods.xShmBarrier = [](sqlite3_file* f) {
        real_file(f)->pMethods->xShmBarrier(real_file(f));
    };
    killing_methods.xShmUnmap = [](sqlite3_file* f, int delete_flag) {
        return real_file(f)->pMethods->xShmUnmap(real_file(f), delete_flag);
    };
    killing_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** page) {
        return real_file(f)->pMethods->xFetch(real_file(f), offset, amount, page);
    };
    killing_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page) {
        return real_file(f)->pMethods->xUnfetch(real_file(f), offset, page);
    };
    // The 1 makes this the default, so databases opened from here on without naming a file system
    // go through it. It has to be called before the store opens its file.
    sqlite3_vfs_register(&killing_vfs, 1);
}

TEST_F(Store, AProcessKilledWhileStoringLeavesTheFileAsItWas) {
    const Comparison first = full_comparison({"two"});
    const Comparison second = full_comparison({"three", true}, "bench-1", "2026-12-23T09:00:00Z");
    // Stored by the test process through the ordinary file system, so the file and its schema
    // exist before the first child is killed.
    ASSERT_TRUE(store_comparison(path_, stored_record(first, "before", "2026-12-22T12:00:00Z")));
    const std::string before = render_json(first);
    // Killed before its 1st, 2nd, ... write, until one store runs to its end: every write of a
    // store is a place where a crash may come.
    int killed_before_commit = 0;
    bool landed = false;
    // A kill before the commit leaves the file with one comparison, so the next child starts from
    // the same content and gets one write further. The bound of 1000 ends the loop if no store
    // ever lands.
    for (int nth = 1; nth < 1000 && !landed; ++nth) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            use_killing_vfs(nth);
            _exit(store_comparison(path_, stored_record(second, "killed", "2026-12-23T09:30:00Z"))
                      ? 0
                      : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A normal exit means that the store had fewer than nth writes. The next check then
        // demands success, and otherwise death by SIGKILL, so a child that crashed for another
        // reason is not taken for a planned kill.
        landed = WIFEXITED(status);
        ASSERT_TRUE(landed ? WEXITSTATUS(status) == 0 : WTERMSIG(status) == SIGKILL)
            << "write " << nth << ": status " << status;
        SCOPED_TRACE("killed before write " + std::to_string(nth));
        ASSERT_EQ(integrity(path_), "ok");
        const Result<std::vector<StoredComparison>> stored = read_stored_comparisons(path_);
        ASSERT_TRUE(stored) << stored.error();
        ASSERT_FALSE(stored->empty());
        // The list is taken to begin with the comparison stored first: the front is the one from
        // before the kills, the second place the one being added.
        const Result<StoredComparison> kept = read_stored_comparison(path_, stored->front().id);
        ASSERT_TRUE(kept) << kept.error();
        EXPECT_EQ(render_json(computed_again(*kept)), before);
        // Nothing of the second comparison, or all of it: a kill after the commit, while the log
        // is copied into the file, finds it stored.
        if (stored->size() == 1) {
            // A child that reported success must have left its comparison in the file, so a single
            // entry is acceptable only after a kill.
            ASSERT_FALSE(landed);
            ++killed_before_commit;
            continue;
        }
        ASSERT_EQ(stored->size(), 2u);
        const Result<StoredComparison> added = read_stored_comparison(path_, (*stored)[1].id);
        ASSERT_TRUE(added) << added.error();
        EXPECT_EQ(render_json(computed_again(*added)), render_json(second));
        // Another round would store the comparison once more, and the check for exactly two would
        // then fail.
        if (!landed) {
            // Once a kill finds it stored, every later one does: it is committed.
            break;
        }
    }
    // Guards the test itself: if the killing file system were not in use, the first child would
    // land at once and the loop would end having shown nothing about crashes.
    EXPECT_GT(killed_before_commit, 1);
}

// The file of the first schema: made by tests/compare/fixtures/store-v1.sql, as the first version
// of the tool wrote its stores, with two comparisons of two executables and nine rounds each.
const std::string version_1_fixture = std::string(FIXTURES_FOLDER) + "/store-v1.sqlite";

// Reads the number through Database and not through the store's functions, so it shows what the
// file says. A failure gives -1, which matches none of the expected versions.
std::int64_t user_version(const std::string& path) {
    Result<Database> database = Database::open(path, Database::Access::read);
    if (!database) {
        return -1;
    }
    const Result<std::int64_t> version = database->number("PRAGMA user_version");
    return version ? *version : -1;
}

TEST_F(Store, AFirstVersionFileIsReadAsItIsAndMigratedWhenStoredInto) {
    fs::copy_file(version_1_fixture, path_);
    const std::string untouched = file_text(path_);
    ASSERT_EQ(user_version(path_), 1);

    // Read: migrated in memory; the file stays as it is.
    const Result<std::vector<StoredComparison>> read = read_stored_comparisons(path_);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].tag, "v1-first");
    EXPECT_EQ((*read)[1].tag, "v1-second");
    EXPECT_EQ((*read)[1].executables[1].name, "second");
    EXPECT_EQ((*read)[1].executables[1].against_baseline->rows[8].verdict, "slower");
    EXPECT_EQ(file_text(path_), untouched);
    EXPECT_EQ(user_version(path_), 1);

    // Stored into: migrated in the comparison's own transaction.
    const Comparison added = full_comparison({"two"}, "bench-1", "2026-12-24T10:00:00Z");
    const Result<std::int64_t> id =
        store_comparison(path_, stored_record(added, "v2", "2026-12-24T10:05:00Z"));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(user_version(path_), store_schema_version);
    EXPECT_EQ(integrity(path_), "ok");

    // A first-version comparison whole: its runs with no layouts or paddings, no counts, as a
    // saved comparison from before those existed.
    const Result<StoredComparison> old = read_stored_comparison(path_, (*read)[1].id);
    ASSERT_TRUE(old) << old.error();
    const Program& baseline = old->executables[0].program;
    ASSERT_EQ(baseline.runs.size(), 9u);
    EXPECT_EQ(baseline.runs[2][0], 40500u);
    EXPECT_EQ(baseline.runs[2][10], 49600u);
    EXPECT_TRUE(baseline.layouts.empty());
    EXPECT_TRUE(baseline.run_layouts.empty());
    EXPECT_TRUE(baseline.run_paddings.empty());
    EXPECT_FALSE(old->executables[0].findings.counts.counted);
    EXPECT_EQ(baseline.reading_cost.batches.size(), 19u);
    EXPECT_EQ(baseline.build.compiler,
              std::vector<std::string>{"GCC: (Debian 12.2.0-14+deb12u1) 12.2.0"});
    const Result<StoredComparison> new_one = read_stored_comparison(path_, *id);
    ASSERT_TRUE(new_one) << new_one.error();
    EXPECT_EQ(render_json(computed_again(*new_one)), render_json(added));
}

// The file of the second schema: made by tests/compare/fixtures/store-v2.sql, as the second
// version of the tool wrote its stores, with a comparison of whole runs and one that it measured
// in the kernel runner without keeping its blocks.
const std::string version_2_fixture = std::string(FIXTURES_FOLDER) + "/store-v2.sqlite";

TEST_F(Store, ASecondVersionFileIsMigratedAndTakesAComparisonOfTheKernelRunner) {
    fs::copy_file(version_2_fixture, path_);
    const std::string untouched = file_text(path_);
    ASSERT_EQ(user_version(path_), 2);

    const Result<std::vector<StoredComparison>> read = read_stored_comparisons(path_);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 2u);
    EXPECT_EQ((*read)[0].tag, "v2-whole");
    EXPECT_EQ((*read)[0].session.instrument, Instrument::whole_runs);
    EXPECT_EQ((*read)[1].tag, "v2-runner");
    EXPECT_EQ((*read)[1].session.instrument, Instrument::kernel_runner);
    EXPECT_EQ((*read)[1].executables[1].against_baseline->rows[8].verdict_test,
              "placement sign-flip");
    EXPECT_EQ(file_text(path_), untouched);

    // Stored into: migrated in the comparison's own transaction, and the comparison of the
    // kernel runner reads back as it was, blocks and all.
    Comparison added = full_comparison({"runner", false, false, true});
    added.session.created = "2027-01-05T10:00:00Z";  // after the fixture's
    const Result<std::int64_t> id =
        store_comparison(path_, stored_record(added, "v3", "2027-01-05T10:05:00Z"));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(user_version(path_), store_schema_version);
    EXPECT_EQ(integrity(path_), "ok");
    const Result<StoredComparison> back = read_stored_comparison(path_, *id);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(render_json(computed_again(*back)), render_json(added));
    ASSERT_TRUE(back->executables[1].program.runner);
    EXPECT_EQ(back->executables[1].program.runner->blocks.size(),
              runner_sweeps * runner_placements * label_count);

    // The second version's comparisons whole: whole runs without a reading cost each, and a
    // comparison of the kernel runner without its blocks, which no baseline can come from.
    const Result<StoredComparison> whole = read_stored_comparison(path_, (*read)[0].id);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->executables[0].program.runs.size(), 9u);
    EXPECT_TRUE(whole->executables[0].program.run_reading_costs.empty());
    EXPECT_FALSE(whole->executables[0].program.runner);
    const Result<StoredComparison> runner = read_stored_comparison(path_, (*read)[1].id);
    ASSERT_TRUE(runner) << runner.error();
    EXPECT_FALSE(runner->executables[0].program.runner);
    EXPECT_FALSE(runner->session.runner);
    const Result<Program> baseline = load_stored_baseline(path_, "", "bench-1");
    ASSERT_TRUE(baseline) << baseline.error();
    EXPECT_EQ(baseline->loaded_from, path_ + ", comparison " + std::to_string(*id) + " (tag v3)");
    ASSERT_TRUE(baseline->runner);
    EXPECT_EQ(baseline->whole_run, added.baseline().program.whole_run);
    EXPECT_EQ(load_stored_baseline(path_, "", "bench-1").value().runs,
              added.baseline().program.runs);
}

TEST_F(Store, ABaselineOfTheKernelRunnerStoredWithoutItsBlocksIsRefused) {
    fs::copy_file(version_2_fixture, path_);
    const Result<Program> baseline = load_stored_baseline(path_, "second", "bench-1");
    EXPECT_EQ(baseline.error(),
              path_ +
                  ": its comparison 2 was measured in the kernel runner by a ccbench-compare that "
                  "kept none of its blocks, so its placements cannot be compared; store the "
                  "build's runs again");
}

// An archive's bytes, NUL and every other byte among them, as a build's kernels hold them.
std::string archive_bytes(char seed) {
    std::string bytes = "!<arch>\n";
    for (int i = 0; i < 3000; ++i) {
        bytes += static_cast<char>((i * 7 + seed) % 256);
    }
    return bytes;
}

// A comparison of the kernel runner whose builds' archives are `bytes`, each named by its digest.
StoredComparison with_archives(const std::vector<std::string>& bytes, const std::string& tag,
                               const std::string& created) {
    Comparison comparison = full_comparison({"runner", false, false, true});
    comparison.session.created = created;
    StoredComparison record = stored_record(comparison, tag, "2027-01-05T10:05:00Z");
    for (std::size_t i = 0; i < record.executables.size(); ++i) {
        const std::string digest = sha256_of_text(bytes[i]).value();
        record.executables[i].program.runner->archive.sha256 = digest;
        record.archives.push_back({digest, bytes[i]});
    }
    return record;
}

std::int64_t count_of(const std::string& path, const std::string& sql) {
    Result<Database> database = Database::open(path, Database::Access::read);
    return database ? database->number(sql).value() : -1;
}

// The kernel archives of two builds stored with two comparisons: each kept once, by its digest,
// and read back byte for byte; the stored build says the store holds its archive.
TEST_F(Store, KeepsEachKernelArchiveOnceAndGivesItBackWhole) {
    const std::vector<std::string> bytes = {archive_bytes(1), archive_bytes(2)};
    ASSERT_TRUE(store_comparison(path_, with_archives(bytes, "c1", "2027-01-05T10:00:00Z")));
    ASSERT_TRUE(store_comparison(path_, with_archives(bytes, "c2", "2027-01-05T11:00:00Z")));
    EXPECT_EQ(count_of(path_, "SELECT count(*) FROM comparison"), 2);
    EXPECT_EQ(count_of(path_, "SELECT count(*) FROM kernel_archive"), 2);
    for (const std::string& archive : bytes) {
        const Result<std::string> back =
            read_stored_archive(path_, sha256_of_text(archive).value(), "first of comparison 2");
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, archive);
    }
    const Result<StoredBuildRead> latest = find_stored_baseline(path_, "second", "bench-1");
    ASSERT_TRUE(latest) << latest.error();
    EXPECT_TRUE(latest->archive_held);
    EXPECT_EQ(latest->origin.comparison, 2);
    EXPECT_EQ(latest->origin.tag, "c2");
    EXPECT_EQ(latest->origin.name, "second");
    EXPECT_EQ(latest->origin.created, "2027-01-05T11:00:00Z");
    EXPECT_EQ(latest->origin.then, latest->program.runs);
    EXPECT_EQ(latest->program.loaded_from, path_ + ", comparison 2 (tag c2)");
}

// An archive changed in the store by hand is not the one its digest names: refused, named.
TEST_F(Store, RefusesAKernelArchiveChangedByHand) {
    const std::vector<std::string> bytes = {archive_bytes(1), archive_bytes(2)};
    ASSERT_TRUE(store_comparison(path_, with_archives(bytes, "c1", "2027-01-05T10:00:00Z")));
    const std::string digest = sha256_of_text(bytes[0]).value();
    {
        Result<Database> database = Database::open(path_, Database::Access::write);
        ASSERT_TRUE(database);
        Result<Statement> change =
            database->prepare("UPDATE kernel_archive SET bytes = ? WHERE sha256 = ?");
        ASSERT_TRUE(change);
        ASSERT_TRUE(change->bind(1, SqlValue::bytes(bytes[0] + "x")).bind(2, digest).run());
    }
    const std::string changed = sha256_of_text(bytes[0] + "x").value();
    EXPECT_EQ(read_stored_archive(path_, digest, "first of comparison 1").error(),
              path_ +
                  ": damaged: the kernel archive of first of comparison 1 is not the one "
                  "stored: its bytes' SHA-256 is " +
                  changed.substr(0, 16) + "..., not " + digest.substr(0, 16) +
                  "... (changed by hand?), so it is refused");
    EXPECT_EQ(read_stored_archive(path_, std::string(64, 'e'), "second of comparison 1").error(),
              path_ +
                  ": holds no kernel archive of second of comparison 1 (SHA-256 "
                  "eeeeeeeeeeeeeeee...)");
}

// The file of the third schema: made by tests/compare/fixtures/store-v3.sql, a comparison of the
// kernel runner with its blocks and its archives' records but no archive.
const std::string version_3_fixture = std::string(FIXTURES_FOLDER) + "/store-v3.sqlite";

TEST_F(Store, AThirdVersionFileIsMigratedAndItsBuildsHaveNoArchive) {
    fs::copy_file(version_3_fixture, path_);
    const std::string untouched = file_text(path_);
    ASSERT_EQ(user_version(path_), 3);
    const Result<StoredBuildRead> old = find_stored_baseline(path_, "first", "bench-1");
    ASSERT_TRUE(old) << old.error();
    EXPECT_EQ(old->origin.tag, "v3-runner");
    ASSERT_TRUE(old->program.runner);
    EXPECT_EQ(old->program.runner->archive.path, "build/first/ccbench-kernels.a");
    EXPECT_EQ(old->program.runner->blocks.size(), 4u * 9 * label_count);
    EXPECT_FALSE(old->archive_held);
    EXPECT_EQ(file_text(path_), untouched);

    // Stored into: migrated in the same transaction, the new comparison's archives kept.
    const std::vector<std::string> bytes = {archive_bytes(3), archive_bytes(4)};
    const Result<std::int64_t> id =
        store_comparison(path_, with_archives(bytes, "v4", "2027-01-06T10:00:00Z"));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(user_version(path_), store_schema_version);
    EXPECT_EQ(integrity(path_), "ok");
    EXPECT_EQ(count_of(path_, "SELECT count(*) FROM kernel_archive"), 2);
    const Result<StoredBuildRead> added = find_stored_baseline(path_, "first", "bench-1");
    ASSERT_TRUE(added) << added.error();
    EXPECT_EQ(added->origin.comparison, *id);
    EXPECT_TRUE(added->archive_held);
    const Result<StoredBuildRead> again = read_stored_build(path_, old->origin.comparison, 0, "");
    ASSERT_TRUE(again) << again.error();
    EXPECT_FALSE(again->archive_held);
    EXPECT_EQ(again->program.loaded_from, path_ + ", comparison " +
                                              std::to_string(old->origin.comparison) +
                                              " (tag v3-runner) of host bench-1");
}

// The file of the fourth schema: made by tests/compare/fixtures/store-v4.sql, a comparison of the
// kernel runner whose blocks keep no calls apart, each figure the mean of all of a block's calls.
const std::string version_4_fixture = std::string(FIXTURES_FOLDER) + "/store-v4.sqlite";

TEST_F(Store, AFourthVersionFileIsMigratedAndItsBlocksFiguresAreOfAllTheirCalls) {
    fs::copy_file(version_4_fixture, path_);
    const std::string untouched = file_text(path_);
    ASSERT_EQ(user_version(path_), 4);
    // Read whole: its runs are what its blocks give with every call in each.
    const Result<StoredBuildRead> old = find_stored_baseline(path_, "first", "bench-1");
    ASSERT_TRUE(old) << old.error();
    EXPECT_EQ(old->origin.tag, "v4-runner");
    ASSERT_TRUE(old->program.runner);
    const std::vector<MeasuredBlock>& blocks = old->program.runner->blocks;
    ASSERT_EQ(blocks.size(), 9u * label_count);
    // One sweep: copy c's one block of each row is its run c.
    ASSERT_EQ(old->program.runs.size(), 9u);
    for (const MeasuredBlock& block : blocks) {
        EXPECT_EQ(block.kept_calls, 0u);
        EXPECT_EQ(block.kept_ticks, 0u);
        EXPECT_EQ(old->program.runs[block.copy][block.label],
                  std::lround(static_cast<double>(block.ticks) / block.calls));
    }
    EXPECT_EQ(file_text(path_), untouched);

    // Stored into: migrated in the same transaction; the new comparison's kept calls read back as
    // stored, the old blocks' stay none.
    Comparison added = full_comparison({"runner", false, false, true});
    added.session.created = "2027-01-06T10:00:00Z";  // after the fixture's
    const Result<std::int64_t> id =
        store_comparison(path_, stored_record(added, "v5", "2027-01-06T10:05:00Z"));
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(user_version(path_), store_schema_version);
    EXPECT_EQ(integrity(path_), "ok");
    EXPECT_EQ(count_of(path_,
                       "SELECT count(*) FROM runner_block WHERE kept_calls IS NULL AND "
                       "kept_ticks IS NULL"),
              2 * 9 * static_cast<std::int64_t>(label_count));
    const Result<StoredComparison> back = read_stored_comparison(path_, *id);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(render_json(computed_again(*back)), render_json(added));
    const MeasuredBlock& kept = back->executables[0].program.runner->blocks.front();
    EXPECT_EQ(kept.kept_calls, 100u);
    EXPECT_LT(kept.kept_calls, kept.calls);  // the fixture's first block has an interrupted call
    const Result<StoredBuildRead> again = read_stored_build(path_, old->origin.comparison, 0, "");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->program.runs, old->program.runs);
}

// A comparison of the kernel runner changed by hand: refused by every reader that reads it whole.
struct DamagedBlocks {
    const char* name;
    const char* change;
    const char* message;  // after the path
};

class RunnerDamage : public Store, public ::testing::WithParamInterface<DamagedBlocks> {};

TEST_P(RunnerDamage, IsRefused) {
    ASSERT_TRUE(
        store_comparison(path_, stored_record(full_comparison({"runner", false, false, true}), "",
                                              "2027-01-04T10:05:00Z")));
    {
        Result<Database> database = Database::open(path_, Database::Access::write);
        ASSERT_TRUE(database && database->execute(GetParam().change));
    }
    const std::string message = path_ + ": " + GetParam().message;
    EXPECT_EQ(read_stored_comparison(path_, 1).error(), message);
    EXPECT_EQ(load_stored_baseline(path_, "", "bench-1").error(), message);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RunnerDamage,
    ::testing::Values(
        DamagedBlocks{"block_ticks",
                      "UPDATE runner_block SET ticks = ticks + 5000, kept_ticks = kept_ticks + "
                      "5000 WHERE position = 7",
                      "damaged: a build measured in the kernel runner: its runs are not what its "
                      "blocks in the kernel runner give"},
        DamagedBlocks{"run_reading_cost", "UPDATE run SET reading_cost = 60 WHERE round = 3",
                      "damaged: a build measured in the kernel runner: its reading costs are not "
                      "the empty spans of its blocks in the kernel runner"},
        DamagedBlocks{"blocks_in_whole_runs", "UPDATE comparison SET instrument = 'whole_runs'",
                      "damaged: its kernel runner's plans are not as the schema has them"},
        DamagedBlocks{"no_such_instrument", "UPDATE comparison SET instrument = 'stopwatch'",
                      "damaged: its comparisons are not as the schema has them"},
        DamagedBlocks{"block_without_a_call",
                      "UPDATE runner_block SET calls = 0 WHERE position = 0",
                      "damaged: its blocks in the kernel runner are not as the schema has them"},
        DamagedBlocks{"block_of_no_copy", "UPDATE runner_block SET copy = 9 WHERE position = 0",
                      "damaged: a build measured in the kernel runner: its block 0 is not of one "
                      "of its copies and labels with a timed call"},
        DamagedBlocks{"more_kept_calls_than_calls",
                      "UPDATE runner_block SET kept_calls = calls + 1 WHERE position = 3",
                      "damaged: a build measured in the kernel runner: its block 3 keeps more "
                      "calls or ticks than it timed"},
        DamagedBlocks{"more_kept_ticks_than_ticks",
                      "UPDATE runner_block SET kept_ticks = ticks + 1 WHERE position = 3",
                      "damaged: a build measured in the kernel runner: its block 3 keeps more "
                      "calls or ticks than it timed"},
        DamagedBlocks{"no_call_kept", "UPDATE runner_block SET kept_calls = 0 WHERE position = 0",
                      "damaged: its blocks in the kernel runner are not as the schema has them"},
        DamagedBlocks{"kept_calls_without_their_ticks",
                      "UPDATE runner_block SET kept_ticks = NULL WHERE position = 0",
                      "damaged: its blocks in the kernel runner are not as the schema has them"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that is not a store this tool can use, made in the test's folder.
struct Refused {
    const char* name;
    // Builds the file at the given path. These functions return void because ASSERT needs that; a
    // failure inside ends the function but not the test that called it.
    void (*make)(const std::string& path);
    const char* message;  // after the path
};

void make_text(const std::string& path) { write_file(path, "label\tfigure\ninc\t= 42\n"); }

void make_foreign(const std::string& path) {
    Result<Database> database = Database::open(path, Database::Access::write);
    ASSERT_TRUE(database && database->execute("CREATE TABLE notes (text TEXT); "
                                              "INSERT INTO notes VALUES ('mine')"));
}

void make_newer(const std::string& path) {
    ASSERT_TRUE(store_comparison(path, stored_record(full_comparison({"two"}), "", "")));
    Result<Database> database = Database::open(path, Database::Access::write);
    ASSERT_TRUE(database && database->execute("PRAGMA user_version = 6"));
}

void make_folder(const std::string& path) { fs::create_directory(path); }

class Refusal : public Store, public ::testing::WithParamInterface<Refused> {};

TEST_P(Refusal, LeavesTheFileAsItWas) {
    GetParam().make(path_);
    // A folder has no text to compare, so it is checked by the file list alone.
    const std::string before = fs::is_regular_file(path_) ? file_text(path_) : "";
    // The names in the folder are compared too, because a journal or log left beside a refused
    // database would not show in its own bytes.
    std::set<std::string> files_before;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        files_before.insert(entry.path().filename());
    }
    const std::string message = path_ + ": " + GetParam().message;
    // The four ways into a store, checking, storing, listing and loading a baseline, have to
    // refuse with the same message, and none of them may touch the file first.
    const Status checked = check_store(path_);
    EXPECT_EQ(checked.error(), message);
    const Result<std::int64_t> stored =
        store_comparison(path_, stored_record(full_comparison({"two"}), "", ""));
    EXPECT_EQ(stored.error(), message);
    const Result<std::vector<StoredComparison>> read = read_stored_comparisons(path_);
    EXPECT_EQ(read.error(), message);
    const Result<Program> baseline = load_stored_baseline(path_, "", "bench-1");
    EXPECT_EQ(baseline.error(), message);
    if (fs::is_regular_file(path_)) {
        EXPECT_EQ(file_text(path_), before);
    }
    std::set<std::string> files_after;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        files_after.insert(entry.path().filename());
    }
    EXPECT_EQ(files_after, files_before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refusal,
    ::testing::Values(
        Refused{"text", make_text,
                "not a store of comparisons of ccbench-compare (not an SQLite database: file is "
                "not a database); it is left as it is"},
        Refused{"foreign_database", make_foreign,
                "not a store of comparisons of ccbench-compare (an SQLite database of something "
                "else); it is left as it is"},
        Refused{"newer_schema", make_newer,
                "a store of comparisons written by a newer ccbench-compare: its schema is version "
                "6, newer than this ccbench-compare's (5); it is left as it is"},
        Refused{"folder", make_folder, "not a regular file, so not a store of comparisons"}),
    [](const auto& info) { return std::string(info.param.name); });

// A value changed by hand in a stored comparison: refused by every reader, as the saved
// comparison's reader refuses the same value.
struct Damaged {
    const char* name;
    const char* change;   // SQL run on a store of one comparison
    const char* message;  // after the path
};

class Damage : public Store, public ::testing::WithParamInterface<Damaged> {};

TEST_P(Damage, IsRefusedByEveryReader) {
    ASSERT_TRUE(store_comparison(path_, stored_record(full_comparison({"two"}), "",
                                                      "2026-12-22T12:00:00Z")));
    {
        Result<Database> database = Database::open(path_, Database::Access::write);
        ASSERT_TRUE(database && database->execute(GetParam().change));
    }
    const std::string message = path_ + ": " + GetParam().message;
    EXPECT_EQ(read_stored_comparisons(path_).error(), message);
    EXPECT_EQ(read_stored_comparison(path_, 1).error(), message);
    EXPECT_EQ(load_stored_baseline(path_, "", "bench-1").error(), message);
}

constexpr const char* bad_comparison = "damaged: its comparisons are not as the schema has them";
constexpr const char* bad_executable = "damaged: its executables are not as the schema has them";

INSTANTIATE_TEST_SUITE_P(
    Values, Damage,
    ::testing::Values(
        Damaged{"created_not_a_time", "UPDATE comparison SET created = 'yesterday'",
                bad_comparison},
        Damaged{"created_on_no_such_day", "UPDATE comparison SET created = '2026-02-29T10:00:00Z'",
                bad_comparison},
        Damaged{"stored_without_its_zone", "UPDATE comparison SET stored = '2026-12-22T12:00:00'",
                bad_comparison},
        Damaged{"measured_at_not_a_time",
                "UPDATE executable SET measured_at = 'garbage' WHERE position = 0", bad_executable},
        Damaged{"sha256_too_short", "UPDATE executable SET sha256 = 'ABC' WHERE position = 1",
                bad_executable},
        Damaged{"sha256_in_capitals", "UPDATE executable SET sha256 = upper(sha256)",
                bad_executable}),
    [](const auto& info) { return std::string(info.param.name); });

// full_comparison's SHA-256 of the second executable.
const std::string second_sha256 = std::string(63, 'a') + "1";

// Which stored runs --baseline-from takes: by name or SHA-256, the latest, this host's first.
struct Lookup {
    const char* name;
    const char* build;
    const char* host;
    // The test puts the store's path before this text. An empty text marks the case in which the
    // lookup has to fail, and measured_at is then not looked at.
    const char* loaded_from;  // after the store's path; empty: none found
    const char* measured_at;
};

class BaselineLookup : public Store, public ::testing::WithParamInterface<Lookup> {};

TEST_P(BaselineLookup, TakesTheLatestRunsOfTheBuild) {
    // On bench-1 at 10:00 and 12:00, on bench-2 at 14:00; the baseline of the last comparison was
    // loaded, so its runs are no stored runs of their own.
    const struct {
        const char* host;
        const char* created;
        const char* tag;
        bool loaded;
    } comparisons[] = {{"bench-1", "2026-12-20T10:00:00Z", "one", false},
                       {"bench-1", "2026-12-20T12:00:00Z", "two", false},
                       {"bench-2", "2026-12-20T14:00:00Z", "three", false},
                       {"bench-2", "2026-12-20T16:00:00Z", "four", true}};
    for (const auto& each : comparisons) {
        Comparison comparison =
            full_comparison({"two", false, each.loaded}, each.host, each.created);
        // Gives the programs run in the session the time of their comparison, so the time found
        // tells which comparison was chosen. A loaded baseline keeps its own earlier time and
        // stays out of the choice: on bench-2 the latest baseline is comparison 3 at 14:00,
        // although comparison 4 is newer, while second is found in comparison 4.
        for (Executable& executable : comparison.executables) {
            if (executable.program.loaded_from.empty()) {
                executable.program.measured_at = each.created;
            }
        }
        ASSERT_TRUE(store_comparison(path_, stored_record(comparison, each.tag, each.created)));
    }
    const Result<Program> found = load_stored_baseline(path_, GetParam().build, GetParam().host);
    if (*GetParam().loaded_from == '\0') {
        EXPECT_EQ(found.error(), path_ + ": holds no stored runs of a build named " +
                                     GetParam().build + " or with that SHA-256");
        return;
    }
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->loaded_from, path_ + GetParam().loaded_from);
    EXPECT_EQ(found->measured_at, GetParam().measured_at);
    EXPECT_EQ(found->runs.size(), 9u);
    // The runs come with the reading cost they were measured with. The loaded baseline of the
    // fourth comparison would show 7 batches here.
    EXPECT_EQ(found->reading_cost.batches.size(), 19u);
}

// The host goes before the time: bench-1 gets comparison 2 although bench-2 has later runs of
// second. bench-9 has none of its own, so it gets the latest from another host, and the text then
// names that host. Lookup holds a bare pointer into second_sha256, which therefore has to outlive
// the tests.
INSTANTIATE_TEST_SUITE_P(
    Builds, BaselineLookup,
    ::testing::Values(Lookup{"by_name_on_this_host", "second", "bench-1",
                             ", comparison 2 (tag two)", "2026-12-20T12:00:00Z"},
                      Lookup{"by_sha256", second_sha256.c_str(), "bench-1",
                             ", comparison 2 (tag two)", "2026-12-20T12:00:00Z"},
                      Lookup{"run_there_not_loaded", "second", "bench-2",
                             ", comparison 4 (tag four)", "2026-12-20T16:00:00Z"},
                      Lookup{"the_latest_baseline", "", "bench-2", ", comparison 3 (tag three)",
                             "2026-12-20T14:00:00Z"},
                      Lookup{"another_host_when_none_here", "", "bench-9",
                             ", comparison 3 (tag three) of host bench-2", "2026-12-20T14:00:00Z"},
                      Lookup{"no_such_build", "gcc-o2", "bench-1", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
