#include "code_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "build_record.h"
#include "code_summary.h"
#include "code_table.h"
#include "disassembly_view.h"
#include "kernel_functions.h"
#include "line_crossing.h"
#include "line_hints.h"
#include "same_code.h"
#include "text_layout.h"

namespace {

// A build of ccbench has the kernels' entries out of line, whatever its compiler inlined.
bool has_kernels(const ProgramCode& code, std::string& problem) {
    for (const LabelKernel& label : label_kernels) {
        if (!function_parts(code, label.kernel).empty()) {
            return true;
        }
    }
    problem = code.path + ": none of the kernels' functions is in it; is it a build of ccbench?";
    return false;
}

bool read_all(const Options& options, std::vector<ProgramCode>& codes,
              std::vector<Program>& programs, std::string& problem) {
    for (const Source& source : options.sources) {
        ProgramCode code;
        if (!read_program_code(source.path, code, problem) || !has_kernels(code, problem)) {
            return false;
        }
        Program program;
        program.path = source.path;
        program.build = read_build_record(source.path);
        codes.push_back(std::move(code));
        programs.push_back(std::move(program));
    }
    return true;
}

// The compiler a column is headed by: of the strings in .comment, the last. The C run-time's
// start-up files come first on the link line, and in a clang build they name GCC.
std::string compiler_of(const Program& program) {
    return program.build.compiler.empty() ? "compiler not recorded" : program.build.compiler.back();
}

// The functions `name` stands for: those of exactly that name (as objdump prints it, with its
// parameters), or else those whose base name it is, with or without "(anonymous namespace)::".
std::vector<std::size_t> named_parts(const ProgramCode& code, const std::string& name) {
    std::vector<std::size_t> exact;
    std::vector<std::size_t> by_base;
    for (std::size_t i = 0; i < code.functions.size(); ++i) {
        const std::string& full = code.functions[i].name;
        const std::string base = base_name(full);
        if (full == name) {
            exact.push_back(i);
        } else if (base == name || display_name(base) == name) {
            by_base.push_back(i);
        }
    }
    std::vector<std::size_t> parts = exact.empty() ? by_base : exact;
    std::stable_partition(parts.begin(), parts.end(), [&](std::size_t index) {
        return clone_suffix(code.functions[index].name).empty();
    });
    return parts;
}

// Under the view: each side's loops of 32 bytes or less that cross a 64-byte line, when some do.
std::string crossing_lines(const std::vector<ProgramCode>& codes, const DisassemblySide* sides,
                           const std::vector<std::string>& names, const std::string& function) {
    std::string lines;
    bool any = false;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string crossing =
            crossing_description(short_loops(codes[i], sides[i].parts, function));
        any = any || !crossing.empty();
        lines += wrap(names[i] + ": " + (crossing.empty() ? "none" : crossing), text_width, "  ",
                      "    ");
    }
    return any ? "\nloops of " + std::to_string(short_loop_bytes) + " bytes or less across " +
                     std::to_string(code_line_bytes) + "-byte lines (first and last byte, where the "
                     "next line starts):\n" + lines
               : "";
}

bool is_kernel_function(const std::string& name) {
    return std::any_of(kernel_functions.begin(), kernel_functions.end(),
                       [&](const std::string& each) {
                           return each == name || display_name(each) == name;
                       });
}

}  // namespace

bool show_code(const Options& options, std::string& text, std::string& problem) {
    std::vector<ProgramCode> codes;
    std::vector<Program> programs;
    if (!read_all(options, codes, programs, problem)) {
        return false;
    }
    std::vector<const ProgramCode*> pointers;
    for (const ProgramCode& code : codes) {
        pointers.push_back(&code);
    }
    const CodeComparison comparison =
        summarise_code(pointers, std::vector<std::string>(codes.size()));
    text = render_code_text(comparison, programs);
    return true;
}

bool show_disassembly(const Options& options, std::size_t width, std::string& text,
                      std::string& problem) {
    std::vector<ProgramCode> codes;
    std::vector<Program> programs;
    if (!read_all(options, codes, programs, problem)) {
        return false;
    }
    const std::vector<std::string> names = display_names(programs);
    DisassemblySide sides[2];
    for (std::size_t i = 0; i < 2; ++i) {
        sides[i].heading = names[i] + ": " + compiler_of(programs[i]);
        sides[i].code = &codes[i];
        sides[i].parts = named_parts(codes[i], options.function);
    }
    if (sides[0].parts.empty() && sides[1].parts.empty()) {
        const std::string both = programs[0].path + " and " + programs[1].path;
        problem = is_kernel_function(options.function)
                      ? options.function + " has no code of its own in " + both +
                            ": each compiler inlined it into its callers"
                      : "no function " + options.function + " in " + both +
                            " (--code lists the kernels' functions; a name with its parameter "
                            "list, as objdump prints it, is matched exactly)";
        return false;
    }
    const bool same = same_parts(codes[0], sides[0].parts, codes[1], sides[1].parts);
    text = render_side_by_side(options.function, sides[0], sides[1], same, width);
    text += crossing_lines(codes, sides, names, options.function);
    return true;
}

std::size_t output_width() {
    const char* columns = std::getenv("COLUMNS");
    if (columns != nullptr && *columns != '\0') {
        char* end = nullptr;
        const unsigned long value = std::strtoul(columns, &end, 10);
        if (*end == '\0' && value > 0 && value < 100000) {
            return value;
        }
    }
    winsize size{};
    if (isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0) {
        return size.ws_col;
    }
    return default_output_width;
}

CodeComparison read_code_comparison(const std::vector<Program>& programs) {
    std::vector<std::unique_ptr<ProgramCode>> codes;
    std::vector<const ProgramCode*> pointers;
    std::vector<std::string> problems;
    for (const Program& program : programs) {
        std::string problem;
        auto code = std::make_unique<ProgramCode>();
        if (!program.loaded_from.empty()) {
            problem = "a saved baseline: the code of its executable is not read again (it may have been rebuilt since)";
            code.reset();
        } else if (!read_program_code(program.path, *code, problem) ||
                   !has_kernels(*code, problem)) {
            code.reset();
        }
        pointers.push_back(code.get());
        problems.push_back(problem);
        codes.push_back(std::move(code));
    }
    return summarise_code(pointers, problems);
}

std::vector<std::string> code_notes(const CodeComparison& code, const std::vector<Program>& programs) {
    std::vector<std::string> notes;
    const std::vector<std::string> names = display_names(programs);
    for (std::size_t program = 0; program < code.executables.size(); ++program) {
        if (!code.executables[program].problem.empty()) {
            notes.push_back("no code sizes for " + names[program] + ": " +
                            code.executables[program].problem);
        }
    }
    return notes;
}
