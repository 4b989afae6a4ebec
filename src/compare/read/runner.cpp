#include "runner.h"

#include <string.h>

#include <cstdio>

#include "reading_cost.h"
#include "telling_lines.h"

namespace {

// Lines of a failed run's standard error that its message repeats.
constexpr std::size_t shown_error_lines = 10;

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string error_excerpt(const std::string& err) {
    // One line more than is shown says whether more follow.
    const std::vector<std::string> lines = telling_lines(err, shown_error_lines + 1);
    if (lines.empty()) {
        return "";
    }
    std::string excerpt = "\n  its standard error:";
    for (std::size_t i = 0; i < lines.size() && i < shown_error_lines; ++i) {
        excerpt += "\n    " + lines[i];
    }
    if (lines.size() > shown_error_lines) {
        excerpt += "\n    ...";
    }
    return excerpt;
}

}  // namespace

Result<ProcessResult> run_executable(const std::string& path,
                                     const std::vector<std::string>& environment,
                                     double timeout_seconds) {
    Result<ChildProcess> process = start_process({path}, environment);
    if (!process) {
        return failure("cannot be run: " + process.error());
    }
    Result<ProcessResult> result = process->finish(timeout_seconds);
    if (!result) {
        return failure("cannot be waited for: " + result.error());
    }
    return result;
}

Result<Figures> run_figures(const ProcessResult& result, double timeout_seconds) {
    std::string problem;
    // The first cause that applies is the one reported, so a time-out takes precedence over the
    // signal or status recorded with it.
    if (result.timed_out) {
        problem = "did not finish within " + seconds(timeout_seconds) +
                  " s and was killed (--timeout sets the limit)";
    } else if (result.signal != 0) {
        problem = "was ended by signal " + std::to_string(result.signal) + " (" +
                  strsignal(result.signal) + ")";
    } else if (result.exit_status != 0) {
        problem = "exited with status " + std::to_string(result.exit_status);
    }
    // A stream held open spoils even a run that exited with 0: it sets `problem`, so the report
    // below is never parsed.
    if (!result.timed_out && (result.out_held_open || result.err_held_open)) {
        // What was read may not be all of its report, and what holds the stream may run on beside
        // the next run.
        const char* streams = !result.err_held_open   ? "standard output"
                              : !result.out_held_open ? "standard error"
                                                      : "standard output and error";
        problem = (problem.empty() ? "exited with status 0" : problem) +
                  ", but a process it started kept its " + streams +
                  " open after it: one outside its process group (setsid, setpgid), which this "
                  "tool cannot end and which may still be running";
    }
    if (problem.empty()) {
        Result<Figures> figures = check_report(result.out);
        if (figures) {
            return figures;
        }
        problem = "printed no valid report: " + figures.error();
    }
    return failure(problem + error_excerpt(result.err));
}

namespace {

// One run of `program` as planned: its figures, or what was wrong, naming the executable (the
// layout's) and the run. The executable must be the file it was when the comparison began, both
// when the run starts and when it has ended.
Result<Figures> run_once(const Program& program, const PlannedRun& planned,
                         const RunSettings& settings, const std::string& round_name) {
    const bool variant = planned.layout < program.layouts.size();
    const std::string& path = variant ? program.layouts[planned.layout].path : program.path;
    const FileIdentity& identity =
        variant ? program.layouts[planned.layout].identity : program.identity;
    const std::string name = path + ", " + round_name + ": ";
    const Status before = check_unchanged(path, identity);
    if (!before) {
        return failure(name + before.error());
    }
    const Result<ProcessResult> result =
        settings.run(path, planned.environment, settings.timeout_seconds);
    if (!result) {
        return failure(name + result.error());
    }
    const Status after = check_unchanged(path, identity);
    if (!after) {
        return failure(name + after.error());
    }
    Result<Figures> figures = run_figures(*result, settings.timeout_seconds);
    if (!figures) {
        return failure(name + figures.error());
    }
    return figures;
}

}  // namespace

std::vector<Program*> programs_to_run(std::vector<Program>& programs) {
    std::vector<Program*> to_run;
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            // The pointers lead into `programs`, which must not grow or be reallocated while they
            // are in use.
            to_run.push_back(&program);
        }
    }
    return to_run;
}

Status run_round(const std::vector<Program*>& to_run, const std::vector<PlannedRun>& runs,
                 const RunSettings& settings, const std::string& round_name, bool keep,
                 ReadingCost* cost) {
    Status status;
    for (const PlannedRun& planned : runs) {
        Program& program = *to_run.at(planned.program);
        if (settings.show_progress) {
            std::fprintf(stderr, "\r%s, %s\033[K", round_name.c_str(), program.path.c_str());
        }
        // Taken right before the run it belongs to. `cost` receives it at once, so it also holds
        // the batch of a warm-up run or of a run that then fails.
        const double batch = measure_settled_batch(reading_pairs_per_batch);
        if (cost != nullptr) {
            cost->batches.push_back(batch);
        }
        Result<Figures> figures = run_once(program, planned, settings, round_name);
        if (!figures) {
            status = failure(figures.error());
            // Leaves the loop instead of returning, so that the progress line is still erased
            // below.
            break;
        }
        if (keep) {
            // The four lists grow together and only after a success: entry i of each belongs to
            // the same run.
            program.runs.push_back(*figures);
            program.run_layouts.push_back(planned.layout);
            program.run_paddings.push_back(planned.padding);
            program.run_reading_costs.push_back(batch);
        }
    }
    if (settings.show_progress) {
        std::fputs("\r\033[K", stderr);
    }
    return status;
}

Status check_program_unchanged(const Program& program) {
    if (!executable_run_now(program)) {
        return {};
    }
    const auto unchanged = [](const std::string& path, const FileIdentity& identity) -> Status {
        const Status same = check_unchanged(path, identity);
        return same ? same : failure(path + ": " + same.error());
    };
    Status same = unchanged(program.path, program.identity);
    for (std::size_t i = 0; same && i < program.layouts.size(); ++i) {
        same = unchanged(program.layouts[i].path, program.layouts[i].identity);
    }
    return same;
}
