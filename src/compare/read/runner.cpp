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

std::vector<Program*> programs_to_run(std::vector<Program>& programs) {
    std::vector<Program*> to_run;
    for (Program& program : programs) {
        if (program.loaded_from.empty()) {
            to_run.push_back(&program);
        }
    }
    return to_run;
}

bool run_round(const std::vector<Program*>& to_run, const std::vector<PlannedRun>& runs,
               const RunSettings& settings, const std::string& round_name, bool keep,
               ReadingCost* cost, std::string& failure) {
    for (const PlannedRun& planned : runs) {
        Program& program = *to_run.at(planned.program);
        if (settings.show_progress) {
            std::fprintf(stderr, "\r%s, %s\033[K", round_name.c_str(), program.path.c_str());
        }
        const double batch = measure_settled_batch(reading_pairs_per_batch);
        if (cost != nullptr) {
            cost->batches.push_back(batch);
        }
        const std::string name = program.path + ", " + round_name + ": ";
        SpawnedProcess process;
        const int error = start_process({program.path}, planned.environment, process);
        if (error != 0) {
            failure = name + "cannot be run: " + std::strerror(error);
            return false;
        }
        const ProcessResult result = finish_process(process, settings.timeout_seconds);
        Figures figures{};
        const std::string problem = run_problem(result, settings.timeout_seconds, figures);
        if (!problem.empty()) {
            failure = name + problem;
            return false;
        }
        if (keep) {
            program.runs.push_back(figures);
        }
    }
    if (settings.show_progress) {
        std::fputs("\r\033[K", stderr);
    }
    return true;
}
