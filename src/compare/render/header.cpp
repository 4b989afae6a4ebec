#include "header.h"

#include <algorithm>
#include <cstdio>

#include "build_flags.h"
#include "stopping_rule.h"
#include "text_layout.h"

std::string runs_description(const Comparison& comparison) {
    const Session& session = comparison.session;
    std::vector<std::string> run_now;
    std::vector<std::string> loaded;
    for (const Executable& executable : comparison.executables) {
        if (executable.program.loaded_from.empty()) {
            run_now.push_back(executable.name);
        } else {
            loaded.push_back(executable.name + "'s " +
                             std::to_string(executable.program.runs.size()));
        }
    }
    if (run_now.empty()) {
        return "saved runs only, nothing run now";
    }
    const std::string rounds = std::to_string(session.runs);
    if (loaded.empty()) {
        return rounds + " rounds of each executable, in turn, after a warm-up run of each";
    }
    // A saved baseline ran none of the rounds: say what ran now and what was loaded.
    return (run_now.size() == 1
                ? rounds + " runs of " + run_now[0] + ", after a warm-up run"
                : rounds + " rounds of " + joined(run_now, ", ") +
                      ", in turn, after a warm-up run of each") +
           "; " + joined(loaded, ", ") + " runs loaded, run earlier";
}

std::vector<std::vector<std::string>> rounds_rows(const Comparison& comparison) {
    const Session& session = comparison.session;
    if (session.runs == 0) {
        return {};
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.0f", session.run_seconds);
    std::vector<std::vector<std::string>> rows = {
        {"rounds", "ended: " + stop_reason_text(session.stop_reason, session.stopping) + "; " +
                       seconds + " s of runs"}};
    if (session.processor_pinned >= 0) {
        rows.push_back({"pinned", "processor " + std::to_string(session.processor_pinned) +
                                      ", every run and every reading-cost batch"});
    } else if (!session.pinning_problem.empty()) {
        rows.push_back({"pinned", "no (see the notes)"});
    }
    return rows;
}

std::string compiler_description(const BuildRecord& build) {
    if (!build.problem.empty()) {
        return "unknown: " + build.problem;
    }
    const std::string compiler = joined(build.compiler, " | ");
    return compiler.empty() ? "not recorded (no .comment section)" : compiler;
}

std::string flags_description(const BuildRecord& build) {
    if (build.command_lines.empty()) {
        return build.problem.empty() ? "not recorded (no .GCC.command.line section)" : "unknown";
    }
    return common_flags(build.command_lines);
}

std::string column_title(const Executable& executable) {
    return executable.name + (executable.is_baseline() ? " (baseline)" : "");
}

std::string versus_title(const Comparison& comparison, const Executable& candidate) {
    return candidate.name + " / " + comparison.baseline().name;
}

bool shows_code(const std::vector<Executable>& executables) {
    return std::any_of(executables.begin(), executables.end(), [](const Executable& executable) {
        return executable.code && executable.code->read();
    });
}
