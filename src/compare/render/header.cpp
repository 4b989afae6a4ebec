#include "header.h"

#include <algorithm>

#include "control_characters.h"
#include "text_layout.h"

std::string runs_description(const Comparison& comparison) {
    const Session& session = comparison.session;
    std::size_t run_now = 0;
    for (const Executable& executable : comparison.executables) {
        if (executable.program.loaded_from.empty()) {
            ++run_now;
        }
    }
    if (run_now == 0) {
        return "saved runs only, nothing run now";
    }
    return std::to_string(session.runs) + " runs of each executable, in alternating rounds";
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

std::string render_header(const Comparison& comparison) {
    std::string text = "ccbench-compare " + comparison.session.created + ": " +
                       runs_description(comparison) + "\n";
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"processor", comparison.session.environment.processor});
    for (const Executable& executable : comparison.executables) {
        const Program& program = executable.program;
        rows.push_back({executable.name, keyed(role_text(executable.role), program.path)});
        if (!program.loaded_from.empty()) {
            rows.push_back({"", keyed("loaded", "from " + program.loaded_from + ", measured " +
                                                        program.measured_at + " on " +
                                                        program.processor)});
        }
        rows.push_back({"", keyed("compiler", compiler_description(program.build))});
        rows.push_back({"", keyed("flags", flags_description(program.build))});
    }
    text += lay_out(rows, {Align::left, Align::left});
    if (!comparison.notes.empty()) {
        text += "notes:\n";
        for (const std::string& note : comparison.notes) {
            // A note can quote a path or a saved file: a line feed in it must not start a line.
            text += wrap(escape_control_characters(note), text_width, "  - ", "    ");
        }
    }
    return text;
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
