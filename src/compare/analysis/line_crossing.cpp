/*
 * Finds short backward jumps in the disassembly and tells which of them straddle a code line.
 * short_loops records the spans, count_loops may add how often their instructions ran, and
 * crossing_loops keeps those that cross and are not shown cold; line_hint then compares two builds
 * by whether anything is left. Spans are half-open: `end` is the first byte after the jump.
 */
#include "line_crossing.h"

#include <algorithm>

namespace {

bool is_jump(const Instruction& instruction) {
    return !instruction.mnemonic.empty() && instruction.mnemonic[0] == 'j' &&
           !instruction.target.empty();
}

}  // namespace

bool crosses_line(const LoopSpan& loop) {
    // Compares the lines of the first and last bytes, hence end - 1: a loop from 0x20 to 0x40
    // stays on one line, one from 0x30 to 0x50 lies on two.
    return loop.end > loop.start &&
           loop.start / code_line_bytes != (loop.end - 1) / code_line_bytes;
}

std::uint64_t line_cut(const LoopSpan& loop) {
    // For a start of 0x30 this is 0x40, for 0x40 it is 0x80. The result lies inside the loop only
    // when crosses_line holds.
    return (loop.start / code_line_bytes + 1) * code_line_bytes;
}

std::vector<LoopSpan> short_loops(const ProgramCode& code, const std::vector<std::size_t>& parts,
                                  const std::string& name) {
    std::vector<LoopSpan> loops;
    for (const std::size_t index : parts) {
        const Function& function = code.functions[index];
        const std::uint64_t function_end = function.address + code.sizes[index];
        const std::vector<Instruction>& instructions = function.instructions;
        for (std::size_t i = 0; i < instructions.size(); ++i) {
            const Instruction& jump = instructions[i];
            // The jump's own length is not used: the loop ends where the next instruction starts,
            // or at the function's end when the jump is the last one.
            const std::uint64_t end =
                i + 1 < instructions.size() ? instructions[i + 1].address : function_end;
            // The target must lie between the function's start and the jump itself, which leaves
            // out forward jumps and jumps to other functions. The test of `end` against the target
            // comes before the subtraction, which would wrap if `end` were the smaller.
            if (!is_jump(jump) || jump.target_address < function.address ||
                jump.target_address > jump.address || end <= jump.target_address ||
                end - jump.target_address > short_loop_bytes) {
                continue;
            }
            loops.push_back({name, jump.target_address, end, std::nullopt});
        }
    }
    return loops;
}

void count_loops(std::vector<LoopSpan>& loops, const CodeCosts& costs) {
    for (LoopSpan& loop : loops) {
        std::uint64_t executed = 0;
        // Costs are ordered by address, so the walk starts at the first one in the span and stops
        // at its end. A loop with no costs gets 0, which is a known count and can make it cold,
        // unlike an unset one.
        for (auto at = costs.by_instruction.lower_bound(loop.start);
             at != costs.by_instruction.end() && at->first < loop.end; ++at) {
            executed += at->second;
        }
        loop.executed = executed;
    }
}

bool cold_loop(const LoopSpan& loop, std::uint64_t row_instructions) {
    // With 1000 instructions in the row, a loop that ran 99 is cold and one that ran 100 is not.
    return loop.executed && row_instructions > 0 &&
           static_cast<double>(*loop.executed) <
               hot_loop_share * static_cast<double>(row_instructions);
}

std::vector<LoopSpan> crossing_loops(const std::vector<LoopSpan>& loops,
                                     std::uint64_t row_instructions) {
    std::vector<LoopSpan> crossing;
    std::copy_if(loops.begin(), loops.end(), std::back_inserter(crossing),
                 [&](const LoopSpan& loop) {
                     return crosses_line(loop) && !cold_loop(loop, row_instructions);
                 });
    return crossing;
}

LineHint line_hint(const std::vector<LoopSpan>& first, const std::vector<LoopSpan>& second,
                   std::uint64_t first_instructions, std::uint64_t second_instructions) {
    const bool a = !crossing_loops(first, first_instructions).empty();
    const bool b = !crossing_loops(second, second_instructions).empty();
    if (a && b) {
        return LineHint::both;
    }
    if (a) {
        return LineHint::first;
    }
    return b ? LineHint::second : LineHint::neither;
}
