// The kernel runner: the kernels a build leaves beside its executable, a runner made from several
// copies of several builds' kernels (each copy reaching its own build's code), its refusals, and
// the real builds' runner checked, calibrated and run on a small plan.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "block_figures.h"
#include "file_digest.h"
#include "kernel_archive.h"
#include "kernel_runner.h"
#include "kernel_runner_runs.h"
#include "process.h"
#include "report_format.h"
#include "test_files.h"
#include "text.h"

namespace {

constexpr double limit = 120;

KernelArchive archive_at(const std::string& path) {
    KernelArchive archive;
    archive.path = path;
    const Result<std::string> digest = sha256_of_file(path);
    EXPECT_TRUE(digest.ok()) << digest.error();
    archive.sha256 = digest.ok() ? *digest : "";
    return archive;
}

std::vector<KernelArchive> value_archives() {
    std::vector<KernelArchive> archives;
    for (const std::string& path : split(VALUE_ARCHIVES, '|')) {
        archives.push_back(archive_at(path));
    }
    return archives;
}

RunnerObjects value_objects() {
    RunnerObjects objects = embedded_runner_objects();
    objects.copy_entry = file_text(VALUE_COPY_ENTRY);
    return objects;
}

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void expect_contains(const std::string& text, const std::string& part) {
    EXPECT_NE(text.find(part), std::string::npos) << "\"" << part << "\" not in: " << text;
}

// --- What a build leaves beside its executable.

TEST(KernelArchive, TheRealBuildsRecordsNameTheirExecutablesCompilersAndFlags) {
    for (const auto& [program, id] :
         {std::pair<std::string, std::string>{FIRST_PROGRAM, "GNU"}, {SECOND_PROGRAM, "Clang"}}) {
        const Result<KernelArchive> archive = find_kernel_archive(program, "");
        ASSERT_TRUE(archive.ok()) << archive.error();
        EXPECT_EQ(archive->path, program + "-kernels.a");
        EXPECT_EQ(archive->sha256, *sha256_of_file(program + "-kernels.a"));
        EXPECT_EQ(archive->executable_sha256, *sha256_of_file(program));
        EXPECT_EQ(archive->compiler_id, id);
        EXPECT_EQ(archive->build_type, "Release");
        EXPECT_EQ(archive->flags, "-O3 -DNDEBUG");
        EXPECT_EQ(archive->compiler, archive->compiler_id + " " + archive->compiler_version + " " +
                                         archive->compiler_path);
    }
}

struct RecordCase {
    const char* name;
    bool archive;  // an archive beside the executable
    bool record;   // a record beside it
    std::string (*edit)(std::string record, const std::string& other_digest);
    const char* message;
};

TEST(KernelArchive, ArchivesThatCannotBeUsedAreRefusedWithTheReason) {
    const std::vector<RecordCase> cases = {
        {"no archive", false, false, nullptr, "no kernel archive beside the executable"},
        {"no record", true, false, nullptr, "the kernel archive has no record"},
        {"rebuilt executable", true, true,
         [](std::string record, const std::string& other) {
             const std::size_t at = record.find("executable_sha256: ") + 19;
             return record.replace(at, 64, other);
         },
         "was written for another executable"},
        {"another archive", true, true,
         [](std::string record, const std::string& other) {
             const std::size_t at = record.find("archive_sha256: ") + 16;
             return record.replace(at, 64, other);
         },
         "is not the archive its record names"},
        {"a line missing", true, true,
         [](std::string record, const std::string&) {
             return record.erase(record.find("build_type"),
                                 record.find("flags") - record.find("build_type"));
         },
         "is not a kernel record: line 9"},
        {"a control character", true, true,
         [](std::string record, const std::string&) {
             return record.replace(record.find("-O3"), 1, "\x1b");
         },
         "is not a kernel record: line 10"},
        {"cut short", true, true,
         [](std::string record, const std::string&) { return record.substr(0, record.size() - 1); },
         "does not end with a line feed"},
        {"another format", true, true,
         [](std::string record, const std::string&) {
             return record.replace(record.find(": 1") + 2, 1, "2");
         },
         "of format \"2\""},
    };
    const std::string other(64, 'a');
    for (const RecordCase& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string folder = new_test_folder();
        const std::string executable = folder + "/ccbench";
        write(executable, "an executable");
        const std::string archive = file_text(split(VALUE_ARCHIVES, '|').front());
        if (each.archive) {
            write(executable + "-kernels.a", archive);
        }
        std::string record =
            "ccbench-kernels: 1\nexecutable: ccbench\nexecutable_sha256: " +
            *sha256_of_file(executable) +
            "\narchive: ccbench-kernels.a\narchive_sha256: " + *sha256_of_text(archive) +
            "\ncompiler_id: GNU\ncompiler_version: 12.2.0\n"
            "compiler_path: /usr/bin/g++\nbuild_type: Release\nflags: -O3\n";
        if (each.edit != nullptr) {
            record = each.edit(record, other);
        }
        if (each.record) {
            write(executable + "-kernels.txt", record);
        }
        const Result<KernelArchive> found = find_kernel_archive(executable, "");
        ASSERT_FALSE(found.ok());
        expect_contains(found.error(), each.message);
    }
}

// --- Making a runner.

TEST(KernelRunnerMaking, EveryCopyReachesItsOwnBuildsKernelAtItsDrawnOffset) {
    const std::string cache = new_test_folder();
    const Result<KernelRunner> runner =
        make_kernel_runner(value_objects(), value_archives(), 3, 7, cache);
    ASSERT_TRUE(runner.ok()) << runner.error();
    EXPECT_FALSE(runner->from_cache);
    EXPECT_TRUE(runner->notes.empty());
    EXPECT_TRUE(starts_with(runner->path, cache + "/kernel-runners/"));
    ASSERT_EQ(runner->copies.size(), 6u);
    const std::vector<std::uint64_t> offsets = draw_copy_offsets(2, 3, 7);
    for (std::size_t index = 0; index < runner->copies.size(); ++index) {
        const RunnerCopy& copy = runner->copies[index];
        EXPECT_EQ(copy.build, index / 3);
        EXPECT_EQ(copy.copy, index % 3);
        EXPECT_EQ(copy.offset, offsets[index]);
        EXPECT_EQ(copy.offset % 16, 0u);
        EXPECT_LT(copy.offset, 4096u);
        // Its kernel, and its copy entry's functions (local, renamed with it too).
        const auto kernel = std::find_if(copy.functions.begin(), copy.functions.end(),
                                         [](const RunnerFunction& function) {
                                             return function.name == "_Z12kernel_valuev";
                                         });
        ASSERT_NE(kernel, copy.functions.end());
        EXPECT_EQ(copy.address, kernel->address);
        EXPECT_EQ(copy.address % 4096, copy.offset);
    }
    ASSERT_TRUE(check_kernel_runner(*runner, {"one", "two"}, limit).ok());
    const Result<RunnerCalibration> calibration = calibrate_kernel_runner(*runner, limit);
    ASSERT_TRUE(calibration.ok()) << calibration.error();
    EXPECT_GT(calibration->ticks_per_second, 0);
    ASSERT_EQ(calibration->ticks_per_call.size(), 6u);
    ASSERT_EQ(calibration->block_ticks_per_call.size(), 6u);
    ASSERT_EQ(calibration->entry_ticks.size(), 6u);
    for (std::size_t index = 0; index < 6; ++index) {
        for (std::size_t label = 0; label < label_count; ++label) {
            EXPECT_EQ(calibration->ticks_per_call[index][label], index < 3 ? 1.0 : 2.0)
                << "copy " << index;
            // Read around the whole entry, which takes real ticks whatever the spans say.
            EXPECT_GE(calibration->block_ticks_per_call[index][label],
                      calibration->ticks_per_call[index][label]);
            EXPECT_GT(calibration->entry_ticks[index][label], 0);
        }
    }

    // The same seed finds the same runner in the cache; another draws other offsets.
    const Result<KernelRunner> again =
        make_kernel_runner(value_objects(), value_archives(), 3, 7, cache);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_TRUE(again->from_cache);
    EXPECT_EQ(again->path, runner->path);
    EXPECT_EQ(again->sha256, runner->sha256);
    EXPECT_NE(draw_copy_offsets(2, 3, 8), offsets);
}

// A runner of other driver or copy-entry objects (another interface of the copies, a driver that
// prints other lines) is never one from the cache: the cache's key holds the objects' digests.
TEST(KernelRunnerMaking, ARunnerOfOtherObjectsIsNeverTakenFromTheCache) {
    const std::string cache = new_test_folder();
    const Result<KernelRunner> runner =
        make_kernel_runner(value_objects(), value_archives(), 1, 1, cache);
    ASSERT_TRUE(runner.ok()) << runner.error();
    for (const bool driver : {true, false}) {
        SCOPED_TRACE(driver ? "another driver" : "another copy entry");
        RunnerObjects other = value_objects();
        // Bytes past an object's sections, which the linker never reads: the same runner made of
        // objects whose digests differ.
        (driver ? other.driver : other.copy_entry) += std::string(16, '\0');
        const Result<KernelRunner> made = make_kernel_runner(other, value_archives(), 1, 1, cache);
        ASSERT_TRUE(made.ok()) << made.error();
        EXPECT_FALSE(made->from_cache);
        EXPECT_NE(made->path, runner->path);
        EXPECT_NE(made->objects_sha256, runner->objects_sha256);
    }
}

// A block's calls that an interruption lengthened are told apart by the driver, and the block's
// figure is the mean of the others: the value copy entry makes every fourth call of a spun block
// that many ticks longer.
TEST(KernelRunnerRuns, ABlocksFigureLeavesOutTheCallsAnInterruptionLengthened) {
    const Result<KernelRunner> runner =
        make_kernel_runner(value_objects(), value_archives(), 1, 1, new_test_folder());
    ASSERT_TRUE(runner.ok()) << runner.error();
    BlockPlan plan;
    plan.deadline_seconds = 60;
    plan.empty_spans = 4;
    PlannedSlot slot;
    slot.expected_seconds = 0.01;
    for (std::size_t label = 0; label < label_count; ++label) {
        // Copy 0 (value 1): 10 calls, the fourth and eighth 5000 ticks long; copy 1 (value 2)
        // uninterrupted; and a block whose every span is the same, three calls spun of 4.
        slot.blocks.push_back({label, 0, 1, 10, label == 9 ? 0u : 4999u});
        slot.blocks.push_back({label, 1, 1, label == 9 ? 4u : 3u, label == 9 ? 1u : 0u});
    }
    plan.slots.push_back(slot);
    const Result<PlanResult> result = run_block_plan(*runner, plan, {});
    ASSERT_TRUE(result.ok()) << result.error();
    ASSERT_EQ(result->blocks.size(), 2 * label_count);
    std::vector<MeasuredBlock> first;
    for (const MeasuredBlock& block : result->blocks) {
        SCOPED_TRACE("copy " + std::to_string(block.copy) + ", " + report_labels[block.label]);
        if (block.copy == 0) {
            const bool spun = block.label != 9;
            EXPECT_EQ(block.ticks, spun ? 10u + 2 * 4999 : 10u);
            EXPECT_EQ(block.kept_calls, spun ? 8u : 10u);
            EXPECT_EQ(block.kept_ticks, spun ? 8u : 10u);
            first.push_back(block);
        } else if (block.label == 9) {
            // Spans of 2, 2, 2 and 3: none more than four times the median.
            EXPECT_EQ(block.ticks, 9u);
            EXPECT_EQ(block.kept_calls, 4u);
            EXPECT_EQ(block.kept_ticks, 9u);
        } else {
            EXPECT_EQ(block.kept_calls, 3u);
            EXPECT_EQ(block.kept_ticks, 6u);
        }
    }
    // Copy 0's figures are its kernel's value in every row, the interrupted calls left out.
    const RunnerFigures figures = block_figures(1, first);
    ASSERT_EQ(figures.runs.size(), 1u);
    for (std::size_t label = 0; label < label_count; ++label) {
        EXPECT_EQ(figures.runs[0][label], 1u) << report_labels[label];
    }
}

TEST(KernelRunnerMaking, ADamagedCacheEntryIsMadeAgainAndAnUnwritableCacheFallsBackWithANote) {
    const std::string cache = new_test_folder();
    const Result<KernelRunner> first =
        make_kernel_runner(value_objects(), value_archives(), 1, 1, cache);
    ASSERT_TRUE(first.ok()) << first.error();
    write(first->path, "not a runner");
    const Result<KernelRunner> remade =
        make_kernel_runner(value_objects(), value_archives(), 1, 1, cache);
    ASSERT_TRUE(remade.ok()) << remade.error();
    EXPECT_FALSE(remade->from_cache);
    ASSERT_EQ(remade->notes.size(), 1u);
    expect_contains(remade->notes.front(), "cannot be used");
    EXPECT_EQ(remade->sha256, first->sha256);

    // A file where the cache's folder should be.
    const std::string blocked = new_test_folder() + "/cache";
    write(blocked, "");
    const Result<KernelRunner> elsewhere =
        make_kernel_runner(value_objects(), value_archives(), 1, 1, blocked);
    ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
    ASSERT_EQ(elsewhere->notes.size(), 1u);
    expect_contains(elsewhere->notes.front(), "the kernel runner is kept in ");
    EXPECT_TRUE(check_kernel_runner(*elsewhere, {"one", "two"}, limit).ok());
}

TEST(KernelRunnerMaking, ARunnerIsNeverKeptInAFolderOthersCanWrite) {
    // No cache, and in $TMPDIR a folder of this user's name that everyone may write.
    const std::string temporary = new_test_folder();
    const std::string own = temporary + "/ccbench-compare-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(chmod(own.c_str(), 0777), 0);
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before != nullptr ? before : "";
    setenv("TMPDIR", temporary.c_str(), 1);
    const Result<KernelRunner> runner =
        make_kernel_runner(value_objects(), value_archives(), 1, 1, "");
    if (before != nullptr) {
        setenv("TMPDIR", kept.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    ASSERT_FALSE(runner.ok());
    EXPECT_EQ(runner.error(),
              "no folder for the kernel runner: no cache folder is named (CCBENCH_COMPARE_CACHE, "
              "XDG_CACHE_HOME and HOME are unset), and " +
                  own + " is not a folder of this user's that only this user can write");
}

TEST(KernelRunnerMaking, ArchivesThatCannotBeLinkedAreRefusedWithTheReason) {
    struct Case {
        std::string name;
        std::vector<KernelArchive> archives;
        std::string message;
    };
    std::vector<Case> cases = {
        {"gcc's LTO object",
         {archive_at(LTO_GCC_ARCHIVE)},
         "is an LTO object (compiled with -flto), not machine code"},
    };
    if (std::string(LTO_CLANG_ARCHIVE).empty()) {
        std::cout << "clang++ is not there: its LTO object is not tried\n";
    } else {
        cases.push_back({"clang's LTO object",
                         {archive_at(LTO_CLANG_ARCHIVE)},
                         "is LLVM bitcode (compiled with -flto)"});
    }
    if (!std::string(SANITIZED_PROGRAM).empty()) {
        const Result<KernelArchive> sanitized = find_kernel_archive(SANITIZED_PROGRAM, "");
        ASSERT_TRUE(sanitized.ok()) << sanitized.error();
        cases.push_back({"a sanitizer build", {*sanitized}, "is instrumented by a sanitizer"});
    }
    const std::string folder = new_test_folder();
    write(folder + "/notes.txt", "not an object\n");
    const ProcessResult made =
        run_process({AR_PROGRAM, "qc", folder + "/text.a", folder + "/notes.txt"});
    ASSERT_EQ(made.exit_status, 0) << describe(made);
    cases.push_back({"a text member",
                     {archive_at(folder + "/text.a")},
                     "text.a's member notes.txt is not an x86-64 ELF object"});
    KernelArchive changed = archive_at(split(VALUE_ARCHIVES, '|').front());
    changed.sha256 = std::string(64, '0');
    cases.push_back({"a changed archive", {changed}, "changed since it was found"});
    // The value kernel alone does not define the real copy entry's kernels.
    cases.push_back({"a link failure", value_archives(),
                     "the kernel runner does not link: \"undefined reference"});
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const Result<KernelRunner> runner =
            make_kernel_runner(each.archives, 1, 1, new_test_folder());
        ASSERT_FALSE(runner.ok());
        expect_contains(runner.error(), each.message);
    }
}

TEST(KernelRunnerMaking, TheCheckRefusesACopyThatComputesSomethingElseNamingItsBuild) {
    const Result<KernelArchive> real = find_kernel_archive(FIRST_PROGRAM, "");
    ASSERT_TRUE(real.ok()) << real.error();
    const Result<KernelRunner> runner =
        make_kernel_runner({*real, archive_at(UNSORTED_ARCHIVE)}, 1, 3, new_test_folder());
    ASSERT_TRUE(runner.ok()) << runner.error();
    const Status checked = check_kernel_runner(*runner, {"first", "unsorted"}, limit);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), std::string(UNSORTED_ARCHIVE) +
                                   ": cisort's output is not 1, 2, ..., 1024: element 0 is 1024 "
                                   "(copy 0 of unsorted)");
}

TEST(KernelRunnerMaking, ACopyThatDiesInItsCheckIsNamedWithItsBuild) {
    const Result<KernelArchive> real = find_kernel_archive(FIRST_PROGRAM, "");
    ASSERT_TRUE(real.ok()) << real.error();
    const Result<KernelRunner> runner =
        make_kernel_runner({*real, archive_at(TRAPPING_ARCHIVE)}, 1, 3, new_test_folder());
    ASSERT_TRUE(runner.ok()) << runner.error();
    const Status checked = check_kernel_runner(*runner, {"first", "trapping"}, limit);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), std::string(TRAPPING_ARCHIVE) +
                                   ": the kernel runner's check was ended by signal 4 in the "
                                   "check of copy 0 of trapping");
}

// --- The real builds.

TEST(KernelRunnerRuns, TheRealBuildsRunnerChecksCalibratesAndMeasuresAPlan) {
    std::vector<KernelArchive> archives;
    for (const std::string program : {FIRST_PROGRAM, SECOND_PROGRAM}) {
        const Result<KernelArchive> archive = find_kernel_archive(program, "");
        ASSERT_TRUE(archive.ok()) << archive.error();
        archives.push_back(*archive);
    }
    const Result<KernelRunner> runner = make_kernel_runner(archives, 2, 11, new_test_folder());
    ASSERT_TRUE(runner.ok()) << runner.error();
    ASSERT_EQ(runner->copies.size(), 4u);
    for (const RunnerCopy& copy : runner->copies) {
        EXPECT_EQ(copy.address % 4096, copy.offset);
        EXPECT_GE(copy.functions.size(), 20u);
    }
    const Status checked = check_kernel_runner(*runner, {"first", "second"}, limit);
    ASSERT_TRUE(checked.ok()) << checked.error();

    const Result<RunnerCalibration> calibration = calibrate_kernel_runner(*runner, limit);
    ASSERT_TRUE(calibration.ok()) << calibration.error();
    EXPECT_GT(calibration->ticks_per_second, 1e6);
    ASSERT_EQ(calibration->ticks_per_call.size(), 4u);
    for (const auto& row : calibration->ticks_per_call) {
        for (const double ticks : row) {
            EXPECT_GT(ticks, 0);
            EXPECT_TRUE(std::isfinite(ticks));
        }
    }

    // Two slots, each every label of every copy once; then the progress after each.
    BlockPlan plan;
    plan.deadline_seconds = 60;
    plan.empty_spans = 16;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        PlannedSlot planned;
        planned.expected_seconds = 0.1;
        for (std::size_t copy = 0; copy < 4; ++copy) {
            for (std::size_t label = 0; label < label_count; ++label) {
                planned.blocks.push_back({label, (copy + slot) % 4, 1, 2});
            }
        }
        plan.slots.push_back(planned);
    }
    std::vector<std::pair<std::size_t, std::size_t>> progress;
    const Result<PlanResult> result =
        run_block_plan(*runner, plan, [&](std::size_t done, std::size_t slots) {
            progress.emplace_back(done, slots);
        });
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(result->slots_run, 2u);
    EXPECT_FALSE(result->stopped_at_deadline);
    EXPECT_GT(result->seconds, 0);
    EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));
    ASSERT_EQ(result->blocks.size(), 2 * 4 * label_count);
    std::uint64_t started = 0;
    for (std::size_t index = 0; index < result->blocks.size(); ++index) {
        const MeasuredBlock& block = result->blocks[index];
        const PlannedBlock& planned = plan.slots[index / 44].blocks[index % 44];
        EXPECT_EQ(block.slot, index / 44);
        EXPECT_EQ(block.label, planned.label);
        EXPECT_EQ(block.copy, planned.copy);
        EXPECT_EQ(block.calls, 2u);
        EXPECT_GT(block.ticks, 0u);
        EXPECT_EQ(block.empty_spans, 16u);
        EXPECT_GT(block.empty_ticks, 0u);
        EXPECT_GE(block.started, started);
        started = block.started;
    }

    // A deadline no slot fits in: none is started, and the result says where it stopped.
    plan.deadline_seconds = 0.05;
    const Result<PlanResult> stopped = run_block_plan(*runner, plan, {});
    ASSERT_TRUE(stopped.ok()) << stopped.error();
    EXPECT_TRUE(stopped->stopped_at_deadline);
    EXPECT_EQ(stopped->slots_run, 0u);
    EXPECT_TRUE(stopped->blocks.empty());

    // A block with spin ticks (the verdict benchmark's plant): every call's span holds them, so
    // the block's ticks are at least its calls times the spin, whatever the kernel took.
    BlockPlan spun;
    spun.deadline_seconds = 60;
    spun.empty_spans = 16;
    spun.slots.push_back({0.1, {{3, 0, 1, 20, 100000}, {3, 2, 1, 20, 0}}});
    const Result<PlanResult> spin = run_block_plan(*runner, spun, {});
    ASSERT_TRUE(spin.ok()) << spin.error();
    ASSERT_EQ(spin->blocks.size(), 2u);
    EXPECT_GE(spin->blocks[0].ticks, 20u * 100000);
    spun.slots.front().blocks.front().spin_ticks = most_spin_ticks + 1;
    EXPECT_FALSE(run_block_plan(*runner, spun, {}).ok());

    // A plan the runner does not have the copies for is refused before it runs.
    plan.slots.front().blocks.front().copy = 4;
    EXPECT_FALSE(run_block_plan(*runner, plan, {}).ok());
}

// --- The runner's output of a plan, read back.

TEST(KernelRunnerRuns, APlansOutputIsReadOnlyWhenEveryLineIsWholeAndAsPlanned) {
    BlockPlan plan;
    plan.deadline_seconds = 10;
    plan.empty_spans = 4;
    plan.slots = {{0.1, {{2, 1, 0, 5}, {9, 0, 1, 3}}}, {0.1, {{0, 1, 0, 7}}}};
    const std::string good =
        "block 0 2 1 5 500 4 200 10 4 360\nblock 0 9 0 3 900 4 210 20 3 900\nslot 1 of 2\n"
        "block 1 0 1 7 700 4 220 30 6 580\nslot 2 of 2\ndone 2 1500000000\n";
    const Result<PlanResult> read = parse_plan_output(good, plan);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->blocks.size(), 3u);
    EXPECT_EQ(read->blocks[1].label, 9u);
    EXPECT_EQ(read->blocks[1].ticks, 900u);
    EXPECT_EQ(read->blocks[1].empty_ticks, 210u);
    EXPECT_EQ(read->blocks[1].kept_calls, 3u);
    EXPECT_EQ(read->blocks[1].kept_ticks, 900u);
    EXPECT_EQ(read->blocks[2].slot, 1u);
    EXPECT_EQ(read->blocks[2].started, 30u);
    EXPECT_EQ(read->blocks[2].kept_calls, 6u);
    EXPECT_EQ(read->blocks[2].kept_ticks, 580u);
    EXPECT_EQ(read->seconds, 1.5);

    const Result<PlanResult> stopped = parse_plan_output(
        "block 0 2 1 5 500 4 200 10 4 360\nblock 0 9 0 3 900 4 210 20 3 900\n"
        "slot 1 of 2\nstopped 1\ndone 1 9\n",
        plan);
    ASSERT_TRUE(stopped.ok()) << stopped.error();
    EXPECT_TRUE(stopped->stopped_at_deadline);
    EXPECT_EQ(stopped->slots_run, 1u);

    struct Case {
        const char* name;
        std::string from;
        std::string to;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"other calls", "block 0 2 1 5 ", "block 0 2 1 6 ", "line 1"},
        // A driver of before the kept calls: its runner is never used, but its line is refused.
        {"no kept calls", " 10 4 360\n", " 10\n", "line 1"},
        {"more kept calls than calls", " 20 3 900\n", " 20 4 900\n", "line 2"},
        {"more kept ticks than ticks", " 20 3 900\n", " 20 3 901\n", "line 2"},
        {"no call kept", " 30 6 580\n", " 30 0 0\n", "line 4"},
        {"another copy", "block 0 9 0 3", "block 0 9 1 3", "line 2"},
        {"a sign", " 900 ", " -900 ", "line 2"},
        {"a leading zero", " 700 ", " 0700 ", "line 4"},
        {"two spaces", "slot 1 of 2", "slot 1  of 2", "line 3"},
        {"a number past 64 bits", " 500 ", " 99999999999999999999 ", "line 1"},
        {"no end", "done 2 1500000000\n", "", "nothing"},
        {"more after the end", "done 2 1500000000\n", "done 2 1500000000\nmore\n", "line 7"},
        {"cut short", "done 2 1500000000\n", "done 2 15", "cut short"},
        {"a carriage return", "slot 2 of 2\n", "slot 2 of 2\r\n", "line 5"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        std::string text = good;
        text.replace(text.find(each.from), each.from.size(), each.to);
        const Result<PlanResult> bad = parse_plan_output(text, plan);
        ASSERT_FALSE(bad.ok());
        expect_contains(bad.error(), each.message);
    }
}

}  // namespace
