#include "count_runs.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "child_process.h"
#include "file_digest.h"
#include "program_code.h"
#include "report_format.h"
#include "telling_lines.h"
#include "temporary_folder.h"
#include "text_file.h"

namespace {

namespace fs = std::filesystem;

// The most counting processes at once: the signal handling that ends them with this tool tracks
// eight process groups in all (ending_signals.h), and objdump may run beside them.
constexpr std::size_t most_parallel = 6;

// One start at a time: the tracking of the started process groups is not made for threads.
std::mutex starting;

Result<ChildProcess> start_serialised(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& environment) {
    const std::lock_guard<std::mutex> lock(starting);
    return start_process(argv, environment);
}

const char* mode_name(CountMode mode) { return mode == CountMode::full ? "full" : "instructions"; }

// The events a profile must have for `mode`.
std::vector<std::string> needed_events(CountMode mode) {
    if (mode == CountMode::instructions) {
        return {"Ir"};
    }
    return {"Ir", "I1mr", "D1mr", "D1mw", "ILmr", "DLmr", "DLmw", "Bcm", "Bim"};
}

bool has_events(const CallgrindProfile& profile, CountMode mode) {
    for (const std::string& event : needed_events(mode)) {
        if (!event_index(profile.parts.front(), event)) {
            return false;
        }
    }
    return true;
}

// A profile callgrind wrote, if it is whole and serves the plan.
Result<CallgrindProfile> usable_profile(const std::string& text, const CountPlan& plan) {
    Result<CallgrindProfile> profile = parse_callgrind(text, CutShort::refused);
    if (!profile) {
        return failure("not a whole callgrind profile: " + profile.error());
    }
    if (!has_events(*profile, plan.mode)) {
        return failure("without the events of the counts asked for");
    }
    const Status usable = plan.usable ? plan.usable(*profile) : Status();
    if (!usable) {
        return failure(usable.error());
    }
    return profile;
}

// The cached profiles that serve `mode`: a full one holds the instructions as well. None without
// a cache folder, or where the file's content, whose SHA-256 names them, cannot be read (then the
// note says why).
std::vector<std::string> cache_entries(const std::string& folder, const Result<std::string>& hash,
                                       CountMode mode) {
    if (folder.empty() || !hash) {
        return {};
    }
    std::vector<std::string> entries = {folder + "/" + *hash + ".full.callgrind"};
    if (mode == CountMode::instructions) {
        entries.insert(entries.begin(), folder + "/" + *hash + ".instructions.callgrind");
    }
    return entries;
}

// The hidden folders of counting runs, in the cache folder or $TMPDIR.
const std::string run_folder_prefix = ".ccbench-count.";

// A folder of its own for one run's profile: in the cache folder, so that the finished profile is
// renamed into the cache at once, or else in the temporary folder. `not_kept` says why the
// profile cannot be kept when the folder is not in the cache.
Status make_run_folder(TemporaryFolder& folder, const std::string& cache_folder,
                       std::string& not_kept) {
    if (cache_folder.empty()) {
        not_kept =
            "no cache folder is named (CCBENCH_COMPARE_CACHE, XDG_CACHE_HOME and HOME are "
            "unset)";
    } else {
        std::error_code error;
        fs::create_directories(cache_folder, error);
        const Status made = error ? failure(cache_folder + ": " + error.message())
                                  : folder.make(cache_folder, run_folder_prefix);
        if (made) {
            return {};
        }
        not_kept = "no folder can be made in it: " + made.error();
    }
    const Status made = folder.make(temporary_parent(), run_folder_prefix);
    if (!made) {
        return failure("no temporary folder for callgrind's profile: " + made.error());
    }
    return {};
}

// Whether the file system of `folder` is full: callgrind then stops writing its profile without a
// word, and ends as if all went well.
bool full_disk(const fs::path& folder) {
    struct statvfs space {};
    return statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0;
}

// A cache entry, when it holds a whole profile that serves the plan. A missing entry is no news;
// anything else wrong with it is noted, and a damaged file removed for a new count to replace.
Result<CallgrindProfile> cached_profile(const std::string& entry, const CountPlan& plan,
                                        std::vector<std::string>& notes) {
    struct stat status {};
    if (lstat(entry.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            notes.push_back("the cache entry " + entry + " cannot be read (" +
                            std::strerror(errno) + "), so it was counted again");
        }
        return failure("");
    }
    // Read as nothing else: a FIFO would block the reading for ever, a device never end.
    if (!S_ISREG(status.st_mode)) {
        notes.push_back("the cache entry " + entry + " is not a regular file and was ignored");
        return failure("");
    }
    const Result<std::string> text = read_regular_file(entry, callgrind_file_limit);
    Result<CallgrindProfile> profile =
        text ? usable_profile(*text, plan) : Result<CallgrindProfile>(failure(text.error()));
    if (!profile) {
        notes.push_back("the cache entry " + entry + " cannot be used (" + profile.error() +
                        "), so it was counted again");
        std::error_code ignored;
        fs::remove(entry, ignored);
    }
    return profile;
}

std::string run_failure(const std::string& what) {
    return "the counting run under callgrind " + what;
}

// A finished counting run that printed a report, or what went wrong with it, in one line.
Status check_count_run(const ProcessResult& result) {
    std::string problem;
    if (result.timed_out) {
        problem = "did not finish within " + std::to_string(static_cast<int>(count_time_limit)) +
                  " s and was killed";
    } else if (result.signal != 0) {
        problem = "was ended by signal " + std::to_string(result.signal);
    } else if (result.exit_status != 0) {
        problem = "exited with status " + std::to_string(result.exit_status);
    } else {
        const Result<Figures> report = check_report(result.out);
        if (report) {
            return {};
        }
        problem = "printed no valid report: " + report.error();
    }
    const std::string said = telling_line(result.err, "", Chatter::valgrind);
    return failure(run_failure(said.empty() ? problem : problem + ", saying " + said));
}

// One run of `path` under callgrind into `profile_path`.
Status run_callgrind(const std::string& valgrind, const std::string& path, CountMode mode,
                     const std::string& profile_path) {
    std::vector<std::string> argv = {valgrind};
    const std::vector<std::string> options = callgrind_options(mode, profile_path);
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path);
    Result<ChildProcess> process = start_serialised(argv, {});
    if (!process) {
        return failure(run_failure("could not start " + valgrind + ": " + process.error()));
    }
    const Result<ProcessResult> result = process->finish(count_time_limit);
    if (!result) {
        return failure(run_failure("could not be waited for: " + result.error()));
    }
    return check_count_run(*result);
}

// The profile a run wrote, when it is whole and serves the plan.
Result<CallgrindProfile> counted_profile(const std::string& profile_path, const CountPlan& plan) {
    const Result<std::string> text = read_regular_file(profile_path, callgrind_file_limit);
    if (!text) {
        return failure(run_failure("left no profile: " + profile_path + ": " + text.error()));
    }
    Result<CallgrindProfile> profile = usable_profile(*text, plan);
    if (profile) {
        return profile;
    }
    const fs::path folder = fs::path(profile_path).parent_path();
    if (full_disk(folder)) {
        return failure(run_failure("wrote a profile cut short at " + std::to_string(text->size()) +
                                   " bytes: no space left on the device of " +
                                   folder.parent_path().string()));
    }
    return failure(run_failure("wrote a profile that cannot be used: " + profile.error()));
}

Result<CountedProfile> count_one(const std::string& valgrind, const std::string& path,
                                 const CountPlan& plan) {
    CountedProfile counted;
    const Result<std::string> hash = sha256_of_file(path);
    const std::vector<std::string> entries = cache_entries(plan.cache_folder, hash, plan.mode);
    for (const std::string& entry : entries) {
        Result<CallgrindProfile> cached = cached_profile(entry, plan, counted.cache_notes);
        if (cached) {
            counted.profile = std::move(*cached);
            counted.from_cache = true;
            return counted;
        }
    }
    if (valgrind.empty()) {
        return failure(
            "valgrind was not found on PATH: the counts need valgrind's callgrind "
            "(Debian's package valgrind)");
    }
    TemporaryFolder folder;
    std::string not_kept;
    const Status made = make_run_folder(folder, plan.cache_folder, not_kept);
    if (!made) {
        return failure(made.error());
    }
    const std::string profile_path = folder.path() + "/callgrind.out";
    const Status run = run_callgrind(valgrind, path, plan.mode, profile_path);
    if (!run) {
        return failure(run.error());
    }
    Result<CallgrindProfile> profile = counted_profile(profile_path, plan);
    if (!profile) {
        return failure(profile.error());
    }
    counted.profile = std::move(*profile);
    if (not_kept.empty() && !hash) {
        not_kept =
            "its content's SHA-256, which names its entry, could not be computed: " + hash.error();
    }
    // The entry of its own mode comes first.
    if (not_kept.empty() && rename(profile_path.c_str(), entries.front().c_str()) != 0) {
        not_kept = entries.front() + ": " + std::strerror(errno);
    }
    if (!not_kept.empty()) {
        counted.cache_notes.push_back("not kept in the cache (" + not_kept +
                                      "), so they are counted again next time");
    }
    return counted;
}

}  // namespace

std::vector<std::string> callgrind_options(CountMode mode, const std::string& profile_path) {
    std::vector<std::string> options = {
        "--tool=callgrind",
        "--callgrind-out-file=" + profile_path,
        // Every part in one file, one part as each measurement returns: a label's calls all lie
        // in the part its measurement's return ends. (callgrind takes one action per function,
        // so a dump as a measurement begins as well is not possible.)
        "--combine-dumps=yes",
        "--dump-after=measure_*",
        // The cost of every instruction by its address, for the code's hot spots.
        "--dump-instr=yes",
    };
    if (mode == CountMode::full) {
        options.push_back("--cache-sim=yes");
        options.push_back("--branch-sim=yes");
    }
    return options;
}

std::vector<Result<CountedProfile>> count_executables(const std::vector<std::string>& paths,
                                                      const CountPlan& plan) {
    std::vector<Result<CountedProfile>> results(paths.size(), failure("not counted"));
    const std::string valgrind = find_on_path("valgrind");
    if (!paths.empty()) {
        if (!plan.cache_folder.empty()) {
            remove_stale_folders(plan.cache_folder, run_folder_prefix);
        }
        remove_stale_folders(temporary_parent(), run_folder_prefix);
    }
    const std::size_t workers =
        std::min<std::size_t>({paths.size(), std::max(plan.parallel, 1u), most_parallel});
    if (plan.show_progress && !paths.empty()) {
        std::fprintf(stderr, "\rcounting %zu executables' %s with callgrind, %zu at a time\033[K",
                     paths.size(), mode_name(plan.mode), workers);
    }
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (std::size_t worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&] {
            for (std::size_t index = next++; index < paths.size(); index = next++) {
                results[index] = count_one(valgrind, paths[index], plan);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (plan.show_progress && !paths.empty()) {
        std::fputs("\r\033[K", stderr);
    }
    return results;
}

std::string default_cache_folder() {
    const char* chosen = std::getenv("CCBENCH_COMPARE_CACHE");
    if (chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && *xdg == '/') {
        return std::string(xdg) + "/ccbench-compare";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home == '/') {
        return std::string(home) + "/.cache/ccbench-compare";
    }
    return "";
}

unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 1;
    }
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}
