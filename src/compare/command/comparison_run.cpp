#include "comparison_run.h"

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "build_record.h"
#include "comparison_storing.h"
#include "count_ratios.h"
#include "counting.h"
#include "environment.h"
#include "executable_code.h"
#include "gate.h"
#include "hot_loops.h"
#include "layout_check.h"
#include "measure.h"
#include "output_formats.h"
#include "runner.h"
#include "runner_measure.h"
#include "runner_settings.h"
#include "saved_comparison.h"
#include "stored_builds.h"

namespace {

// A fixed number of rounds too few for any verdict says so before the runs.
void warn_of_too_few_runs(const Options& options, const std::vector<Program>& programs) {
    const bool paired = !programs.empty() && programs[0].loaded_from.empty();
    if (options.runs > 0 && options.runs < runs_needed(paired)) {
        std::fprintf(stderr,
                     "ccbench-compare: warning: with %u runs of each executable no row can show "
                     "a clear difference; --runs %u or more can\n",
                     options.runs, runs_needed(paired));
    }
}

// A seed for this comparison's layouts: the one given, or one from the system's source.
std::uint64_t layout_seed(const Options& options) {
    if (options.seed) {
        return *options.seed;
    }
    std::random_device source;
    return ((static_cast<std::uint64_t>(source()) << 32) ^ source()) & largest_seed;
}

// Each program run now gets the layouts its rounds draw from: itself and its checked variants.
void find_program_layouts(std::vector<Program>& programs, const Options& options) {
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            program.layouts =
                checked_layouts(program.path, options.layouts, program.left_out_layouts);
        }
    }
}

// The instrument the loaded programs were measured with, which the programs run now follow: none
// where none is loaded; a failure where some were measured in the kernel runner and others in
// whole runs, whose figures do not compare.
Result<std::optional<Instrument>> loaded_instrument(const std::vector<Program>& programs) {
    const Program* in_runner = nullptr;
    const Program* in_whole_runs = nullptr;
    for (const Program& program : programs) {
        if (!program.loaded_from.empty()) {
            (program.runner ? in_runner : in_whole_runs) = &program;
        }
    }
    if (in_runner != nullptr && in_whole_runs != nullptr) {
        return failure(in_runner->path + " (loaded from " + in_runner->loaded_from +
                       ") was measured in the kernel runner and " + in_whole_runs->path +
                       " (loaded from " + in_whole_runs->loaded_from +
                       ") in whole runs: figures of two instruments do not compare");
    }
    if (in_runner == nullptr && in_whole_runs == nullptr) {
        return std::optional<Instrument>();
    }
    return std::optional<Instrument>(in_runner != nullptr ? Instrument::kernel_runner
                                                          : Instrument::whole_runs);
}

const Program& first_loaded(const std::vector<Program>& programs) {
    for (const Program& program : programs) {
        if (!program.loaded_from.empty()) {
            return program;
        }
    }
    return programs.front();
}

// Why the programs run now cannot be compared with a loaded program measured in the kernel
// runner: the first reason they could not be measured there, naming both.
std::string runner_refusal(const std::vector<Program>& programs, const RunnerFallback& fallback) {
    const Program& loaded = first_loaded(programs);
    return (fallback.path.empty() ? "the kernel runner cannot be made"
                                  : fallback.path + " cannot be measured in the kernel runner") +
           " (" + fallback.reason + "), where " + loaded.path + " (loaded from " +
           loaded.loaded_from +
           ") was measured: figures of two instruments do not compare, so nothing was run";
}

// Measures in the kernel runner where every executable has its kernel archive and the runner can
// be made; true when it measured, false (with the reasons in the session) where whole runs must.
Result<bool> run_in_runner(std::vector<Program>& programs, const Options& options,
                           Session& session) {
    session.runner_fallbacks = find_archives(programs);
    if (!session.runner_fallbacks.empty()) {
        for (Program& program : programs) {
            if (executable_run_now(program)) {
                program.runner.reset();
            }
        }
        return false;
    }
    RunnerMeasureSettings settings;
    settings.runner.placements = options.placements;
    settings.runner.sweeps = options.sweeps;
    settings.runner.plant = options.plant;
    settings.runner.seconds = options.stopping.max_seconds;
    settings.run.timeout_seconds = options.timeout_seconds;
    settings.run.show_progress = isatty(STDERR_FILENO) == 1;
    settings.processor = options.processor;
    settings.cache_folder = default_cache_folder();
    settings.count = options.count;
    settings.count_whole_runs = options.count_mode == CountMode::full;
    // Only a comparison of figures samples after its runs, and only for the formats that show
    // where the time goes; a history measured again does not.
    settings.sampled_runs =
        options.mode == Mode::figures && shows_hot_spots(comparison_formats(), options.outputs)
            ? options.sampled_runs
            : 0;
    return measure_in_runner(programs, settings, session);
}

// Measures the programs run now in the kernel runner where a loaded program was measured there:
// they must be, or the comparison would set figures of two instruments side by side.
Status run_beside_runner_baseline(std::vector<Program>& programs,
                                  std::vector<ProgramFindings>& findings, const Options& options,
                                  Session& session) {
    session.instrument = Instrument::kernel_runner;
    session.stopping = runner_stopping(options.stopping);
    if (programs_to_run(programs).empty()) {
        return {};
    }
    const Program& loaded = first_loaded(programs);
    if (options.whole_runs || options.runs > 0) {
        return failure(loaded.path + " (loaded from " + loaded.loaded_from +
                       ") was measured in the kernel runner, so the builds compared with it are "
                       "measured there too: " +
                       (options.whole_runs ? "--whole-runs" : "--runs") +
                       " would measure whole runs, whose figures do not compare with it");
    }
    const Result<bool> measured = run_in_runner(programs, options, session);
    if (!measured) {
        return failure(measured.error());
    }
    if (!*measured) {
        return failure(runner_refusal(programs, session.runner_fallbacks.front()));
    }
    count_programs(options, programs, findings, session, isatty(STDERR_FILENO) == 1);
    return {};
}

const Program* first_stored(const std::vector<Program>& programs) {
    for (const Program& program : programs) {
        if (program.stored) {
            return &program;
        }
    }
    return nullptr;
}

// Why a stored build measured again cannot be compared with the others: they cannot be measured
// in the kernel runner (`fallback`), or they are compared in whole runs (`whole_runs`, a loaded
// baseline of whole runs, --whole-runs or --runs).
std::string stored_refusal(const Program& stored, const std::string& why) {
    return why + ", where " + stored.path + " (" + stored_build_text(*stored.stored) +
           ") is measured again from its kernel archive, which only the kernel runner can "
           "measure: figures of two instruments do not compare, so nothing was run";
}

// Why a comparison is not measured in the kernel runner, for --plant: the first fallback's
// reason, else a loaded baseline's.
std::string plant_refusal(const Session& session) {
    if (session.runner_fallbacks.empty()) {
        return "a loaded baseline was measured in whole runs";
    }
    const RunnerFallback& first = session.runner_fallbacks.front();
    return first.path.empty() ? first.reason : first.path + ": " + first.reason;
}

// Runs the executables run now, as the options say; each then subtracts this session's reading
// cost.
Status run(std::vector<Program>& programs, std::vector<ProgramFindings>& findings,
           const Options& options, Session& session, const ExecutableRun& run_one) {
    const Result<std::optional<Instrument>> loaded = loaded_instrument(programs);
    if (!loaded) {
        return failure(loaded.error());
    }
    if (*loaded == Instrument::kernel_runner) {
        return run_beside_runner_baseline(programs, findings, options, session);
    }
    const Program* stored = first_stored(programs);
    if (stored != nullptr && *loaded) {
        const Program& whole = first_loaded(programs);
        return failure(stored_refusal(*stored, whole.path + " (loaded from " + whole.loaded_from +
                                                   ") was measured in whole runs"));
    }
    // By default in the kernel runner where every executable runs now; whole runs where asked
    // for (--whole-runs, or --runs' fixed rounds) or where a loaded program ran them.
    if (!*loaded && !options.whole_runs && options.runs == 0) {
        session.stopping = options.stopping;
        const Result<bool> measured = run_in_runner(programs, options, session);
        if (!measured) {
            return failure(measured.error());
        }
        if (*measured) {
            count_programs(options, programs, findings, session, isatty(STDERR_FILENO) == 1);
            return {};
        }
        if (stored != nullptr) {
            const RunnerFallback& fallback = session.runner_fallbacks.front();
            return failure(
                stored_refusal(*stored,
                               fallback.path.empty()
                                   ? "the kernel runner cannot be made (" + fallback.reason + ")"
                                   : fallback.path + " cannot be measured in the kernel runner (" +
                                         fallback.reason + ")"));
        }
    }
    if (!options.plant.empty()) {
        // Refused before any run: a plant in whole runs would be no plant at all.
        return failure(
            "--plant is made in the kernel runner's calls, and this comparison is not measured "
            "there (" +
            plant_refusal(session) + ")");
    }
    find_program_layouts(programs, options);
    MeasureSettings settings;
    settings.fixed_runs = options.runs;
    settings.unpaired_runs = default_runs;
    settings.stopping = options.stopping;
    settings.processor = options.processor;
    settings.layout_seed = session.layout_seed;
    settings.run.timeout_seconds = options.timeout_seconds;
    settings.run.show_progress = isatty(STDERR_FILENO) == 1;
    settings.run.run = run_one;
    const Status done = make_runs(programs, settings, session);
    if (!done) {
        return done;
    }
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            program.reading_cost = session.reading_cost;
        }
    }
    // After the rounds, so that the counting processes never run beside a timed run.
    count_programs(options, programs, findings, session, settings.run.show_progress);
    return {};
}

// Where the kernel runner could not be made with a stored build's archive among the others (an
// archive of another toolchain that no longer links): each stored build measured again takes its
// stored numbers back, with the reason; true when any did.
bool relinked_as_stored(GatheredPrograms& gathered, const Session& session) {
    const std::vector<RunnerFallback>& fallbacks = session.runner_fallbacks;
    if (fallbacks.empty() || !fallbacks.front().path.empty()) {
        return false;
    }
    bool any = false;
    for (std::size_t i = 0; i < gathered.programs.size(); ++i) {
        if (gathered.programs[i].stored && gathered.stored_numbers[i]) {
            gathered.findings[i] = gathered.stored_numbers[i]->findings;
            gathered.programs[i] = stored_numbers(
                gathered.stored_numbers[i]->program,
                "its kernel archive does not link into the kernel runner now (" +
                    fallbacks.front().reason +
                    "): a build of another toolchain? store it again with this one to measure it "
                    "again beside the others");
            any = true;
        }
    }
    return any;
}

}  // namespace

Session new_session(const Options& options) {
    Session session;
    session.created = utc_now();
    session.environment = read_environment();
    session.timeout_seconds = options.timeout_seconds;
    session.layout_seed = layout_seed(options);
    return session;
}

Result<GatheredPrograms> gather_programs(const Options& options, const Session& session) {
    GatheredPrograms gathered;
    std::vector<Program>& programs = gathered.programs;
    for (const Source& source : options.sources) {
        std::optional<LoadedProgram> as_stored;
        ProgramFindings findings;
        if (source.stored) {
            const Result<StoredBuildRead> read =
                find_stored_baseline(source.path, source.build, session.environment.host);
            if (!read) {
                return failure(read.error());
            }
            // Whole runs asked for take the stored numbers: an archive cannot run whole.
            Result<Program> program =
                options.whole_runs || options.runs > 0
                    ? Result<Program>(read->program)
                    : stored_build_program(*read, session, default_cache_folder());
            if (!program) {
                return failure(program.error());
            }
            if (program->stored) {
                as_stored = LoadedProgram{read->program, read->findings};
            } else {
                findings = read->findings;
            }
            programs.push_back(std::move(program).value());
        } else if (source.saved) {
            Result<LoadedProgram> loaded = load_saved_baseline(source.path);
            if (!loaded) {
                return failure(loaded.error());
            }
            programs.push_back(std::move(loaded->program));
            findings = std::move(loaded->findings);
        } else {
            const Result<FileIdentity> runnable = check_runnable(source.path);
            if (!runnable) {
                return failure(runnable.error());
            }
            Program program;
            program.path = source.path;
            program.identity = *runnable;
            program.build = read_build_record(source.path);
            program.measured_at = session.created;
            program.processor = session.environment.processor;
            programs.push_back(std::move(program));
        }
        gathered.findings.push_back(std::move(findings));
        gathered.stored_numbers.push_back(std::move(as_stored));
    }
    const Status digests = record_digests(programs);
    if (!digests) {
        return failure(digests.error());
    }
    return gathered;
}

Result<Comparison> measure_programs(const Options& options, Session session,
                                    GatheredPrograms gathered, const ExecutableReader& reader) {
    std::vector<Program>& programs = gathered.programs;
    warn_of_too_few_runs(options, programs);
    std::vector<ProgramFindings>& findings = gathered.findings;
    findings.resize(programs.size());
    Status ran = run(programs, findings, options, session, reader.run);
    if (!ran && relinked_as_stored(gathered, session)) {
        // A stored archive that no longer links: its stored numbers stand in its place, and the
        // others are measured beside them as beside any stored baseline.
        session.runner.reset();
        session.runner_fallbacks.clear();
        ran = run(programs, findings, options, session, reader.run);
    }
    if (!ran) {
        return failure(ran.error());
    }
    Comparison comparison = compare(std::move(session), std::move(programs));
    for (std::size_t i = 0; i < comparison.executables.size(); ++i) {
        comparison.executables[i].findings = std::move(findings[i]);
    }
    // After the runs, so that a run that fails is reported without waiting for objdump.
    attach_code(comparison, reader.code(comparison.executables));
    attach_count_ratios(comparison);
    // Last, so that the counts and the code read after the runs are of the programs that ran.
    for (const Executable& executable : comparison.executables) {
        const Status unchanged = check_program_unchanged(executable.program);
        if (!unchanged) {
            return failure(unchanged.error());
        }
    }
    // Once, after the code is read: a row in the baseline's code never fails it.
    if (options.fail_if_slower) {
        comparison.gate = apply_gate(comparison, *options.fail_if_slower);
    }
    return comparison;
}

Result<Comparison> run_comparison(const Options& options, const ExecutableReader& reader) {
    const Session session = new_session(options);
    Result<GatheredPrograms> gathered = gather_programs(options, session);
    if (!gathered) {
        return failure(gathered.error());
    }
    return measure_programs(options, session, std::move(gathered).value(), reader);
}

void add_time_samples(const Options& options, Comparison& comparison) {
    // Only the formats that show where the time goes sample the runs under perf.
    if (options.sampled_runs > 0 && shows_hot_spots(comparison_formats(), options.outputs)) {
        sample_hot_spots(comparison.executables, comparison.session, options.sampled_runs,
                         isatty(STDERR_FILENO) == 1);
        attach_hot_loops(comparison, isatty(STDERR_FILENO) == 1);
    }
}
