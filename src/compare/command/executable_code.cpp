#include "executable_code.h"

#include "code_summary.h"
#include "counted_code.h"
#include "disassembly_view.h"
#include "hot_spots.h"
#include "kernel_functions.h"
#include "line_crossing.h"
#include "perf_samples.h"
#include "program_code.h"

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

ExecutableHotSpots without_hot_spots(const std::string& problem, unsigned runs) {
    ExecutableHotSpots spots;
    spots.runs = runs;
    for (RowHotSpots& row : spots.rows) {
        row.problem = problem;
    }
    return spots;
}

}  // namespace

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

std::vector<ExecutableCode> read_code(const std::vector<Executable>& executables) {
    std::vector<Result<ProgramCode>> codes;
    for (const Executable& executable : executables) {
        const Program& program = executable.program;
        codes.push_back(executable_run_now(program) ? read_kernels_code(executable.path())
                        : program.stored
                            ? failure("a stored build measured again from its kernel archive: it "
                                      "has no executable here to read the code of")
                            : failure("a saved baseline: the code of its executable is not read "
                                      "again (it may have been rebuilt since)"));
    }
    std::vector<ExecutableCode> summaries = summarise_code(codes);
    // Where callgrind counted the executable, what each short loop ran: the placement hint names
    // a loop only where the counts show it hot.
    for (std::size_t index = 0; index < executables.size() && index < summaries.size(); ++index) {
        const std::shared_ptr<const CallgrindProfile>& profile =
            executables[index].program.counts.profile;
        if (!codes[index] || !profile) {
            continue;
        }
        const Result<CodeCosts> costs = counted_costs(*codes[index], *profile);
        if (!costs) {
            continue;
        }
        for (FunctionCode& function : summaries[index].functions) {
            count_loops(function.short_loops, *costs);
        }
        for (LabelCode& label : summaries[index].labels) {
            count_loops(label.short_loops, *costs);
        }
    }
    return summaries;
}

TimeProfile sampled_profile(const ProgramCode& code, unsigned runs) {
    const Result<SampledRuns> sampled =
        runs == 0 ? failure("no runs sampled")
                  : sample_runs(code.path, runs, default_sampled_run_limit);
    if (!sampled) {
        TimeProfile none;
        none.problem = sampled.error();
        return none;
    }
    return profile_time(code, *sampled);
}

ExecutableHotSpots hot_spots_of(const ProgramCode& code, unsigned runs) {
    ExecutableHotSpots spots = hot_spots_of(code, sampled_profile(code, runs));
    spots.runs = runs;
    return spots;
}

ExecutableHotSpots hot_spots_of(const ProgramCode& code, const TimeProfile& profile) {
    ExecutableHotSpots spots;
    spots.runs = profile.runs;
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

void sample_hot_spots(std::vector<Executable>& executables, unsigned runs) {
    for (Executable& executable : executables) {
        if (!executable_run_now(executable.program)) {
            executable.hot_spots = without_hot_spots(
                executable.program.stored
                    ? "a stored build measured again from its kernel archive: it has no "
                      "executable here to run"
                    : "a saved baseline: its executable is not run again",
                runs);
            continue;
        }
        const Result<ProgramCode> code = read_program_code(executable.path());
        executable.hot_spots =
            code ? hot_spots_of(*code, runs) : without_hot_spots(code.error(), runs);
    }
}
