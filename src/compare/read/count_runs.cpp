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
#include "text.h"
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

// --- The kernel runner's count mode.

// Changes whenever what a cache entry of the runner holds, or how it is written, does.
constexpr const char* runner_count_format = "ccbench-runner-count 1";
// A count of every row of a copy takes a second or two under callgrind; a hundred times that
// still ends a hung run.
constexpr double runner_count_time_limit = 300;
// A build's kernels and the copy entry define a few dozen functions.
constexpr std::size_t most_copy_functions = std::size_t{1} << 16;

std::string runner_count_key(const RunnerCountJob& job, std::string& problem) {
    const Result<std::string> key = sha256_of_text(
        std::string(runner_count_format) + "\narchive " + job.archive_sha256 + "\nobjects " +
        job.objects_sha256 + "\ncalls " + std::to_string(count_warm_up_calls) + " " +
        std::to_string(counted_calls) + "\n");
    if (!key) {
        problem = key.error();
        return "";
    }
    return *key;
}

// The run printed "counted <row> <calls>" for every row, then "done".
Status check_runner_count_run(const ProcessResult& result) {
    std::string expected;
    for (std::size_t label = 0; label < label_count; ++label) {
        expected += "counted " + std::to_string(label) + " " + std::to_string(counted_calls) + "\n";
    }
    expected += "done\n";
    std::string problem;
    if (result.timed_out) {
        problem = "did not finish within " +
                  std::to_string(static_cast<int>(runner_count_time_limit)) + " s and was killed";
    } else if (result.signal != 0) {
        problem = "was ended by signal " + std::to_string(result.signal);
    } else if (result.exit_status != 0) {
        problem = "exited with status " + std::to_string(result.exit_status);
    } else if (result.out != expected) {
        problem = "printed " + quoted(result.out.substr(0, 200)) + ", not a line for every row";
    } else {
        return {};
    }
    const std::string said = telling_line(result.err, "", Chatter::valgrind);
    return failure("the kernel runner's count under callgrind " +
                   (said.empty() ? problem : problem + ", saying " + said));
}

// A hexadecimal number of at most 16 digits, without prefix.
bool read_hex(std::string_view word, std::uint64_t& value) {
    if (word.empty() || word.size() > 16 ||
        word.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return false;
    }
    value = std::strtoull(std::string(word).c_str(), nullptr, 16);
    return true;
}

bool read_decimal(std::string_view word, std::uint64_t largest, std::uint64_t& value) {
    if (word.empty() || word.size() > 19 ||
        word.find_first_not_of("0123456789") != std::string_view::npos ||
        (word.size() > 1 && word[0] == '0')) {
        return false;
    }
    value = std::strtoull(std::string(word).c_str(), nullptr, 10);
    return value <= largest;
}

// A symbol name as a runner's symbol table holds it and one line can carry: printable, no space.
bool plain_symbol(std::string_view name) {
    return !name.empty() && name.size() <= 4096 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

std::string runner_count_entry(const RunnerCountJob& job, const std::string& cache_folder,
                               std::string& key_problem) {
    const std::string key = runner_count_key(job, key_problem);
    return cache_folder.empty() || key.empty() ? "" : cache_folder + "/" + key + ".runner";
}

// A usable cache entry of the copy's count into `counted`: true where it was; otherwise why not
// among its notes (an unusable entry is removed).
bool from_cache(const std::string& entry,
                const std::function<Status(const RunnerCountProfile&)>& usable,
                CountedRunnerProfile& counted) {
    struct stat status {};
    if (lstat(entry.c_str(), &status) == 0) {
        const Result<std::string> text =
            S_ISREG(status.st_mode) ? read_regular_file(entry, callgrind_file_limit)
                                    : Result<std::string>(failure("it is not a regular file"));
        Result<RunnerCountProfile> profile =
            text ? parse_runner_count(*text) : Result<RunnerCountProfile>(failure(text.error()));
        const Status fits = profile ? usable(*profile) : Status(failure(profile.error()));
        if (fits) {
            counted.profile = std::move(*profile);
            counted.from_cache = true;
            return true;
        }
        counted.cache_notes.push_back("the cache entry " + entry + " cannot be used (" +
                                      fits.error() + "), so it was counted again");
        std::error_code ignored;
        fs::remove(entry, ignored);
    } else if (errno != ENOENT) {
        counted.cache_notes.push_back("the cache entry " + entry + " cannot be read (" +
                                      std::strerror(errno) + "), so it was counted again");
    }
    return false;
}

// The copy counted under callgrind in `folder`: the profile's text, or what went wrong.
Result<std::string> copy_count_profile(const std::string& valgrind, const RunnerCountJob& job,
                                       const std::string& folder) {
    const std::string profile_path = folder + "/callgrind.out";
    std::vector<std::string> argv = {valgrind};
    const std::vector<std::string> options = runner_callgrind_options(profile_path);
    argv.insert(argv.end(), options.begin(), options.end());
    for (const std::string& word :
         {job.runner, std::string("count"), std::to_string(job.copy),
          std::to_string(count_warm_up_calls), std::to_string(counted_calls)}) {
        argv.push_back(word);
    }
    Result<ChildProcess> process = start_serialised(argv, {});
    if (!process) {
        return failure("the kernel runner's count could not start " + valgrind + ": " +
                       process.error());
    }
    const Result<ProcessResult> result = process->finish(runner_count_time_limit);
    if (!result) {
        return failure("the kernel runner's count could not be waited for: " + result.error());
    }
    const Status ran = check_runner_count_run(*result);
    if (!ran) {
        return failure(ran.error());
    }
    const Result<std::string> text = read_regular_file(profile_path, callgrind_file_limit);
    if (!text) {
        return failure("the kernel runner's count left no profile: " + profile_path + ": " +
                       text.error());
    }
    return text;
}

// The entry written whole in `folder` and renamed to `entry`: empty where it was kept, else why
// not.
std::string kept_entry(const std::string& folder, const std::string& entry,
                       const std::string& entry_text) {
    const std::string written = folder + "/entry";
    std::FILE* file = std::fopen(written.c_str(), "wb");
    const bool whole = file != nullptr && std::fwrite(entry_text.data(), 1, entry_text.size(),
                                                      file) == entry_text.size();
    if (file == nullptr || std::fclose(file) != 0 || !whole) {
        return written + " cannot be written";
    }
    if (rename(written.c_str(), entry.c_str()) != 0) {
        return entry + ": " + std::strerror(errno);
    }
    return "";
}

Result<CountedRunnerProfile> count_one_copy(const std::string& valgrind, const RunnerCountJob& job,
                                            const RunnerCountPlan& plan) {
    CountedRunnerProfile counted;
    std::string key_problem;
    const std::string entry = runner_count_entry(job, plan.cache_folder, key_problem);
    const auto usable = [&](const RunnerCountProfile& profile) {
        return plan.usable ? plan.usable(profile) : Status();
    };
    if (!entry.empty() && from_cache(entry, usable, counted)) {
        return counted;
    }
    if (valgrind.empty()) {
        return failure(
            "valgrind was not found on PATH: the counts need valgrind's callgrind "
            "(Debian's package valgrind)");
    }
    // Its profile names the runner by its path, one line of the entry.
    if (job.runner.find('\n') != std::string::npos) {
        return failure("the kernel runner's path holds a line feed: " + quoted(job.runner));
    }
    TemporaryFolder folder;
    std::string not_kept;
    const Status made = make_run_folder(folder, plan.cache_folder, not_kept);
    if (!made) {
        return failure(made.error());
    }
    const Result<std::string> text = copy_count_profile(valgrind, job, folder.path());
    if (!text) {
        return failure(text.error());
    }
    RunnerCountProfile profile;
    profile.object = job.runner;
    profile.prefix = copy_prefix(job.located.build, job.located.copy);
    profile.functions = job.located.functions;
    profile.warm_up_calls = count_warm_up_calls;
    profile.calls = counted_calls;
    const std::string entry_text = runner_count_text(profile, *text);
    // Read back as a cached entry is, so that what is used now is what the cache would give.
    Result<RunnerCountProfile> read = parse_runner_count(entry_text);
    const Status fits = read ? usable(*read) : Status(failure(read.error()));
    if (!fits) {
        if (full_disk(folder.path())) {
            return failure("the kernel runner's count wrote a profile cut short at " +
                           std::to_string(text->size()) +
                           " bytes: no space left on the device of " + plan.cache_folder);
        }
        return failure("the kernel runner's count wrote a profile that cannot be used: " +
                       fits.error());
    }
    counted.profile = std::move(*read);
    if (not_kept.empty() && entry.empty()) {
        not_kept = "its key could not be computed: " + key_problem;
    }

    if (not_kept.empty()) {
        not_kept = kept_entry(folder.path(), entry, entry_text);
    }
    if (!not_kept.empty()) {
        counted.cache_notes.push_back("not kept in the cache (" + not_kept +
                                      "), so they are counted again next time");
    }
    return counted;
}

// Fills `results` by `count(index)`, at most `parallel` counts at once (each a valgrind process of
// its own processor), after removing the run folders that crashed counts left behind.
template <typename Counted, typename Count>
void count_in_parallel(std::vector<Result<Counted>>& results, unsigned parallel,
                       const std::string& cache_folder,
                       const std::function<void(std::size_t done)>& progress, Count count) {
    if (!results.empty()) {
        if (!cache_folder.empty()) {
            remove_stale_folders(cache_folder, run_folder_prefix);
        }
        remove_stale_folders(temporary_parent(), run_folder_prefix);
    }
    const std::size_t workers =
        std::min<std::size_t>({results.size(), std::max(parallel, 1u), most_parallel});
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::vector<std::thread> threads;
    for (std::size_t worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&] {
            for (std::size_t index = next++; index < results.size(); index = next++) {
                results[index] = count(index);
                const std::size_t counted = ++done;
                if (progress) {
                    progress(counted);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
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
    count_in_parallel(results, plan.parallel, plan.cache_folder, plan.progress,
                      [&](std::size_t index) { return count_one(valgrind, paths[index], plan); });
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

std::vector<std::string> runner_callgrind_options(const std::string& profile_path) {
    // One run with a dump after each stretch of each row, rather than a run per row collecting
    // only inside its kernel (--collect-atstart=no --toggle-collect): one start of valgrind costs
    // more than every row's counted calls, and each part reads as a whole run's does (the
    // kernel's calls from the stretch with everything they executed), the preparation in a part
    // of its own so that the code's counts can leave it out.
    return {
        "--tool=callgrind",
        "--callgrind-out-file=" + profile_path,
        "--combine-dumps=yes",
        // ccbench_row_warm_up, ccbench_row_prepared and ccbench_row_counted: a part each.
        "--dump-after=ccbench_row_*",
        "--dump-instr=yes",
    };
}

std::vector<Result<CountedRunnerProfile>> count_runner_copies(
    const std::vector<RunnerCountJob>& jobs, const RunnerCountPlan& plan) {
    std::vector<Result<CountedRunnerProfile>> results(jobs.size(), failure("not counted"));
    const std::string valgrind = find_on_path("valgrind");
    count_in_parallel(results, plan.parallel, plan.cache_folder, plan.progress,
                      [&](std::size_t index) {
                          return count_one_copy(valgrind, jobs[index], plan);
                      });
    return results;
}

std::string runner_count_text(const RunnerCountProfile& profile, std::string_view callgrind_text) {
    std::string text = std::string(runner_count_format) + "\nobject " + profile.object +
                       "\nprefix " + profile.prefix + "\ncalls " +
                       std::to_string(profile.warm_up_calls) + " " + std::to_string(profile.calls) +
                       "\nfunctions " + std::to_string(profile.functions.size()) + "\n";
    for (const RunnerFunction& function : profile.functions) {
        text += hex(function.address) + " " + hex(function.size) + " " + function.name + "\n";
    }
    text += "profile\n";
    text.append(callgrind_text.data(), callgrind_text.size());
    return text;
}

Result<RunnerCountProfile> parse_runner_count(std::string_view text) {
    RunnerCountProfile profile;
    std::string_view line;
    std::size_t number = 0;
    const auto wrong = [&](const std::string& what) {
        return failure("line " + std::to_string(number) + " is not " + what);
    };
    const auto take = [&](std::string_view start) {
        ++number;
        return next_line(text, line) && starts_with(line, start)
                   ? (line.remove_prefix(start.size()), true)
                   : false;
    };
    if (!take(runner_count_format) || !line.empty()) {
        return wrong(std::string("\"") + runner_count_format + "\"");
    }
    if (!take("object ") || line.empty()) {
        return wrong("the runner's path");
    }
    profile.object = std::string(line);
    if (!take("prefix ") || !plain_symbol(line)) {
        return wrong("the copy's prefix");
    }
    profile.prefix = std::string(line);
    std::uint64_t warm_up = 0;
    std::uint64_t calls = 0;
    if (!take("calls ") || split(line, ' ').size() != 2 ||
        !read_decimal(split(line, ' ')[0], 1u << 20, warm_up) ||
        !read_decimal(split(line, ' ')[1], 1u << 20, calls) || calls == 0 ||
        line != std::to_string(warm_up) + " " + std::to_string(calls)) {
        return wrong("the warm-up and counted calls of each row");
    }
    profile.warm_up_calls = static_cast<std::uint32_t>(warm_up);
    profile.calls = static_cast<std::uint32_t>(calls);
    std::uint64_t functions = 0;
    if (!take("functions ") || !read_decimal(line, most_copy_functions, functions)) {
        return wrong("the number of the copy's functions");
    }
    for (std::uint64_t index = 0; index < functions; ++index) {
        ++number;
        RunnerFunction function;
        const std::vector<std::string> words =
            next_line(text, line) ? split(line, ' ') : std::vector<std::string>();
        if (words.size() != 3 || !read_hex(words[0], function.address) ||
            !read_hex(words[1], function.size) || !plain_symbol(words[2]) ||
            line != words[0] + " " + words[1] + " " + words[2]) {
            return wrong("a function's address, size and name");
        }
        function.name = words[2];
        profile.functions.push_back(std::move(function));
    }
    if (!take("profile") || !line.empty()) {
        return wrong("\"profile\"");
    }
    Result<CallgrindProfile> parsed = parse_callgrind(text, CutShort::refused);
    if (!parsed) {
        return failure("its profile is not whole: " + parsed.error());
    }
    profile.profile = std::move(*parsed);
    return profile;
}

bool runner_count_cached(const RunnerCountJob& job, const std::string& cache_folder) {
    std::string problem;
    const std::string entry = runner_count_entry(job, cache_folder, problem);
    struct stat status {};
    return !entry.empty() && lstat(entry.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
