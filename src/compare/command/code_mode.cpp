#include "code_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "build_record.h"
#include "code_summary.h"
#include "code_table.h"
#include "count_runs.h"
#include "counted_code.h"
#include "disassembly_view.h"
#include "executable_names.h"
#include "kernel_functions.h"
#include "line_crossing.h"
#include "line_hints.h"
#include "row_time_table.h"
#include "same_code.h"
#include "table.h"
#include "text_layout.h"
#include "time_profile.h"

namespace {

// A build of ccbench has the kernels' entries out of line, whatever its compiler inlined.
Status has_kernels(const ProgramCode& code) {
    for (const LabelKernel& label : label_kernels) {
        if (!function_parts(code, label.kernel).empty()) {
            return {};
        }
    }
    return failure(code.path +
                   ": none of the kernels' functions is in it; is it a build of ccbench?");
}

// The code of a build of ccbench.
Result<ProgramCode> read_kernels_code(const std::string& path) {
    Result<ProgramCode> code = read_program_code(path);
    if (!code) {
        return code;
    }
    const Status kernels = has_kernels(*code);
    if (!kernels) {
        return failure(kernels.error());
    }
    return code;
}

// Every executable given, with its code, or the first that cannot be read.
struct ReadCode {
    std::vector<Result<ProgramCode>> codes;  // every one read
    std::vector<Executable> executables;
};

Result<ReadCode> read_all(const Options& options) {
    ReadCode read;
    std::vector<Program> programs;
    for (const Source& source : options.sources) {
        Result<ProgramCode> code = read_kernels_code(source.path);
        if (!code) {
            return failure(code.error());
        }
        Program program;
        program.path = source.path;
        program.build = read_build_record(source.path);
        read.codes.push_back(std::move(code));
        programs.push_back(std::move(program));
    }
    read.executables = executables_of(std::move(programs));
    return read;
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
std::string crossing_lines(const DisassemblySide* sides, const std::vector<Executable>& executables,
                           const std::string& function) {
    std::string lines;
    bool any = false;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string crossing =
            crossing_description(short_loops(*sides[i].code, sides[i].parts, function));
        any = any || !crossing.empty();
        lines += wrap(executables[i].name + ": " + (crossing.empty() ? "none" : crossing),
                      text_width, "  ", "    ");
    }
    return any ? "\nloops of " + std::to_string(short_loop_bytes) + " bytes or less across " +
                     std::to_string(code_line_bytes) + "-byte lines (first and last byte, where the "
                     "next line starts):\n" + lines
               : "";
}

ShareColumn time_column(const TimeProfile& profile, unsigned runs) {
    ShareColumn column;
    column.title = "time";
    column.meaning = "each instruction's share of the function's time samples, from " +
                     std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                     " of each executable under perf record -e cpu-clock";
    column.costs = profile.problem.empty() ? &profile.samples : nullptr;
    column.missing = profile.problem;
    column.sampled = true;
    return column;
}

// The hottest loop of a side: by its time samples when there are enough of them, the loop the
// time goes to; else by its counts, the loop most of the work is done in.
void mark_hottest_loop(DisassemblySide& side) {
    for (const bool sampled : {true, false}) {
        for (const ShareColumn& column : side.shares) {
            if (column.sampled != sampled || column.costs == nullptr ||
                (sampled && parts_cost(*column.costs, side.parts) < fewest_samples)) {
                continue;
            }
            if (hottest_loop(*side.code, side.parts, *column.costs, side.loop)) {
                side.loop_basis = column.title;
            }
            return;
        }
    }
}

// The executed instructions of each of `codes`' executables, from the counting run of the
// comparison's count column (count_runs.h): cached by the executable's content, so that --disasm
// after a comparison of the same builds runs nothing more.
std::vector<Result<CodeCosts>> counted_code(const std::vector<const ProgramCode*>& codes) {
    std::vector<std::string> paths;
    for (const ProgramCode* code : codes) {
        paths.push_back(code->path);
    }
    CountPlan plan;
    plan.cache_folder = default_cache_folder();
    // A count does not depend on load, so the runs share the processors.
    plan.parallel = usable_cores();
    const std::vector<Result<CountedProfile>> profiles = count_executables(paths, plan);
    std::vector<Result<CodeCosts>> costs;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        costs.push_back(profiles[i] ? counted_costs(*codes[i], profiles[i]->profile)
                                    : Result<CodeCosts>(failure(profiles[i].error())));
    }
    return costs;
}

ShareColumn count_column(const Result<CodeCosts>& counted) {
    ShareColumn column;
    column.title = "count";
    column.meaning = "each instruction's share of the function's executed instructions, counted "
                     "by callgrind in one run of each executable";
    column.costs = counted ? &*counted : nullptr;
    column.missing = counted ? "" : counted.error();
    return column;
}

// Every row's hot spots in the executable whose code this is, with each hot instruction's text
// as the disassembly shows it.
ExecutableHotSpots hot_spots_of(const ProgramCode& code, unsigned runs) {
    ExecutableHotSpots spots;
    spots.runs = runs;
    const TimeProfile profile = sampled_profile(code, runs);
    for (std::size_t label = 0; label < label_count; ++label) {
        spots.rows[label] = row_hot_spots(code, profile, label);
        for (HotInstruction& hot : spots.rows[label].instructions) {
            const Function& function = code.functions[hot.index];
            for (const Instruction& instruction : function.instructions) {
                if (instruction.address == hot.address) {
                    hot.text = instruction_text(code, function, instruction);
                }
            }
        }
    }
    return spots;
}

ExecutableHotSpots without_hot_spots(const std::string& problem, unsigned runs) {
    ExecutableHotSpots spots;
    spots.runs = runs;
    for (RowHotSpots& row : spots.rows) {
        row.problem = problem;
    }
    return spots;
}

// For the timed kernel of a row: the samples of its measurement around it, which no share holds.
std::string measurement_note(const std::string& function, const DisassemblySide (&sides)[2],
                             const TimeProfile (&profiles)[2], std::size_t width) {
    for (std::size_t label = 0; label < label_count; ++label) {
        if (label_kernels[label].kernel != function ||
            std::none_of(sides[0].shares.begin(), sides[0].shares.end(),
                         [](const ShareColumn& column) { return column.sampled; })) {
            continue;
        }
        std::vector<std::string> counts;
        for (std::size_t i = 0; i < 2; ++i) {
            counts.push_back(sides[i].name + ": " +
                             (profiles[i].problem.empty()
                                  ? std::to_string(profiles[i].rows[label].measurement) + " samples"
                                  : std::string("none")));
        }
        return wrap(std::string("measurement: the samples in ") + label_measurements[label] +
                        ", around the kernel (the counter readings, the preparation of each call), "
                        "counted apart and in no share; " + joined(counts, "; ") + ".",
                    width, "", "  ");
    }
    return "";
}

bool is_kernel_function(const std::string& name) {
    return std::any_of(kernel_functions.begin(), kernel_functions.end(),
                       [&](const std::string& each) {
                           return each == name || display_name(each) == name;
                       });
}

// The executable a --sides entry names: a position from 1, or a folder name as the headings
// show it (or the path as given).
Result<std::size_t> find_side(const std::string& side, const std::vector<Source>& sources,
                              const std::vector<std::string>& names) {
    if (!side.empty() && side.size() < 6 &&
        side.find_first_not_of("0123456789") == std::string::npos) {
        const std::size_t position = std::stoul(side);
        if (position >= 1 && position <= sources.size()) {
            return position - 1;
        }
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (names[i] == side || sources[i].path == side) {
            return i;
        }
    }
    return failure("--sides: no executable " + side + " among " + joined(names, ", ") +
                   " (give a position from 1 to " + std::to_string(sources.size()) +
                   " or one of those names)");
}

// The two executables --disasm shows, each with its name among all those given.
struct Sides {
    Options options;  // with the two sources alone
    std::vector<std::string> names;
};

Result<Sides> chosen_sides(const Options& options) {
    std::vector<Program> given;
    for (const Source& source : options.sources) {
        given.emplace_back().path = source.path;
    }
    const std::vector<std::string> all = display_names(given);
    Sides sides{options, all};
    if (options.sides.empty()) {
        return sides;
    }
    const Result<std::size_t> left = find_side(options.sides[0], options.sources, all);
    if (!left) {
        return failure(left.error());
    }
    const Result<std::size_t> right = find_side(options.sides[1], options.sources, all);
    if (!right) {
        return failure(right.error());
    }
    sides.options.sources = {options.sources[*left], options.sources[*right]};
    sides.names = {all[*left], all[*right]};
    return sides;
}

}  // namespace

TimeProfile sampled_profile(const ProgramCode& code, unsigned runs) {
    const Result<SampledRuns> sampled = runs == 0 ? failure("no runs sampled")
                                                  : sample_runs(code.path, runs, default_sampled_run_limit);
    if (!sampled) {
        TimeProfile none;
        none.problem = sampled.error();
        return none;
    }
    return profile_time(code, *sampled);
}

void sample_hot_spots(std::vector<Executable>& executables, unsigned runs) {
    for (Executable& executable : executables) {
        if (!executable.program.loaded_from.empty()) {
            executable.hot_spots = without_hot_spots("a saved baseline: its executable is not run again", runs);
            continue;
        }
        const Result<ProgramCode> code = read_program_code(executable.path());
        executable.hot_spots = code ? hot_spots_of(*code, runs) : without_hot_spots(code.error(), runs);
    }
}

Result<std::string> show_code(const Options& options) {
    Result<ReadCode> read = read_all(options);
    if (!read) {
        return failure(read.error());
    }
    std::vector<ExecutableCode> code = summarise_code(read->codes);
    for (std::size_t index = 0; index < code.size(); ++index) {
        read->executables[index].code = std::move(code[index]);
        if (options.sampled_runs > 0) {
            read->executables[index].hot_spots = hot_spots_of(*read->codes[index], options.sampled_runs);
        }
    }
    const std::optional<Table> times = row_time_table(read->executables);
    return render_code_text(read->executables) + (times ? "\n" + text_table(*times) : "");
}

namespace {

// What --disasm says when neither executable has the function.
std::string not_found(const Options& options, const std::vector<Executable>& executables) {
    const std::string both = executables[0].path() + " and " + executables[1].path();
    return is_kernel_function(options.function)
               ? options.function + " has no code of its own in " + both +
                     ": each compiler inlined it into its callers"
               : "no function " + options.function + " in " + both +
                     " (--code lists the kernels' functions; a name with its parameter list, as "
                     "objdump prints it, is matched exactly)";
}

}  // namespace

Result<std::string> show_disassembly(const Options& options, std::size_t width) {
    const Result<Sides> chosen = chosen_sides(options);
    if (!chosen) {
        return failure(chosen.error());
    }
    Result<ReadCode> read = read_all(chosen->options);
    if (!read) {
        return failure(read.error());
    }
    DisassemblySide sides[2];
    for (std::size_t i = 0; i < 2; ++i) {
        const Executable& executable = read->executables[i];
        const ProgramCode& code = *read->codes[i];
        sides[i].heading = chosen->names[i] + ": " + compiler_of(executable.program);
        sides[i].name = chosen->names[i];
        sides[i].code = &code;
        sides[i].parts = named_parts(code, options.function);
    }
    if (sides[0].parts.empty() && sides[1].parts.empty()) {
        return failure(not_found(options, read->executables));
    }
    const bool same = same_parts(*read->codes[0], sides[0].parts, *read->codes[1], sides[1].parts);
    const std::vector<Result<CodeCosts>> counted =
        options.count ? counted_code({sides[0].code, sides[1].code}) : std::vector<Result<CodeCosts>>();
    TimeProfile profiles[2];
    for (std::size_t i = 0; i < 2; ++i) {
        if (!counted.empty()) {
            sides[i].shares.push_back(count_column(counted[i]));
        }
        if (options.sampled_runs > 0) {
            profiles[i] = sampled_profile(*read->codes[i], options.sampled_runs);
            sides[i].shares.push_back(time_column(profiles[i], options.sampled_runs));
        }
        mark_hottest_loop(sides[i]);
    }
    return render_side_by_side(options.function, sides[0], sides[1], same, width) +
           measurement_note(options.function, sides, profiles, width) +
           crossing_lines(sides, read->executables, options.function);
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

std::vector<ExecutableCode> read_code(const std::vector<Executable>& executables) {
    std::vector<Result<ProgramCode>> codes;
    for (const Executable& executable : executables) {
        codes.push_back(executable.program.loaded_from.empty()
                            ? read_kernels_code(executable.path())
                            : failure("a saved baseline: the code of its executable is not read "
                                      "again (it may have been rebuilt since)"));
    }
    return summarise_code(codes);
}
