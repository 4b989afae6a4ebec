#include "code_mode.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "build_record.h"
#include "code_summary.h"
#include "code_table.h"
#include "counted_code.h"
#include "counting.h"
#include "disassembly_view.h"
#include "environment.h"
#include "executable_code.h"
#include "executable_names.h"
#include "function_sides.h"
#include "hot_loop_text.h"
#include "hot_loops.h"
#include "kernel_functions.h"
#include "progress.h"
#include "reading_cost.h"
#include "row_time_table.h"
#include "same_code.h"
#include "terminal_output.h"
#include "text_layout.h"

namespace {

// Every executable given, with its code, or the first that cannot be read.
struct ReadCode {
    // read_all returns at the first failure, so each entry holds a value and the code below
    // dereferences it without a check.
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
        // Both lists grow by one per source. The callers pair executables[i] with codes[i], which
        // relies on executables_of keeping this order.
        read.codes.push_back(std::move(code));
        programs.push_back(std::move(program));
    }
    read.executables = executables_of(std::move(programs));
    return read;
}

// Where the code modes count and sample: the kernel runner of one copy of each build where every
// one has its archive, else runs of each executable.
struct Measuring {
    Result<RunnerCopies> runner = failure("not made");
    std::vector<std::string> paths;
};

Measuring measuring(const Options& options, const std::vector<Executable>& executables) {
    Measuring chosen;
    for (const Executable& executable : executables) {
        chosen.paths.push_back(executable.path());
    }
    if (options.count || options.sampled_runs > 0) {
        chosen.runner = code_runner(chosen.paths);
    }
    return chosen;
}

// Each executable's counts, or why there are none.
std::vector<InstructionCounts> code_counts_of(const Options& options, const Measuring& chosen) {
    if (!options.count) {
        return std::vector<InstructionCounts>(chosen.paths.size());
    }
    const bool terminal = isatty(STDERR_FILENO) == 1;
    return chosen.runner ? count_in_runner(*chosen.runner, terminal)
                         : count_whole_runs(chosen.paths, CountMode::instructions, false, terminal);
}

// Each executable's time samples, laid onto its code.
std::vector<TimeProfile> code_samples_of(const Options& options, const Measuring& chosen,
                                         const std::vector<const ProgramCode*>& codes) {
    if (options.sampled_runs == 0) {
        return std::vector<TimeProfile>(codes.size());
    }
    const bool terminal = isatty(STDERR_FILENO) == 1;
    return chosen.runner
               ? sampled_runner_profiles(*chosen.runner, codes, options.sampled_runs, terminal)
               : sampled_profiles(codes, options.sampled_runs, terminal);
}

// Each row's ticks per call from the runs under perf of `profile`, and where they come from.
RowTicks perf_row_ticks(const TimeProfile& profile, double reading_cost) {
    const SampledTicks sampled = sampled_row_ticks(profile, reading_cost);
    return {sampled.rows, sampled_ticks_source(sampled)};
}

// The executable a --sides entry names: a position from 1, or a folder name as the headings
// show it (or the path as given).
Result<std::size_t> find_side(const std::string& side, const std::vector<Source>& sources,
                              const std::vector<std::string>& names) {
    // At most five digits are taken as a position, which keeps std::stoul within range. With four
    // sources "3" gives index 2, while "0" and "2024" are out of range and go on to the comparison
    // with names, so a folder called "2024" can still be chosen.
    if (!side.empty() && side.size() < 6 &&
        side.find_first_not_of("0123456789") == std::string::npos) {
        const std::size_t position = std::stoul(side);
        if (position >= 1 && position <= sources.size()) {
            return position - 1;
        }
    }
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (names[i] == side || sources[i].path == side) {
            // The first match wins where several sources share a name or path.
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
    // Without --sides the sources pass through as they are. show_disassembly uses entries 0 and 1,
    // so it needs two sources here, or two entries in options.sides otherwise.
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
    // Sources and names are replaced together, in the order the sides were asked for. That order
    // decides which is shown first, and naming the same executable twice is accepted.
    sides.options.sources = {options.sources[*left], options.sources[*right]};
    sides.names = {all[*left], all[*right]};
    return sides;
}

}  // namespace

Result<std::string> code_mode(const Options& options) {
    Result<ReadCode> read = read_all(options);
    if (!read) {
        return failure(read.error());
    }
    std::vector<const ProgramCode*> codes;
    for (const Result<ProgramCode>& each : read->codes) {
        codes.push_back(&*each);
    }
    const Measuring chosen = measuring(options, read->executables);
    std::vector<ExecutableCode> code = summarise_code(read->codes);
    const std::vector<TimeProfile> profiles = code_samples_of(options, chosen, codes);
    for (std::size_t index = 0; index < code.size(); ++index) {
        read->executables[index].code = std::move(code[index]);
        if (options.sampled_runs > 0) {
            read->executables[index].hot_spots = hot_spots_of(*codes[index], profiles[index]);
            read->executables[index].hot_spots->runs = options.sampled_runs;
        }
    }
    const std::optional<Table> times = row_time_table(read->executables);
    std::string text =
        render_code_text(read->executables) + (times ? "\n" + text_table(*times) : "");
    if (options.sampled_runs == 0) {
        return text;
    }
    // Each row's hottest loop, modelled and measured.
    const std::vector<InstructionCounts> counts = code_counts_of(options, chosen);
    LoopModeller modeller(read_environment().processor);
    const double reading_cost = measure_settled_batch(reading_pairs_per_batch);
    std::vector<HotLoops> loops;
    Progress modelling(isatty(STDERR_FILENO) == 1, Wait::modelling, codes.size(),
                       loop_model_seconds * static_cast<double>(codes.size()));
    for (std::size_t index = 0; index < codes.size(); ++index) {
        loops.push_back(hot_loops(modeller, *codes[index], *read->executables[index].hot_spots,
                                  label_costs(*codes[index], counts[index]),
                                  perf_row_ticks(profiles[index], reading_cost)));
        modelling.advance(loops.size());
    }
    std::vector<NamedLoops> named;
    for (std::size_t index = 0; index < codes.size(); ++index) {
        named.push_back({read->executables[index].name, &loops[index]});
    }
    return text + "\n" + text_table(hot_loop_table(named));
}

namespace {

// What --disasm says when neither executable has the function.
std::string not_found(const Options& options, const std::vector<Executable>& executables) {
    // Needs two executables in the list, as show_disassembly provides.
    const std::string both = executables[0].path() + " and " + executables[1].path();
    // A known kernel function that neither executable has is explained by inlining. Any other name
    // may be mistyped, so that message says how to find the right one.
    return is_kernel_function(options.function)
               ? options.function + " has no code of its own in " + both +
                     ": each compiler inlined it into its callers"
               : "no function " + options.function + " in " + both +
                     " (--code lists the kernels' functions; a name with its parameter list, as "
                     "objdump prints it, is matched exactly)";
}

}  // namespace

Result<std::string> disassembly_mode(const Options& options, std::size_t width) {
    const Result<Sides> chosen = chosen_sides(options);
    if (!chosen) {
        return failure(chosen.error());
    }
    Result<ReadCode> read = read_all(chosen->options);
    if (!read) {
        return failure(read.error());
    }
    FunctionComparison compared;
    compared.function = options.function;
    FunctionSide(&sides)[2] = compared.sides;
    for (std::size_t i = 0; i < 2; ++i) {
        sides[i] = function_side(chosen->names[i], read->executables[i].program, *read->codes[i],
                                 options.function);
    }
    if (sides[0].parts.empty() && sides[1].parts.empty()) {
        return failure(not_found(options, read->executables));
    }
    compared.same = same_parts(*read->codes[0], sides[0].parts, *read->codes[1], sides[1].parts);
    const std::vector<const ProgramCode*> codes = {sides[0].code, sides[1].code};
    const Measuring measured = measuring(options, read->executables);
    // The counts are cached (count_runs.h): after a comparison of the same builds nothing more
    // runs.
    const std::vector<InstructionCounts> counts = code_counts_of(options, measured);
    std::vector<Result<CodeCosts>> counted;
    for (std::size_t i = 0; i < 2 && options.count; ++i) {
        counted.push_back(code_counts(*codes[i], counts[i]));
    }
    const std::vector<TimeProfile> profiles = code_samples_of(options, measured, codes);
    for (std::size_t i = 0; i < 2; ++i) {
        if (!counted.empty()) {
            sides[i].columns.push_back(count_column(counted[i], measured.runner.ok()));
        }
        if (options.sampled_runs > 0) {
            sides[i].columns.push_back(time_column(profiles[i], options.sampled_runs));
            sides[i].profile = &profiles[i];
        }
        mark_hottest_loop(sides[i]);
    }
    LoopModeller modeller(read_environment().processor);
    const double reading_cost =
        options.sampled_runs > 0 ? measure_settled_batch(reading_pairs_per_batch) : 0;
    std::vector<LabelCosts> costs;
    std::vector<RowTicks> ticks;
    for (std::size_t i = 0; i < 2; ++i) {
        costs.push_back(label_costs(*codes[i], counts[i]));
        ticks.push_back(perf_row_ticks(profiles[i], reading_cost));
    }
    return render_side_by_side(compared, width) +
           disassembly_loops_text(disassembly_loops(compared, modeller, costs, ticks), width);
}
