// The counts of callgrind per row: exactly those of a stand-in whose kernels are assembly loops,
// the two rows of one function apart; the comparison without valgrind, with a failing count run,
// and from the cache; the notes that read counts with ticks.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "count_ratios.h"
#include "count_runs.h"
#include "counted_ccbench.h"
#include "json.h"
#include "json_check.h"
#include "label_counts.h"
#include "markup_check.h"
#include "process.h"
#include "program_code.h"
#include "report_script.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string tool = COMPARE_PROGRAM;
const std::string counted = COUNTED_PROGRAM;
// Far above what a comparison of the stand-in takes: only a hung tool meets it.
constexpr double tool_time_limit = hang_guard_seconds;

// A test's folder, removed with everything in it at the end of the test.
struct Folder {
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string path = new_test_folder();
};

void write_script(const std::string& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

InstructionCounts count_stand_in(CountMode mode, const std::string& cache) {
    CountPlan plan;
    plan.mode = mode;
    plan.cache_folder = cache;
    const std::vector<Result<CountedProfile>> profiles = count_executables({counted}, plan);
    EXPECT_TRUE(profiles.at(0)) << profiles.at(0).error();
    return profiles.at(0) ? label_counts(profiles.at(0)->profile, mode == CountMode::full)
                          : InstructionCounts{};
}

// Every row's calls and instructions, exactly: the loops' own count, their callees' (qsort's
// callback, cqsort's recursion) included, the counter readings around each call and the driver's
// call of find_min between the two "cmin" rows left out.
TEST(Counts, OfEachRowAreExactlyItsKernelsCalls) {
    Folder cache;
    for (const CountMode mode : {CountMode::instructions, CountMode::full}) {
        const InstructionCounts counts = count_stand_in(mode, cache.path);
        ASSERT_TRUE(counts.counted) << counts.problem;
        EXPECT_EQ(counts.simulated, mode == CountMode::full);
        for (std::size_t label = 0; label < label_count; ++label) {
            SCOPED_TRACE(report_labels[label]);
            EXPECT_EQ(counts.labels[label].calls, counted_rows[label].calls);
            EXPECT_EQ(counts.labels[label].instructions,
                      counted_rows[label].calls * counted_rows[label].instructions);
        }
        // One function, two rows, each with its own calls.
        EXPECT_EQ(instructions_per_call(counts.labels[3]), 202.0);
        EXPECT_EQ(instructions_per_call(counts.labels[4]), 602.0);
    }
}

// callgrind on a full disk stops writing its profile and ends as if all went well: the profile is
// cut short, never used nor kept, and the reason says the disk is full. The disk is a small
// file system of its own, which only root (or a user with CAP_SYS_ADMIN) can mount.
TEST(Counts, CutShortByAFullDiskAreNeitherUsedNorKept) {
    Folder folder;
    const std::string disk = folder.path + "/disk";
    fs::create_directory(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        GTEST_SKIP() << "no small file system can be mounted here (" << std::strerror(errno)
                     << "): the full disk needs root";
    }
    struct Unmounted {
        ~Unmounted() { umount2(path.c_str(), MNT_DETACH); }
        std::string path;
    } unmounted{disk};
    CountPlan plan;
    plan.cache_folder = disk;
    const std::vector<Result<CountedProfile>> profiles = count_executables({counted}, plan);
    ASSERT_FALSE(profiles.at(0));
    EXPECT_EQ(profiles.at(0).error(),
              "the counting run under callgrind wrote a profile cut short at 65536 bytes: no space "
              "left on the device of " +
                  disk);
    EXPECT_TRUE(fs::is_empty(disk));
}

CallgrindProfile profile_of(const std::string& text) {
    Result<CallgrindProfile> profile = parse_callgrind(text);
    EXPECT_TRUE(profile) << profile.error();
    return profile ? std::move(*profile) : CallgrindProfile{};
}

// A part as a measurement's return dumps it, with one call of `kernel` by `measurement`.
std::string part(const std::string& measurement, const std::string& kernel) {
    return "desc: Trigger: --dump-after=" + measurement + "()\nevents: Ir\nfn=" + measurement +
           "()\n1 5\ncfn=" + kernel + "(int)\ncalls=1 2\n1 70\n";
}

TEST(Counts, NeedOnePartPerMeasurementInReportOrder) {
    const char* const measurements[] = {"measure_inc",    "measure_vinc",  "measure_copy",
                                        "measure_cmin",   "measure_cmin",  "measure_cisort",
                                        "measure_cqsort", "measure_qsort", "measure_ctsort",
                                        "measure_cpi",    "measure_flops"};
    const char* const kernels[] = {"call_direct", "call_virtual",   "copy_elements", "find_min",
                                   "find_min",    "insertion_sort", "quick_sort",    "library_sort",
                                   "tree_sort",   "pi_digits",      "root_search"};
    std::string whole;
    for (std::size_t label = 0; label < label_count; ++label) {
        whole += part(measurements[label], kernels[label]);
    }
    const InstructionCounts counts = label_counts(profile_of(whole), false);
    ASSERT_TRUE(counts.counted) << counts.problem;
    EXPECT_EQ(counts.labels[10].instructions, 70u);

    std::string swapped = whole;
    swapped.replace(swapped.find("measure_vinc"), 12, "measure_copx");
    const std::pair<std::string, std::string> cases[] = {
        {part("measure_inc", "call_direct"), "the profile has 1 measurements"},
        {swapped, "the measurement of vinc is not the 2. measurement"},
        {whole.substr(0, whole.rfind("cfn=")) + "\n",
         "no call of root_search in the measurement of flops"},
    };
    for (const auto& [text, problem] : cases) {
        const InstructionCounts broken = label_counts(profile_of(text), false);
        EXPECT_FALSE(broken.counted);
        EXPECT_NE(broken.problem.find(problem), std::string::npos) << broken.problem;
    }
}

struct ToolRun {
    ProcessResult result;
    JsonValue json;
};

// A comparison of the stand-in with a copy of itself, one run each, with `path_folders` in
// front of PATH (or as the whole of it) and the cache in `cache`.
ToolRun compare_stand_in(const Folder& folder, const std::string& path, const std::string& cache,
                         const std::vector<std::string>& extra = {}) {
    const std::string copy = folder.path + "/copy";
    if (!fs::exists(copy)) {
        fs::copy_file(counted, copy);
    }
    const std::string json = folder.path + "/comparison.json";
    std::vector<std::string> argv = {tool, "--runs", "1", "--json", json};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {counted, copy});
    ToolRun run;
    run.result =
        run_process(argv, {"PATH=" + path, "CCBENCH_COMPARE_CACHE=" + cache}, tool_time_limit);
    run.json = json_in(json);
    return run;
}

std::string search_path() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "/usr/bin:/bin";
}

// Without valgrind, or with one that fails, the comparison completes on the ticks and says why.
TEST(Counts, MissingOrFailingLeaveTheTicks) {
    Folder folder;
    const std::string broken = folder.path + "/broken";
    fs::create_directory(broken);
    write_script(broken + "/valgrind", "echo 'valgrind: cannot start' >&2\nexit 1\n");
    const std::pair<std::string, std::string> cases[] = {
        {folder.path + "/nothing", "valgrind was not found on PATH"},
        {broken + ":" + search_path(),
         "the counting run under callgrind exited with status 1, saying \"valgrind: cannot "
         "start\"; the comparison stands on the ticks alone"},
    };
    for (const auto& [path, why] : cases) {
        const ToolRun run = compare_stand_in(folder, path, folder.path + "/cache");
        EXPECT_EQ(run.result.exit_status, 0) << describe(run.result);
        EXPECT_NE(notes_in(run.json).find("no counts for " + counted + ": "), std::string::npos);
        EXPECT_EQ(run.result.out.find("instrs"), std::string::npos);
        EXPECT_NE(notes_in(run.json).find(why), std::string::npos) << notes_in(run.json);
        const JsonValue* counts = run.json.find("executables")->array[0].find("counts");
        EXPECT_NE(counts->find("problem")->string.find(why.substr(0, 30)), std::string::npos);
        EXPECT_TRUE(counts->find("labels")->array.empty());
    }
}

// An executable whose measurements callgrind could not tell apart is not run under it: the notes
// say why, and the comparison stands on the ticks.
TEST(Counts, NoRunWhereTheMeasurementsCannotBeToldApart) {
    Folder folder;
    const std::string logging = folder.path + "/logging";
    fs::create_directory(logging);
    write_script(logging + "/valgrind", "echo \"$@\" >> '" + folder.path + "/valgrind.log'\n");
    const std::string script = folder.path + "/script";
    std::ofstream(script) << report_script(100);
    chmod(script.c_str(), 0755);
    const std::string json = folder.path + "/comparison.json";
    const ProcessResult result = run_process({tool, "--runs", "1", "--sampled-runs", "0", "--json",
                                              json, FAKE_PROGRAM, script},
                                             {"PATH=" + logging + ":" + search_path(),
                                              "CCBENCH_COMPARE_CACHE=" + folder.path},
                                             tool_time_limit);
    EXPECT_EQ(result.exit_status, 0) << describe(result);
    const Result<JsonValue> parsed = parse_json(file_text(json));
    ASSERT_TRUE(parsed) << parsed.error();
    const std::string notes = notes_in(*parsed);
    EXPECT_NE(notes.find(std::string("no counts for ") + FAKE_PROGRAM +
                         ": it defines no function measure_inc, so it has no measurement to "
                         "count; the comparison stands on the ticks alone\n"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("no counts for " + script +
                         ": it is not an executable callgrind could count per label: not an ELF "
                         "file; the comparison stands on the ticks alone\n"),
              std::string::npos)
        << notes;
    EXPECT_FALSE(fs::exists(folder.path + "/valgrind.log"));
}

// A second comparison of the same executables starts no counting process; a changed one is
// counted again, the unchanged one not; --no-count counts nothing.
TEST(Counts, AreCachedByTheExecutablesContent) {
    Folder folder;
    const std::string logging = folder.path + "/logging";
    const std::string log = folder.path + "/valgrind.log";
    fs::create_directory(logging);
    write_script(logging + "/valgrind",
                 "echo \"$@\" >> '" + log + "'\nexec '" + find_on_path("valgrind") + "' \"$@\"\n");
    const std::string path = logging + ":" + search_path();
    const std::string cache = folder.path + "/cache";
    const auto runs_logged = [&] { return lines_of(file_text(log)).size(); };
    EXPECT_EQ(compare_stand_in(folder, path, cache).result.exit_status, 0);
    EXPECT_EQ(runs_logged(), 2u);  // the stand-in and its copy, in parallel, each unknown yet
    const ToolRun again = compare_stand_in(folder, path, cache);
    EXPECT_EQ(runs_logged(), 2u);
    EXPECT_NE(again.result.out.find("instrs"), std::string::npos) << again.result.out;
    std::ofstream(folder.path + "/copy", std::ios::app) << "changed";
    EXPECT_EQ(compare_stand_in(folder, path, cache).result.exit_status, 0);
    EXPECT_EQ(runs_logged(), 3u);
    const ToolRun uncounted =
        compare_stand_in(folder, path, folder.path + "/other", {"--no-count"});
    EXPECT_EQ(runs_logged(), 3u);
    EXPECT_EQ(uncounted.json.find("executables")->array[0].find("counts")->type,
              JsonValue::Type::null);
}

}  // namespace
