#include "count_runs.h"

#include <sched.h>
#include <stdlib.h>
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
#include "program_code.h"
#include "report_format.h"

namespace {

namespace fs = std::filesystem;

// sha256sum prints 64 hexadecimal digits and the path; nothing else is kept.
constexpr double hash_time_limit = 60;
constexpr std::size_t hash_digits = 64;

// The most counting processes at once: the signal handling that ends them with this tool tracks
// eight process groups in all (ending_signals.h), and a hash or objdump may run beside them.
constexpr std::size_t most_parallel = 6;

// One start at a time: the tracking of the started process groups is not made for threads.
std::mutex starting;

Result<ChildProcess> start_serialised(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& environment) {
    const std::lock_guard<std::mutex> lock(starting);
    return start_process(argv, environment);
}

const char* mode_name(CountMode mode) {
    return mode == CountMode::full ? "full" : "instructions";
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

// The SHA-256 of the file's content as GNU coreutils' sha256sum gives it, or empty.
std::string content_hash(const std::string& path) {
    const std::string program = find_on_path("sha256sum");
    if (program.empty()) {
        return "";
    }
    Result<ChildProcess> process = start_serialised({program, "--", path}, {"LC_ALL=C"});
    const Result<ProcessResult> result =
        process ? process->finish(hash_time_limit, 4096) : Result<ProcessResult>(failure(""));
    if (!result) {
        return "";
    }
    const std::string hash = result->out.substr(0, hash_digits);
    const bool valid = result->exit_status == 0 && hash.size() == hash_digits &&
                       hash.find_first_not_of("0123456789abcdef") == std::string::npos;
    return valid ? hash : "";
}

// The cached profiles that serve `mode`: a full one holds the instructions as well.
std::vector<std::string> cache_entries(const std::string& folder, const std::string& hash,
                                       CountMode mode) {
    if (folder.empty() || hash.empty()) {
        return {};
    }
    std::vector<std::string> entries = {folder + "/" + hash + ".full.callgrind"};
    if (mode == CountMode::instructions) {
        entries.insert(entries.begin(), folder + "/" + hash + ".instructions.callgrind");
    }
    return entries;
}

// A folder of its own for one run's profile: in the cache folder, so that the finished profile is
// renamed into the cache at once, or else in the temporary folder.
std::string make_run_folder(const std::string& cache_folder) {
    std::string base = cache_folder;
    std::error_code error;
    if (!base.empty()) {
        fs::create_directories(base, error);
    }
    if (base.empty() || !fs::is_directory(base, error)) {
        const char* temporary = std::getenv("TMPDIR");
        base = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    }
    std::string folder = base + "/.ccbench-count.XXXXXX";
    return mkdtemp(folder.data()) != nullptr ? folder : "";
}

std::string run_failure(const std::string& what) {
    return "the counting run under callgrind " + what;
}

// The first line of a stream that says something, quoted for a one-line note: not one of
// valgrind's own "==pid==" lines (its banner and summary), which say nothing about the failure.
std::string first_line(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start && text.compare(start, 2, "==") != 0) {
            return quoted(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return "";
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
    const std::string said = first_line(result.err);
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

CountedProfile count_one(const std::string& valgrind, const std::string& path,
                         const CountPlan& plan) {
    CountedProfile counted;
    const std::string hash = content_hash(path);
    for (const std::string& entry : cache_entries(plan.cache_folder, hash, plan.mode)) {
        // A missing or damaged entry is no error: the executable is counted again.
        Result<CallgrindProfile> cached = read_callgrind_file(entry);
        if (cached && has_events(*cached, plan.mode)) {
            counted.profile = std::move(*cached);
            counted.counted = counted.from_cache = true;
            return counted;
        }
    }
    if (valgrind.empty()) {
        counted.problem = "valgrind was not found on PATH: the counts need valgrind's callgrind "
                          "(Debian's package valgrind)";
        return counted;
    }
    const std::string folder = make_run_folder(plan.cache_folder);
    if (folder.empty()) {
        counted.problem = "no temporary folder for callgrind's profile: " +
                          std::string(std::strerror(errno));
        return counted;
    }
    const std::string profile_path = folder + "/callgrind.out";
    const Status run = run_callgrind(valgrind, path, plan.mode, profile_path);
    Result<CallgrindProfile> profile =
        run ? read_callgrind_file(profile_path) : Result<CallgrindProfile>(failure(run.error()));
    if (!profile) {
        counted.problem = profile.error();
    } else if (!has_events(*profile, plan.mode)) {
        counted.problem = run_failure("wrote a profile without the events asked for");
    } else {
        counted.profile = std::move(*profile);
        counted.counted = true;
    }
    // The entry of its own mode comes first; a profile that cannot be kept is counted again.
    const std::vector<std::string> entries = cache_entries(plan.cache_folder, hash, plan.mode);
    std::error_code error;
    if (counted.counted && !entries.empty()) {
        fs::rename(profile_path, entries.front(), error);
    }
    fs::remove_all(folder, error);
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

std::vector<CountedProfile> count_executables(const std::vector<std::string>& paths,
                                              const CountPlan& plan) {
    std::vector<CountedProfile> results(paths.size());
    const std::string valgrind = find_on_path("valgrind");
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
