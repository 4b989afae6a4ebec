/*
 * Breaks the time samples of one label down into the functions its kernel runs, their hottest
 * instructions and their hottest loop. row_hot_spots first sums the samples of each function part,
 * and the list of parts and the costs gathered there then feed the ranking and the loop search. A
 * profile with a problem ends the work before that, and a label without samples ends it once the
 * functions are listed.
 */
#include "hot_spots.h"

#include <algorithm>

#include "code_summary.h"
#include "kernel_functions.h"

namespace {

// The suffix keeps a clone's name apart from that of the function it belongs to.
std::string part_name(const ProgramCode& code, std::size_t index) {
    const std::string& name = code.functions[index].name;
    return display_name(base_name(name)) + clone_suffix(name);
}

// The instructions of `parts` that took samples, hottest first, at most hot_instructions.
std::vector<HotInstruction> hottest_instructions(const ProgramCode& code,
                                                 const std::vector<std::size_t>& parts,
                                                 const CodeCosts& costs) {
    std::vector<HotInstruction> hot;
    for (const std::size_t index : parts) {
        const Function& function = code.functions[index];
        for (const Instruction& instruction : function.instructions) {
            const std::uint64_t samples = instruction_cost(costs, instruction.address);
            if (samples > 0) {
                // The offset counts from the start of the function: an instruction at 0x1024 in a
                // function at 0x1000 gets 0x24. The full address is kept beside it.
                hot.push_back({part_name(code, index), instruction.address - function.address, "",
                               samples, index, instruction.address});
            }
        }
    }
    // A stable sort leaves instructions with equal samples in the order of their parts, and within
    // a part in code order.
    std::stable_sort(hot.begin(), hot.end(), [](const HotInstruction& a, const HotInstruction& b) {
        return a.samples > b.samples;
    });
    // Taking the smaller size matters, because resize would otherwise pad a short list with blank
    // instructions.
    hot.resize(std::min(hot.size(), hot_instructions));
    return hot;
}

}  // namespace

RowHotSpots row_hot_spots(const ProgramCode& code, const TimeProfile& profile, std::size_t label) {
    RowHotSpots spots;
    if (!profile.problem.empty()) {
        spots.problem = profile.problem;
        return spots;
    }
    spots.parts = profile.rows[label];
    spots.time = spots.parts.kernel + spots.parts.elsewhere;
    // The row supplies only the costs by instruction; by_function is filled in the loop below,
    // before hottest_loop receives the costs.
    CodeCosts costs = empty_costs(code);
    costs.by_instruction = spots.parts.by_instruction;
    std::vector<std::size_t> parts;
    for (const std::string& name : functions_run(code, label_kernels[label].kernel,
                                                 label_kernels[label].reached_at_run_time)) {
        std::vector<std::size_t> own = function_parts(code, name);
        // The function itself first, then its parts in address order.
        std::stable_partition(own.begin(), own.end(), [&](std::size_t index) {
            return clone_suffix(code.functions[index].name).empty();
        });
        for (const std::size_t index : own) {
            FunctionTime time{display_name(name), clone_suffix(code.functions[index].name), 0};
            for (const Instruction& instruction : code.functions[index].instructions) {
                time.samples += instruction_cost(costs, instruction.address);
            }
            costs.by_function[index] = time.samples;
            spots.functions.push_back(time);
            parts.push_back(index);
        }
    }
    // The check follows the loop so that even a label without samples reports which functions it
    // runs.
    if (spots.time == 0) {
        spots.no_samples = true;
        return spots;
    }
    spots.instructions = hottest_instructions(code, parts, costs);
    Loop loop;
    // When no loop is found, spots.loop keeps its initial value. A found loop's bounds become
    // offsets from its function's start, as the instructions' addresses do.
    if (hottest_loop(code, parts, costs, loop)) {
        const std::uint64_t start = code.functions[loop.function].address;
        spots.loop = {true,
                      part_name(code, loop.function),
                      loop.start - start,
                      loop.end - start,
                      loop.cost,
                      loop.function};
    }
    return spots;
}
