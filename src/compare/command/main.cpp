// ccbench-compare: runs two or more builds of ccbench alternately on this machine and prints
// their figures side by side, with ratios, intervals and a corrected verdict per row.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "build_record.h"
#include "code_mode.h"
#include "comparison.h"
#include "comparison_store.h"
#include "comparison_storing.h"
#include "count_ratios.h"
#include "counting.h"
#include "ending_signals.h"
#include "environment.h"
#include "executable_code.h"
#include "gate.h"
#include "gate_report.h"
#include "history_mode.h"
#include "history_output.h"
#include "hot_loops.h"
#include "layout_check.h"
#include "measure.h"
#include "options.h"
#include "output_conflicts.h"
#include "output_file.h"
#include "output_formats.h"
#include "output_width.h"
#include "processor_pin.h"
#include "runner.h"
#include "runner_measure.h"
#include "saved_comparison.h"
#include "standard_streams.h"
#include "terminal_output.h"

namespace {

constexpr int completed = 0;
constexpr int failed = 1;  // an executable could not be run or printed no valid report
constexpr int bad_usage = 2;
// The comparison completed, and --fail-if-slower found a candidate too slow in some row.
constexpr int too_slow = 3;
// The comparison completed, and --fail-if-slower could not decide: no row too slow, but some
// candidate's runs too few for any row to show a clear difference. Not 0: a gate that could not
// have failed has not passed.
constexpr int gate_undecided = 4;

int fail(const std::string& message) {
    std::fprintf(stderr, "ccbench-compare: %s\n", message.c_str());
    return failed;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "ccbench-compare: %s\n%s", message.c_str(), usage().c_str());
    return bad_usage;
}

// Every mode ends here: `status`, unless what went to standard output was lost.
int finish(int status) {
    const Status closed = close_standard_output();
    return closed ? status : fail(closed.error());
}

int written(const Status& status) { return status ? completed : fail(status.error()); }

// --code and --disasm.
int show_code_mode(const Options& options) {
    const Result<std::string> text =
        options.mode == Mode::code ? show_code(options) : show_disassembly(options, output_width());
    if (!text) {
        return fail(text.error());
    }
    return written(write_standard_output(*text));
}

// The executables given, each run now checked or its saved baseline loaded.
Result<std::vector<Program>> gather_programs(const Options& options, const Session& session) {
    std::vector<Program> programs;
    for (const Source& source : options.sources) {
        if (source.loaded()) {
            Result<Program> loaded = source.saved ? load_saved_baseline(source.path)
                                                  : load_stored_baseline(source.path, source.build,
                                                                         session.environment.host);
            if (!loaded) {
                return failure(loaded.error());
            }
            programs.push_back(std::move(loaded).value());
            continue;
        }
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
    const Status digests = record_digests(programs);
    if (!digests) {
        return failure(digests.error());
    }
    return programs;
}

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
            if (program.loaded_from.empty()) {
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
    return measure_in_runner(programs, settings, session);
}

// Measures the programs run now in the kernel runner where a loaded program was measured there:
// they must be, or the comparison would set figures of two instruments side by side.
Status run_beside_runner_baseline(std::vector<Program>& programs, const Options& options,
                                  Session& session) {
    session.instrument = Instrument::kernel_runner;
    session.stopping = options.stopping;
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
    count_programs(options, programs, isatty(STDERR_FILENO) == 1);
    return {};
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
Status run(std::vector<Program>& programs, const Options& options, Session& session) {
    const Result<std::optional<Instrument>> loaded = loaded_instrument(programs);
    if (!loaded) {
        return failure(loaded.error());
    }
    if (*loaded == Instrument::kernel_runner) {
        return run_beside_runner_baseline(programs, options, session);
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
            count_programs(options, programs, isatty(STDERR_FILENO) == 1);
            return {};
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
    count_programs(options, programs, settings.run.show_progress);
    return {};
}

// The runs and the comparison of their figures, with the executables' code.
Result<Comparison> measure(const Options& options) {
    Session session;
    session.created = utc_now();
    session.environment = read_environment();
    session.timeout_seconds = options.timeout_seconds;
    Result<std::vector<Program>> programs = gather_programs(options, session);
    if (!programs) {
        return failure(programs.error());
    }
    session.layout_seed = layout_seed(options);
    warn_of_too_few_runs(options, *programs);
    const Status ran = run(*programs, options, session);
    if (!ran) {
        return failure(ran.error());
    }
    Comparison comparison = compare(std::move(session), std::move(programs).value());
    // After the runs, so that a run that fails is reported without waiting for objdump.
    attach_code(comparison, read_code(comparison.executables));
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

// The gate's news on standard error, and its status unless `status` is already a failure: a file
// that could not be written is the worse news.
int gate_status(const Comparison& comparison, int status) {
    if (!comparison.gate || comparison.gate->outcome == GateOutcome::passed) {
        return status;
    }
    std::fputs(gate_report_text(*comparison.gate, comparison).c_str(), stderr);
    if (status != completed) {
        return status;
    }
    return comparison.gate->outcome == GateOutcome::failed ? too_slow : gate_undecided;
}

// The comparison of figures: every output file checked, the runs, the table, then the files.
int compare_figures(const Options& options) {
    for (const NamedOutput& output : options.outputs) {
        const Status writable = check_output_path(output.path);
        if (!writable) {
            return fail(writable.error());
        }
    }
    if (!options.store_path.empty()) {
        const Status storable = check_store_path(options.store_path);
        if (!storable) {
            return fail(storable.error());
        }
    }
    Result<Comparison> comparison = measure(options);
    if (!comparison) {
        return fail(comparison.error());
    }
    // The files are written even when the table is lost: they hold every run.
    int status = written(write_standard_output(render_text(*comparison)));
    // Only the formats that show where the time goes sample the runs under perf. After the table,
    // which needs none of it.
    if (options.sampled_runs > 0 && shows_hot_spots(comparison_formats(), options.outputs)) {
        sample_hot_spots(comparison->executables, options.sampled_runs);
        attach_hot_loops(*comparison);
    }
    for (const std::string& problem :
         write_outputs(comparison_formats(), options.outputs, *comparison)) {
        status = fail(problem);
    }
    // Last, when everything it holds is known; one transaction, so a comparison ended now is not
    // stored at all.
    if (!options.store_path.empty()) {
        const Status stored = store_in(options.store_path, *comparison, options.tag);
        if (!stored) {
            status = fail(stored.error());
        }
    }
    return gate_status(*comparison, status);
}

// --history: what a store holds, on standard output and in the files asked for; nothing is run.
int show_history(const Options& options) {
    for (const NamedOutput& output : options.outputs) {
        const Status writable = check_output_path(output.path);
        if (!writable) {
            return fail(writable.error());
        }
    }
    const Result<History> history = read_history(options);
    if (!history) {
        return fail(history.error());
    }
    int status = written(write_standard_output(render_history_text(*history)));
    for (const std::string& problem : write_outputs(history_formats(), options.outputs, *history)) {
        status = fail(problem);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_descriptors();
    // Before anything is started: a run, objdump, a temporary output file.
    const StartedProgramsEndOnSignals ending;
    const Result<Options> options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        return usage_error(options.error());
    }
    if (options->help) {
        return finish(written(write_standard_output(usage())));
    }
    if (options->mode == Mode::code || options->mode == Mode::disassembly) {
        return finish(show_code_mode(*options));
    }
    const Status conflicts = check_output_conflicts(*options);
    if (!conflicts) {
        return usage_error(conflicts.error());
    }
    if (options->mode == Mode::history) {
        return finish(show_history(*options));
    }
    if (options->processor >= 0 && !processor_allowed(options->processor)) {
        return usage_error("--cpu " + std::to_string(options->processor) +
                           ": not a processor this process may use (" + allowed_processors() + ")");
    }
    return finish(compare_figures(*options));
}
