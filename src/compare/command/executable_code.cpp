#include "executable_code.h"

#include "code_summary.h"
#include "counted_code.h"
#include "disassembly_view.h"
#include "hot_spots.h"
#include "kernel_archive.h"
#include "kernel_functions.h"
#include "kernel_runner.h"
#include "line_crossing.h"
#include "perf_samples.h"
#include "program_code.h"
#include "progress.h"
#include "runner_code.h"

namespace {

// The code modes' runner: its copies' offsets drawn from this seed, so that it is made once.
constexpr std::uint64_t code_runner_seed = 1;

// A build of ccbench has the kernels' entries out of line, whatever its compiler inlined.
Status has_kernels(const ProgramCode& code) {
    // One kernel with code of its own is enough; the failure needs all of them to be missing.
    for (const LabelKernel& label : label_kernels) {
        if (!function_parts(code, label.kernel).empty()) {
            return {};
        }
    }
    return failure(code.path +
                   ": none of the kernels' functions is in it; is it a build of ccbench?");
}

// The problem is copied into each row because rows are looked at one by one, and `runs` keeps the
// number asked for.
ExecutableHotSpots without_hot_spots(const std::string& problem, unsigned runs) {
    ExecutableHotSpots spots;
    spots.runs = runs;
    for (RowHotSpots& row : spots.rows) {
        row.problem = problem;
    }
    return spots;
}

}  // namespace

Result<ProgramCode> read_kernels_code(const std::string& path) {
    Result<ProgramCode> code = read_program_code(path);
    if (!code) {
        return code;
    }
    const Status kernels = has_kernels(*code);
    if (!kernels) {
        return failure(kernels.error());
    }
    return code;
}

std::vector<ExecutableCode> read_code(const std::vector<Executable>& executables) {
    std::vector<Result<ProgramCode>> codes;
    for (const Executable& executable : executables) {
        const Program& program = executable.program;
        codes.push_back(executable_run_now(program) ? read_kernels_code(executable.path())
                        : program.stored
                            ? failure("a stored build measured again from its kernel archive: it "
                                      "has no executable here to read the code of")
                            : failure("a saved baseline: the code of its executable is not read "
                                      "again (it may have been rebuilt since)"));
    }
    std::vector<ExecutableCode> summaries = summarise_code(codes);
    // Where callgrind counted the executable, what each short loop ran: the placement hint names
    // a loop only where the counts show it hot.
    for (std::size_t index = 0; index < executables.size() && index < summaries.size(); ++index) {
        const InstructionCounts& counts = executables[index].findings.counts;
        if (!codes[index] || (!counts.profile && !counts.runner_profile)) {
            continue;
        }
        const Result<CodeCosts> costs = code_counts(*codes[index], counts);
        if (!costs) {
            continue;
        }
        for (FunctionCode& function : summaries[index].functions) {
            count_loops(function.short_loops, *costs);
        }
        for (LabelCode& label : summaries[index].labels) {
            count_loops(label.short_loops, *costs);
        }
    }
    return summaries;
}

TimeProfile sampled_profile(const ProgramCode& code, unsigned runs) {
    // Zero runs becomes a failure without calling sample_runs, so both causes leave by the same
    // path below.
    const Result<SampledRuns> sampled =
        runs == 0 ? failure("no runs sampled")
                  : sample_runs(code.path, runs, default_sampled_run_limit);
    if (!sampled) {
        TimeProfile none;
        none.problem = sampled.error();
        return none;
    }
    return profile_time(code, *sampled);
}

ExecutableHotSpots hot_spots_of(const ProgramCode& code, unsigned runs) {
    ExecutableHotSpots spots = hot_spots_of(code, sampled_profile(code, runs));
    // After failed sampling the profile holds nothing but a problem, so the number of runs asked
    // for is put in here.
    spots.runs = runs;
    return spots;
}

ExecutableHotSpots hot_spots_of(const ProgramCode& code, const TimeProfile& profile) {
    ExecutableHotSpots spots;
    spots.runs = profile.runs;
    spots.runner_seconds = profile.runner_seconds;
    for (std::size_t label = 0; label < label_count; ++label) {
        spots.rows[label] = row_hot_spots(code, profile, label);
        for (HotInstruction& hot : spots.rows[label].instructions) {
            const Function& function = code.functions[hot.index];
            for (const Instruction& instruction : function.instructions) {
                if (instruction.address == hot.address) {
                    hot.text = instruction_text(code, function, instruction);
                }
            }
        }
    }
    return spots;
}

Result<RunnerCopies> code_runner(const std::vector<std::string>& paths) {
    std::vector<KernelArchive> archives;
    for (const std::string& path : paths) {
        Result<KernelArchive> archive = find_kernel_archive(path, "");
        if (!archive) {
            return failure(archive.error());
        }
        archives.push_back(std::move(*archive));
    }
    // One copy of each build, at offsets of a fixed seed: the same runner, cached, every time.
    const Result<KernelRunner> made =
        make_kernel_runner(archives, 1, code_runner_seed, default_cache_folder());
    if (!made) {
        return failure(made.error());
    }
    RunnerCopies runner;
    runner.path = made->path;
    runner.objects_sha256 = made->objects_sha256;
    runner.copies = made->copies;
    for (std::size_t build = 0; build < archives.size(); ++build) {
        runner.chosen.push_back(build);
        runner.archives.push_back(archives[build].sha256);
    }
    return runner;
}

std::vector<TimeProfile> sampled_runner_profiles(const RunnerCopies& runner,
                                                 const std::vector<const ProgramCode*>& codes,
                                                 unsigned runs, bool show_progress) {
    std::vector<TimeProfile> profiles(codes.size());
    const double seconds = runner_seconds_per_sampled_run * runs;
    const double all = seconds * static_cast<double>(runner.chosen.size());
    // perf script reads the samples back in about a second more.
    const Progress progress(show_progress && runs > 0, Wait::sampling_runner, 0, all + 1);
    const Result<RunnerSampling> sampling =
        runs == 0 ? failure("no runs sampled")
                  : sample_kernel_runner(runner.path, runner.chosen, seconds,
                                         default_sampled_run_limit + 2 * all);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (!sampling) {
            profiles[i].problem = sampling.error();
            continue;
        }
        const std::size_t build = runner.copies[runner.chosen[i]].build;
        const SampledRuns samples =
            runner_build_samples(*sampling, runner.copies, build, codes[i]->symbols);
        profiles[i] = profile_time(*codes[i], samples);
        profiles[i].runs = runs;
    }
    return profiles;
}

std::vector<TimeProfile> sampled_profiles(const std::vector<const ProgramCode*>& codes,
                                          unsigned runs, bool show_progress) {
    Progress progress(show_progress && runs > 0, Wait::sampling_runs, codes.size(),
                      sampled_run_seconds * runs * static_cast<double>(codes.size()));
    std::vector<TimeProfile> profiles;
    for (const ProgramCode* code : codes) {
        profiles.push_back(sampled_profile(*code, runs));
        progress.advance(profiles.size());
    }
    return profiles;
}

void sample_hot_spots(std::vector<Executable>& executables, const Session& session, unsigned runs,
                      bool show_progress) {
    std::vector<Executable*> run_now;
    std::vector<const Program*> in_runner;  // every program measured now, in the runner's order
    std::vector<std::size_t> builds;        // each one of run_now's build among them
    for (Executable& executable : executables) {
        const Program& program = executable.program;
        if (!program.loaded_from.empty()) {
            executable.hot_spots =
                without_hot_spots("a saved baseline: its executable is not run again", runs);
            continue;
        }
        in_runner.push_back(&program);
        if (program.stored) {
            // Its copy could be sampled in the runner, but the samples are laid onto the code of
            // an executable, and it has none.
            executable.hot_spots = without_hot_spots(
                "a stored build measured again from its kernel archive: it has no executable here "
                "whose code its samples could be laid onto",
                runs);
            continue;
        }
        builds.push_back(in_runner.size() - 1);
        run_now.push_back(&executable);
    }
    if (run_now.empty()) {
        return;
    }
    if (const std::optional<RunnerCopies> runner = comparison_runner(session, in_runner)) {
        std::vector<Result<ProgramCode>> codes;
        std::vector<const ProgramCode*> read;
        for (const Executable* executable : run_now) {
            codes.push_back(read_program_code(executable->path()));
        }
        for (const Result<ProgramCode>& code : codes) {
            if (code) {
                read.push_back(&*code);
            }
        }
        // Where one's code cannot be read, each is sampled alone, and that one says why.
        if (read.size() == run_now.size()) {
            // The executables' copies alone: the stored builds' are not sampled.
            RunnerCopies sampled = *runner;
            sampled.chosen.clear();
            sampled.archives.clear();
            for (const std::size_t build : builds) {
                sampled.chosen.push_back(runner->chosen[build]);
                sampled.archives.push_back(runner->archives[build]);
            }
            const std::vector<TimeProfile> profiles =
                sampled_runner_profiles(sampled, read, runs, show_progress);
            for (std::size_t i = 0; i < run_now.size(); ++i) {
                run_now[i]->hot_spots = hot_spots_of(*read[i], profiles[i]);
                run_now[i]->hot_spots->runs = runs;
            }
            return;
        }
    }
    Progress progress(show_progress && runs > 0, Wait::sampling_runs, run_now.size(),
                      sampled_run_seconds * runs * static_cast<double>(run_now.size()));
    std::size_t sampled = 0;
    for (Executable* executable : run_now) {
        const Result<ProgramCode> code = read_program_code(executable->path());
        executable->hot_spots =
            code ? hot_spots_of(*code, runs) : without_hot_spots(code.error(), runs);
        progress.advance(++sampled);
    }
}
