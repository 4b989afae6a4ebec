#include "runner.h"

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

bool check_runnable(const std::string& path, std::string& problem) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        problem = path + ": cannot be run: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = path + ": cannot be run: not a regular file";
        return false;
    }
    if (access(path.c_str(), X_OK) != 0) {
        problem = path + ": cannot be run: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string run_problem(const ProcessResult& result, double timeout_seconds, Figures& figures) {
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
        const ReportCheck check = check_report(result.out);
        if (check.valid) {
            figures = check.figures;
            return "";
        }
        problem = "printed no valid report: " + check.problem;
    }
    return problem + error_excerpt(result.err);
}

bool run_rounds(std::vector<Program>& programs, const RunPlan& plan, ReadingCost& cost,
                std::string& failure) {
    std::vector<Program*> to_run;
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            to_run.push_back(&program);
        }
    }
    if (to_run.empty()) {
        return true;
    }
    const std::size_t total = to_run.size() * plan.runs;
    std::size_t done = 0;
    for (unsigned round = 0; round < plan.runs; ++round) {
        for (std::size_t turn = 0; turn < to_run.size(); ++turn) {
            Program& program = *to_run[(round + turn) % to_run.size()];
            if (plan.show_progress) {
                show_progress(done, total, program, round + 1, plan.runs);
            }
            cost.batches.push_back(measure_reading_batch(cost.pairs_per_batch));
            // The layout of this round, when the program has layouts: drawn before the runs.
            const std::string& path = run_path(program, program.runs.size());
            const std::string name = path + ", run " + std::to_string(round + 1) + " of " +
                                     std::to_string(plan.runs) + ": ";
            SpawnedProcess process;
            const int error = start_process({path}, {}, process);
            if (error != 0) {
                failure = name + "cannot be run: " + std::strerror(error);
                break;
            }
            const ProcessResult result = finish_process(process, plan.timeout_seconds);
            Figures figures{};
            const std::string problem = run_problem(result, plan.timeout_seconds, figures);
            if (!problem.empty()) {
                failure = name + problem;
                break;
            }
            program.runs.push_back(figures);
            ++done;
        }
        if (!failure.empty()) {
            break;
        }
    }
    if (plan.show_progress) {
        std::fputs("\r\033[K", stderr);
    }
    if (!failure.empty()) {
        return false;
    }
    cost.batches.push_back(measure_reading_batch(cost.pairs_per_batch));
    return true;
}
