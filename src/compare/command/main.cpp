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
#include "html_output.h"
#include "json_output.h"
#include "layout_check.h"
#include "options.h"
#include "output_file.h"
#include "row_notes.h"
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

    Session session;
    session.created = utc_now();
    session.environment = read_environment();
    session.timeout_seconds = options.timeout_seconds;

    std::vector<Program> programs;
    bool runs_now = false;
    for (const Source& source : options.sources) {
        Program program;
        if (source.saved) {
            if (!load_saved_baseline(source.path, program, problem)) {
                return fail(problem);
            }
        } else {
            if (!check_runnable(source.path, problem)) {
                return fail(problem);
            }
            program.path = source.path;
            program.build = read_build_record(source.path);
            program.measured_at = session.created;
            program.processor = session.environment.processor;
            runs_now = true;
        }
        programs.push_back(std::move(program));
    }
    session.layout_seed = layout_seed(options);
    std::vector<std::string> layout_notes;
    const unsigned runs = draw_layouts(programs, options, session.layout_seed, layout_notes);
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
    comparison.notes.insert(comparison.notes.end(), layout_notes.begin(), layout_notes.end());
    comparison.code = std::move(code);
    const std::vector<std::string> rows = row_notes(comparison);
    comparison.notes.insert(comparison.notes.end(), rows.begin(), rows.end());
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
