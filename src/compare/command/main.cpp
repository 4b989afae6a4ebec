// ccbench-compare: runs two or more builds of ccbench alternately on this machine and prints
// their figures side by side, with ratios, intervals and a corrected verdict per row.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chart.h"
#include "code_mode.h"
#include "comparison.h"
#include "csv_output.h"
#include "ending_signals.h"
#include "html_output.h"
#include "json_output.h"
#include "layout_check.h"
#include "options.h"
#include "output_conflicts.h"
#include "output_file.h"
#include "row_notes.h"
#include "runner.h"
#include "saved_comparison.h"
#include "standard_streams.h"
#include "table.h"

namespace {

constexpr int completed = 0;
constexpr int failed = 1;  // an executable could not be run or printed no valid report
constexpr int bad_usage = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "ccbench-compare: %s\n", message.c_str());
    return failed;
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "ccbench-compare: %s\n%s", message.c_str(), usage().c_str());
    return bad_usage;
}

using Rendering = std::function<std::string(const Comparison&)>;

Rendering rendering_of(const std::string& option) {
    if (option == "--json") {
        return render_json;
    }
    if (option == "--csv") {
        return render_csv;
    }
    return option == "--svg" ? Rendering(render_svg) : Rendering(render_html);
}

// Every mode ends here: `status`, unless what went to standard output was lost.
int finish(int status) {
    std::string problem;
    if (!close_standard_output(problem)) {
        fail(problem);
        return failed;
    }
    return status;
}

// --code and --disasm.
int show_code_mode(const Options& options) {
    std::string text;
    std::string problem;
    const bool shown = options.mode == Mode::code
                           ? show_code(options, text, problem)
                           : show_disassembly(options, output_width(), text, problem);
    if (!shown) {
        return fail(problem);
    }
    if (!write_standard_output(text, problem)) {
        return fail(problem);
    }
    return completed;
}

// The executables to run and the saved baselines, each checked; false with a message.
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

bool runs_any(const std::vector<Program>& programs) {
    for (const Program& program : programs) {
        if (program.loaded_from.empty()) {
            return true;
        }
    }
    return false;
}

// A seed for this comparison's layouts: the one given, or one from the system's source.
std::uint64_t layout_seed(const Options& options) {
    if (options.seed) {
        return *options.seed;
    }
    std::random_device source;
    return ((static_cast<std::uint64_t>(source()) << 32) ^ source()) & largest_seed;
}

// Each program run now gets its layouts and, per round, the one it runs; returns the rounds: those
// given, or enough for runs_per_layout turns of the most layouts a program has.
unsigned draw_layouts(std::vector<Program>& programs, const Options& options, std::uint64_t seed,
                      std::vector<std::string>& notes) {
    unsigned runs = options.runs;
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            program.layouts = checked_layouts(program.path, options.layouts, notes);
            const auto turns = static_cast<unsigned>(program.layouts.size()) * runs_per_layout;
            if (!options.runs_given && program.layouts.size() > 1 && turns > runs) {
                runs = turns;
            }
        }
    }
    for (std::size_t index = 0; index < programs.size(); ++index) {
        Program& program = programs[index];
        if (program.loaded_from.empty()) {
            program.run_layouts = layout_order(seed, index, program.layouts.size(), runs);
        }
    }
    return runs;
}

// The runs and the comparison of their figures; false with a message.
bool measure(const Options& options, Comparison& comparison, std::string& problem) {
    Session session;
    session.created = utc_now();
    session.environment = read_environment();
    session.timeout_seconds = options.timeout_seconds;
    std::vector<Program> programs;
    if (!read_sources(options, session, programs, problem)) {
        return false;
    }
    session.layout_seed = layout_seed(options);
    std::vector<std::string> layout_notes;
    const unsigned runs = draw_layouts(programs, options, session.layout_seed, layout_notes);
    const bool runs_now = runs_any(programs);
    session.runs = runs_now ? runs : 0;
    if (runs_now && runs < runs_needed()) {
        std::fprintf(stderr,
                     "ccbench-compare: warning: with %u runs of each executable no row can show "
                     "a clear difference; --runs %u or more can\n",
                     runs, runs_needed());
    }
    RunPlan plan;
    plan.runs = runs;
    plan.timeout_seconds = options.timeout_seconds;
    plan.show_progress = isatty(STDERR_FILENO) == 1;
    if (!run_rounds(programs, plan, session.reading_cost, problem)) {
        return false;
    }
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            program.reading_cost = session.reading_cost;
        }
    }
    // After the runs, so that a run that fails is reported without waiting for objdump.
    CodeComparison code = read_code_comparison(programs);
    comparison = compare(std::move(session), std::move(programs));
    const std::vector<std::string> notes = code_notes(code, comparison.programs);
    comparison.notes.insert(comparison.notes.end(), notes.begin(), notes.end());
    comparison.notes.insert(comparison.notes.end(), layout_notes.begin(), layout_notes.end());
    comparison.code = std::move(code);
    const std::vector<std::string> rows = row_notes(comparison);
    comparison.notes.insert(comparison.notes.end(), rows.begin(), rows.end());
    return true;
}

int compare_figures(const Options& options) {
    std::string problem;
    for (const NamedOutput& output : named_outputs(options)) {
        if (!check_output_path(output.path, problem)) {
            return fail(problem);
        }
    }
    Comparison comparison;
    if (!measure(options, comparison, problem)) {
        return fail(problem);
    }
    // The files are written even when the table is lost: they hold every run.
    int status = completed;
    if (!write_standard_output(render_text(comparison), problem)) {
        status = fail(problem);
    }
    // One file that cannot be written does not cost the others.
    for (const NamedOutput& output : named_outputs(options)) {
        if (!write_output_file(output.path, rendering_of(output.option)(comparison), problem)) {
            status = fail(problem);
        }
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_descriptors();
    // Before anything is started: a run, objdump, a temporary output file.
    end_started_programs_on_signals();
    const ParsedOptions parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        return usage_error(parsed.error);
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::string problem;
        return finish(write_standard_output(usage(), problem) ? completed : fail(problem));
    }
    if (options.mode != Mode::figures) {
        return finish(show_code_mode(options));
    }
    const std::string conflict = output_conflict(options);
    if (!conflict.empty()) {
        return usage_error(conflict);
    }
    return finish(compare_figures(options));
}
