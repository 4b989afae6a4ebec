#include "runner.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>


namespace {

// Lines of a failed run's standard error that its message repeats.
constexpr std::size_t shown_error_lines = 10;

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string error_excerpt(const std::string& err) {
    std::string excerpt;
    std::size_t lines = 0;
    std::size_t position = 0;
    while (position < err.size() && lines < shown_error_lines) {
        std::size_t end = err.find('\n', position);
        if (end == std::string::npos) {
            end = err.size();
        }
        const std::string line = err.substr(position, end - position);
        if (!line.empty()) {
            excerpt += "\n    " + quoted(line);
            ++lines;
        }
        position = end + 1;
    }
    if (position < err.size()) {
        excerpt += "\n    ...";
    }
    return excerpt.empty() ? "" : "\n  its standard error:" + excerpt;
}

void show_progress(std::size_t done, std::size_t total, const Program& program, unsigned run,
                   unsigned runs) {
    std::fprintf(stderr, "\r[%zu/%zu] %s, run %u of %u\033[K", done + 1, total,
                 program.path.c_str(), run, runs);
}

}  // namespace

Status check_runnable(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return failure(path + ": cannot be run: " + std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return failure(path + ": cannot be run: not a regular file");
    }
    if (access(path.c_str(), X_OK) != 0) {
        return failure(path + ": cannot be run: " + std::strerror(errno));
    }
    return {};
}

Result<Figures> run_figures(const ProcessResult& result, double timeout_seconds) {
    std::string problem;
    if (result.timed_out) {
        problem = "did not finish within " + seconds(timeout_seconds) +
                  " s and was killed (--timeout sets the limit)";
    } else if (result.signal != 0) {
        problem = "was ended by signal " + std::to_string(result.signal) + " (" +
                  strsignal(result.signal) + ")";
    } else if (result.exit_status != 0) {
        problem = "exited with status " + std::to_string(result.exit_status);
    } else {
        Result<Figures> figures = check_report(result.out);
        if (figures) {
            return figures;
        }
        problem = "printed no valid report: " + figures.error();
    }
    return failure(problem + error_excerpt(result.err));
}

namespace {

// One run of `program`: its figures, or what was wrong, naming the executable and the run.
Result<Figures> run_once(const Program& program, const RunPlan& plan, unsigned round) {
    // The layout of this round, when the program has layouts: drawn before the runs.
    const std::string& path = run_path(program, round);
    const std::string name = path + ", run " + std::to_string(round + 1) + " of " +
                             std::to_string(plan.runs) + ": ";
    Result<ChildProcess> process = start_process({path}, {});
    if (!process) {
        return failure(name + "cannot be run: " + process.error());
    }
    Result<ProcessResult> result = process->finish(plan.timeout_seconds);
    if (!result) {
        return failure(name + "cannot be waited for: " + result.error());
    }
    Result<Figures> figures = run_figures(*result, plan.timeout_seconds);
    if (!figures) {
        return failure(name + figures.error());
    }
    return figures;
}

}  // namespace

Status run_rounds(std::vector<Program>& programs, const RunPlan& plan, ReadingCost& cost) {
    std::vector<Program*> to_run;
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            to_run.push_back(&program);
        }
    }
    if (to_run.empty()) {
        return {};
    }
    const std::size_t total = to_run.size() * plan.runs;
    std::size_t done = 0;
    Status status;
    for (unsigned round = 0; round < plan.runs && status; ++round) {
        for (std::size_t turn = 0; turn < to_run.size() && status; ++turn) {
            Program& program = *to_run[(round + turn) % to_run.size()];
            if (plan.show_progress) {
                show_progress(done, total, program, round + 1, plan.runs);
            }
            cost.batches.push_back(measure_reading_batch(cost.pairs_per_batch));
            Result<Figures> figures = run_once(program, plan, round);
            if (!figures) {
                status = failure(figures.error());
                break;
            }
            program.runs.push_back(*figures);
            ++done;
        }
    }
    if (plan.show_progress) {
        std::fputs("\r\033[K", stderr);
    }
    if (status) {
        cost.batches.push_back(measure_reading_batch(cost.pairs_per_batch));
    }
    return status;
}
