// ccbench-compare: runs two or more builds of ccbench alternately on this machine and prints
// their figures side by side, with ratios, intervals and a corrected verdict per row.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chart.h"
#include "code_mode.h"
#include "measure.h"
#include "comparison.h"
#include "csv_output.h"
#include "html_output.h"
#include "json_output.h"
#include "options.h"
#include "output_file.h"
#include "processor_pin.h"
#include "runner.h"
#include "saved_comparison.h"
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

// Each source as a program: an executable checked and its build record read, or a saved
// baseline loaded.
bool read_sources(const Options& options, const Session& session, std::vector<Program>& programs,
                  std::string& problem) {
    for (const Source& source : options.sources) {
        Program program;
        if (source.saved) {
            if (!load_saved_baseline(source.path, program, problem)) {
                return false;
            }
        } else {
            if (!check_runnable(source.path, problem)) {
                return false;
            }
            program.path = source.path;
            program.build = read_build_record(source.path);
            program.measured_at = session.created;
            program.processor = session.environment.processor;
        }
        programs.push_back(std::move(program));
    }
    return true;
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

}  // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "ccbench-compare: %s\n%s", parsed.error.c_str(), usage().c_str());
        return bad_usage;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(usage().c_str(), stdout);
        return completed;
    }
    std::string problem;
    if (options.mode != Mode::figures) {
        std::string text;
        const bool shown = options.mode == Mode::code
                               ? show_code(options, text, problem)
                               : show_disassembly(options, output_width(), text, problem);
        if (!shown) {
            return fail(problem);
        }
        std::fputs(text.c_str(), stdout);
        return completed;
    }
    for (const auto& [path, render] : outputs(options)) {
        if (!check_output_path(path, problem)) {
            return fail(problem);
        }
    }

    if (options.processor >= 0 && !processor_allowed(options.processor)) {
        std::fprintf(stderr, "ccbench-compare: --cpu %d: not a processor this process may use (%s)\n",
                     options.processor, allowed_processors().c_str());
        return bad_usage;
    }
    Session session;
    session.created = utc_now();
    session.environment = read_environment();
    session.timeout_seconds = options.timeout_seconds;
    std::vector<Program> programs;
    if (!read_sources(options, session, programs, problem)) {
        return fail(problem);
    }
    warn_of_too_few_runs(options, programs);
    MeasureSettings settings;
    settings.fixed_runs = options.runs;
    settings.unpaired_runs = default_runs;
    settings.stopping = options.stopping;
    settings.processor = options.processor;
    settings.run.timeout_seconds = options.timeout_seconds;
    settings.run.show_progress = isatty(STDERR_FILENO) == 1;
    if (!measure(programs, settings, session, problem)) {
        return fail(problem);
    }
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            program.reading_cost = session.reading_cost;
        }
    }

    // After the runs, so that a run that fails is reported without waiting for objdump.
    CodeComparison code = read_code_comparison(programs);
    Comparison comparison = compare(std::move(session), std::move(programs));
    const std::vector<std::string> notes = code_notes(code, comparison.programs);
    comparison.notes.insert(comparison.notes.end(), notes.begin(), notes.end());
    comparison.code = std::move(code);
    std::fputs(render_text(comparison).c_str(), stdout);
    std::fflush(stdout);
    // One file that cannot be written does not cost the others.
    int status = completed;
    for (const auto& [path, render] : outputs(options)) {
        if (!write_output_file(path, render(comparison), problem)) {
            status = fail(problem);
        }
    }
    return status;
}
