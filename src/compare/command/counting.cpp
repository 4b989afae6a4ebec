#include "counting.h"

#include <elf.h>

#include <algorithm>

#include "elf_file.h"
#include "kernel_functions.h"
#include "label_counts.h"
#include "progress.h"
#include "runner_code.h"

namespace {

// Whether the symbols define the function `name` of global scope, as C (name) or C++ (_Z<n>name).
bool defines(const std::vector<ElfSymbol>& symbols, const std::string& name) {
    const std::string mangled = "_Z" + std::to_string(name.size()) + name;
    for (const ElfSymbol& symbol : symbols) {
        if (symbol.type == STT_FUNC && symbol.section != SHN_UNDEF &&
            (symbol.name == name || symbol.name.compare(0, mangled.size(), mangled) == 0)) {
            return true;
        }
    }
    return false;
}

// Whether counting `path` can give counts per label, or why not, before a run of a minute and more
// finds out: without symbols callgrind cannot tell the measurements apart.
Status check_countable(const std::string& path) {
    const Result<ElfFile> file = read_elf(path);
    if (!file) {
        return failure("it is not an executable callgrind could count per label: " + file.error());
    }
    const Result<std::vector<ElfSymbol>> symbols = read_symbols(*file);
    if (!symbols) {
        return failure(symbols.error() + ", so its measurements cannot be told apart");
    }
    for (const LabelKernel& label : label_kernels) {
        if (!defines(*symbols, label.measurement)) {
            return failure(std::string("it defines no function ") + label.measurement +
                           ", so it has no measurement to count");
        }
    }
    return {};
}

}  // namespace

CountPlan count_plan(CountMode mode) {
    CountPlan plan;
    plan.mode = mode;
    plan.cache_folder = default_cache_folder();
    // A count does not depend on load, so the runs share the processors.
    plan.parallel = usable_cores();
    return plan;
}

std::optional<RunnerCopies> comparison_runner(const Session& session,
                                              const std::vector<const Program*>& programs) {
    if (!session.runner || session.runner->path.empty() || programs.empty()) {
        return std::nullopt;
    }
    RunnerCopies runner;
    runner.path = session.runner->path;
    runner.objects_sha256 = session.runner->objects_sha256;
    for (const Program* program : programs) {
        if (!program->loaded_from.empty() || !program->runner || program->runner->copies.empty()) {
            return std::nullopt;
        }
        runner.chosen.push_back(runner.copies.size());
        runner.archives.push_back(program->runner->archive.sha256);
        runner.copies.insert(runner.copies.end(), program->runner->copies.begin(),
                             program->runner->copies.end());
    }
    return runner;
}

namespace {

std::vector<RunnerCountJob> count_jobs(const RunnerCopies& runner) {
    std::vector<RunnerCountJob> jobs;
    for (std::size_t build = 0; build < runner.chosen.size(); ++build) {
        jobs.push_back({runner.path, runner.chosen[build], runner.copies[runner.chosen[build]],
                        runner.archives[build], runner.objects_sha256});
    }
    return jobs;
}

// The seconds of `runs` counts of `seconds` each, as many at a time as the processors allow.
double at_a_time(std::size_t runs, double seconds) {
    const std::size_t parallel = std::max<std::size_t>(usable_cores(), 1);
    return static_cast<double>((runs + parallel - 1) / parallel) * seconds;
}

}  // namespace

double expected_whole_run_count_seconds(std::size_t executables) {
    return at_a_time(executables, whole_run_count_seconds);
}

double expected_runner_count_seconds(const RunnerCopies& runner) {
    const std::string cache = default_cache_folder();
    std::size_t uncounted = 0;
    for (const RunnerCountJob& job : count_jobs(runner)) {
        uncounted += runner_count_cached(job, cache) ? 0u : 1u;
    }
    return at_a_time(uncounted, runner_count_seconds);
}

std::vector<InstructionCounts> count_in_runner(const RunnerCopies& runner, bool show_progress) {
    const std::vector<RunnerCountJob> jobs = count_jobs(runner);
    Progress progress(show_progress, Wait::counting_runner, jobs.size(),
                      expected_runner_count_seconds(runner));
    RunnerCountPlan plan;
    plan.cache_folder = default_cache_folder();
    plan.parallel = usable_cores();
    plan.usable = has_every_runner_label;
    plan.progress = [&progress](std::size_t done) { progress.advance(done); };
    const std::vector<Result<CountedRunnerProfile>> profiles = count_runner_copies(jobs, plan);
    std::vector<InstructionCounts> counts;
    for (const Result<CountedRunnerProfile>& profile : profiles) {
        InstructionCounts& each = counts.emplace_back();
        if (!profile) {
            each.problem = profile.error();
            continue;
        }
        each = runner_label_counts(profile->profile);
        each.cache_notes = profile->cache_notes;
        each.runner_profile = std::make_shared<const RunnerCountProfile>(profile->profile);
    }
    return counts;
}

std::vector<InstructionCounts> count_whole_runs(const std::vector<std::string>& paths,
                                                CountMode mode, bool every_label,
                                                bool show_progress) {
    Progress progress(show_progress && !paths.empty(), Wait::counting_runs, paths.size(),
                      expected_whole_run_count_seconds(paths.size()));
    CountPlan plan = count_plan(mode);
    plan.progress = [&progress](std::size_t done) { progress.advance(done); };
    const bool simulated = mode == CountMode::full;
    if (every_label) {
        plan.usable = [simulated](const CallgrindProfile& profile) {
            return has_every_label(profile, simulated);
        };
    }
    const std::vector<Result<CountedProfile>> profiles = count_executables(paths, plan);
    std::vector<InstructionCounts> counts;
    for (const Result<CountedProfile>& profile : profiles) {
        InstructionCounts& each = counts.emplace_back();
        if (!profile) {
            each.problem = profile.error();
            continue;
        }
        each = label_counts(profile->profile, simulated);
        each.cache_notes = profile->cache_notes;
        each.profile = std::make_shared<const CallgrindProfile>(profile->profile);
    }
    return counts;
}

void count_programs(const Options& options, const std::vector<Program>& programs,
                    std::vector<ProgramFindings>& findings, const Session& session,
                    bool show_progress) {
    findings.resize(programs.size());
    if (!options.count) {
        for (ProgramFindings& each : findings) {
            each.counts = InstructionCounts{};  // a saved baseline's too: no counts shown
        }
        return;
    }
    if (options.count_mode == CountMode::instructions) {
        // A saved baseline keeps its counts; those run now are the runner's builds, a stored
        // build measured again from its archive among them: its copy is counted like any.
        std::vector<std::size_t> run_now;
        std::vector<const Program*> listed;
        for (std::size_t i = 0; i < programs.size(); ++i) {
            if (programs[i].loaded_from.empty()) {
                run_now.push_back(i);
                listed.push_back(&programs[i]);
            }
        }
        if (const std::optional<RunnerCopies> runner = comparison_runner(session, listed)) {
            std::vector<InstructionCounts> counts = count_in_runner(*runner, show_progress);
            for (std::size_t i = 0; i < run_now.size(); ++i) {
                findings[run_now[i]].counts = std::move(counts[i]);
            }
            return;
        }
    }
    std::vector<std::string> paths;
    std::vector<std::size_t> counted;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const Program& program = programs[i];
        InstructionCounts& counts = findings[i].counts;
        if (program.stored) {
            counts = InstructionCounts{};
            counts.problem =
                std::string(
                    "it is a stored build measured again from its kernel archive, with no "
                    "executable here to count in a whole run") +
                (options.count_mode == CountMode::full ? " as --count full does" : "");
            continue;
        }
        if (!executable_run_now(program)) {
            continue;
        }
        const Status countable = check_countable(program.path);
        counts.problem = countable.error();  // empty when it can be counted
        if (countable) {
            paths.push_back(program.path);
            counted.push_back(i);
        }
    }
    std::vector<InstructionCounts> counts =
        count_whole_runs(paths, options.count_mode, true, show_progress);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        findings[counted[i]].counts = std::move(counts[i]);
    }
}
