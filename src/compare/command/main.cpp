// ccbench-compare: runs two or more builds of ccbench alternately on this machine and prints
// their figures side by side, with ratios, intervals and a corrected verdict per row.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chart.h"
#include "code_mode.h"
#include "comparison.h"
#include "csv_output.h"
#include "html_output.h"
#include "interruptions.h"
#include "json_output.h"
#include "options.h"
#include "output_file.h"
#include "runner.h"
#include "saved_comparison.h"
#include "build_record.h"
#include "environment.h"
#include "table.h"

namespace {

constexpr int completed = 0;
constexpr int failed = 1;  // an executable could not be run or printed no valid report
constexpr int bad_usage = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "ccbench-compare: %s\n", message.c_str());
    return failed;
}

using Rendering = std::function<std::string(const Comparison&)>;

// The files asked for, each with its rendering.
std::vector<std::pair<std::string, Rendering>> outputs(const Options& options) {
    const std::vector<std::pair<std::string, Rendering>> files = {
        {options.json_path, render_json},
        {options.csv_path, render_csv},
        {options.svg_path, render_svg},
        {options.html_path, render_html},
    };
    std::vector<std::pair<std::string, Rendering>> wanted;
    for (const auto& file : files) {
        if (!file.first.empty()) {
            wanted.push_back(file);
        }
    }
    return wanted;
}

// The executables given, each run now checked or its saved baseline loaded.
Result<std::vector<Program>> gather_programs(const Options& options, const Session& session) {
    std::vector<Program> programs;
    for (const Source& source : options.sources) {
        if (source.saved) {
            Result<Program> saved = load_saved_baseline(source.path);
            if (!saved) {
                return failure(saved.error());
            }
            programs.push_back(std::move(saved).value());
            continue;
        }
        const Status runnable = check_runnable(source.path);
        if (!runnable) {
            return failure(runnable.error());
        }
        Program program;
        program.path = source.path;
        program.build = read_build_record(source.path);
        program.measured_at = session.created;
        program.processor = session.environment.processor;
        programs.push_back(std::move(program));
    }
    return programs;
}

bool runs_now(const std::vector<Program>& programs) {
    return std::any_of(programs.begin(), programs.end(),
                       [](const Program& program) { return program.loaded_from.empty(); });
}

// Runs the executables run now, an interruption ending the run in progress too.
Status run(std::vector<Program>& programs, const Options& options, Session& session) {
    RunPlan plan;
    plan.runs = options.runs;
    plan.timeout_seconds = options.timeout_seconds;
    plan.show_progress = isatty(STDERR_FILENO) == 1;
    const ForwardedInterruptions interruptions;
    const Status done = run_rounds(programs, plan, session.reading_cost);
    if (!done) {
        return done;
    }
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            program.reading_cost = session.reading_cost;
        }
    }
    return {};
}

// The comparison of figures: every output file checked, the runs, the table, then the files.
int compare_figures(const Options& options) {
    for (const auto& [path, render] : outputs(options)) {
        const Status writable = check_output_path(path);
        if (!writable) {
            return fail(writable.error());
        }
    }
    Session session;
    session.created = utc_now();
    session.environment = read_environment();
    session.timeout_seconds = options.timeout_seconds;
    Result<std::vector<Program>> programs = gather_programs(options, session);
    if (!programs) {
        return fail(programs.error());
    }
    const bool running = runs_now(*programs);
    session.runs = running ? options.runs : 0;
    if (running && options.runs < runs_needed()) {
        std::fprintf(stderr,
                     "ccbench-compare: warning: with %u runs of each executable no row can show "
                     "a clear difference; --runs %u or more can\n",
                     options.runs, runs_needed());
    }
    const Status ran = run(*programs, options, session);
    if (!ran) {
        return fail(ran.error());
    }
    Comparison comparison = compare(std::move(session), std::move(programs).value());
    // After the runs, so that a run that fails is reported without waiting for objdump.
    attach_code(comparison, read_code(comparison.executables));
    std::fputs(render_text(comparison).c_str(), stdout);
    std::fflush(stdout);
    // One file that cannot be written does not cost the others.
    int status = completed;
    for (const auto& [path, render] : outputs(options)) {
        const Status written = write_output_file(path, render(comparison));
        if (!written) {
            status = fail(written.error());
        }
    }
    return status;
}

// --code or --disasm: the code instead of the figures.
int show_code_mode(const Options& options) {
    const Result<std::string> text = options.mode == Mode::code
                                         ? show_code(options)
                                         : show_disassembly(options, output_width());
    if (!text) {
        return fail(text.error());
    }
    std::fputs(text->c_str(), stdout);
    return completed;
}

}  // namespace

int main(int argc, char** argv) {
    const Result<Options> options = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "ccbench-compare: %s\n%s", options.error().c_str(), usage().c_str());
        return bad_usage;
    }
    if (options->help) {
        std::fputs(usage().c_str(), stdout);
        return completed;
    }
    return options->mode == Mode::figures ? compare_figures(*options) : show_code_mode(*options);
}
