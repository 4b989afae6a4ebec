/*
 * Builds the text header as rows of two cells, which lay_out aligns, followed by the wrapped
 * notes. Each program gives a row with its name and path, then rows with an empty first cell for
 * its origin, compiler and flags. Inside the second cell, keyed makes a further column of its own.
 */
#include "header.h"

#include "text_layout.h"

namespace {

std::string joined(const std::vector<std::string>& values, const char* separator) {
    std::string text;
    for (const std::string& value : values) {
        text += (text.empty() ? "" : separator) + value;
    }
    return text;
}

// A program counts as run now when its `loaded_from` is empty; a single one is enough for the text
// to give the session's run count.
std::string runs_text(const Comparison& comparison) {
    const Session& session = comparison.session;
    std::size_t run_now = 0;
    for (const Program& program : comparison.programs) {
        if (program.loaded_from.empty()) {
            ++run_now;
        }
    }
    if (run_now == 0) {
        return "saved runs only, nothing run now";
    }
    return std::to_string(session.runs) + " runs of each executable, in alternating rounds";
}

// "key   value", the keys in a column of their own.
std::string keyed(const std::string& key, const std::string& value) {
    // "baseline" gets two spaces and "candidate" one, so the values line up; a key of ten or more
    // letters still gets one.
    const std::size_t width = 10;  // "candidate" and a space
    return key + std::string(key.size() < width ? width - key.size() : 1, ' ') + value;
}

}  // namespace

std::string render_header(const Comparison& comparison) {
    const std::vector<std::string> names = display_names(comparison.programs);
    std::string text = "ccbench-compare " + comparison.session.created + ": " +
                       runs_text(comparison) + "\n";
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"processor", comparison.session.environment.processor});
    // The first program is the baseline and the rest are candidates, so the order of `programs`
    // matters. `names` is indexed in step with it.
    for (std::size_t index = 0; index < comparison.programs.size(); ++index) {
        const Program& program = comparison.programs[index];
        rows.push_back({names[index], keyed(index == 0 ? "baseline" : "candidate", program.path)});
        if (!program.loaded_from.empty()) {
            rows.push_back({"", keyed("loaded", "from " + program.loaded_from + ", measured " +
                                                        program.measured_at + " on " +
                                                        program.processor)});
        }
        const BuildRecord& build = program.build;
        std::string compiler = joined(build.compiler, " | ");
        // A problem reading the build outranks whatever was recorded; an empty list without a
        // problem means that nothing was found.
        if (!build.problem.empty()) {
            compiler = "unknown: " + build.problem;
        } else if (compiler.empty()) {
            compiler = "not recorded (no .comment section)";
        }
        rows.push_back({"", keyed("compiler", compiler)});
        std::string flags = common_flags(build.command_lines);
        // Without command lines there are no flags to share, so this text replaces the result of
        // common_flags. After a problem it says just "unknown", because the compiler row already
        // gives the reason.
        if (build.command_lines.empty()) {
            flags = build.problem.empty() ? "not recorded (no .GCC.command.line section)" : "unknown";
        }
        rows.push_back({"", keyed("flags", flags)});
    }
    text += lay_out(rows, {Align::left, Align::left});
    if (!comparison.notes.empty()) {
        text += "notes:\n";
        for (const std::string& note : comparison.notes) {
            text += wrap(note, text_width, "  - ", "    ");
        }
    }
    return text;
}
