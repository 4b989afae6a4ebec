/*
 * Attributes costs given by address to the functions and instructions that hold them, then finds
 * the loops where they gather. empty_costs must come first, since it sizes the table that add_cost
 * fills; once all costs are added, loops_of sums them over each backward jump and hottest_loop
 * narrows the choice. The lookups are binary searches and need functions and instructions in
 * address order.
 */
#include "code_costs.h"

#include <algorithm>

namespace {

// A leading 'j' takes in the unconditional jmp as well as conditional jumps such as jne.
bool is_branch(const std::string& mnemonic) { return !mnemonic.empty() && mnemonic[0] == 'j'; }

// Two loops with the same range are not inside each other. Each step inward in hottest_loop
// therefore shrinks the range, which is what makes its search end.
bool inside(const Loop& inner, const Loop& outer) {
    return inner.function == outer.function && outer.start <= inner.start &&
           inner.end <= outer.end && (inner.start != outer.start || inner.end != outer.end);
}

}  // namespace

std::size_t function_at(const ProgramCode& code, std::uint64_t address) {
    // Listed in address order; the last one starting at or below the address, if it reaches it.
    const auto after = std::upper_bound(code.functions.begin(), code.functions.end(), address,
                                        [](std::uint64_t value, const Function& function) {
                                            return value < function.address;
                                        });
    if (after == code.functions.begin()) {
        return no_function;
    }
    const auto index = static_cast<std::size_t>(after - code.functions.begin()) - 1;
    const std::uint64_t offset = address - code.functions[index].address;
    // The search only shows that the function starts at or below the address. An address in the
    // padding after its last byte has an offset of at least its size and belongs to no function.
    return index < code.sizes.size() && offset < code.sizes[index] ? index : no_function;
}

CodeCosts empty_costs(const ProgramCode& code) {
    CodeCosts costs;
    costs.by_function.assign(code.functions.size(), 0);
    return costs;
}

void add_cost(const ProgramCode& code, std::uint64_t address, std::uint64_t cost,
              CodeCosts& costs) {
    // The total grows before the address is looked up, so shares of it also account for costs that
    // land in no function.
    costs.total += cost;
    const std::size_t index = function_at(code, address);
    const std::vector<Instruction>& instructions =
        index == no_function ? std::vector<Instruction>() : code.functions[index].instructions;
    const auto after = std::upper_bound(instructions.begin(), instructions.end(), address,
                                        [](std::uint64_t value, const Instruction& instruction) {
                                            return value < instruction.address;
                                        });
    // Also true for a function without instructions, where begin and end coincide. It must be
    // tested before std::prev, which needs an element to step back to.
    if (index == no_function || after == instructions.begin()) {
        costs.outside_functions += cost;
        return;
    }
    costs.by_function[index] += cost;
    // The cost goes to the last instruction starting at or below the address: with instructions at
    // 0x10 and 0x14, a sample at 0x12 is booked at 0x10.
    costs.by_instruction[std::prev(after)->address] += cost;
}

std::uint64_t parts_cost(const CodeCosts& costs, const std::vector<std::size_t>& parts) {
    std::uint64_t sum = 0;
    for (const std::size_t index : parts) {
        sum += index < costs.by_function.size() ? costs.by_function[index] : 0;
    }
    return sum;
}

std::uint64_t instruction_cost(const CodeCosts& costs, std::uint64_t address) {
    const auto found = costs.by_instruction.find(address);
    return found == costs.by_instruction.end() ? 0 : found->second;
}

std::vector<Loop> loops_of(const ProgramCode& code, const std::vector<std::size_t>& parts,
                           const CodeCosts& costs) {
    std::vector<Loop> loops;
    for (const std::size_t index : parts) {
        const Function& function = code.functions[index];
        for (const Instruction& branch : function.instructions) {
            // The target must be this very function, so a jump back into another part is not a
            // loop. A jump to its own address does count, as a loop of one instruction.
            if (!is_branch(branch.mnemonic) || branch.target != function.name ||
                branch.target_address > branch.address) {
                continue;
            }
            Loop loop{index, branch.target_address, branch.address, 0};
            // The map is ordered by address, so one walk from the first instruction to the branch,
            // both included, sums the loop. An inner loop's cost is thus part of the outer loop's
            // as well.
            for (auto at = costs.by_instruction.lower_bound(loop.start);
                 at != costs.by_instruction.end() && at->first <= loop.end; ++at) {
                loop.cost += at->second;
            }
            loops.push_back(loop);
        }
    }
    return loops;
}

bool hottest_loop(const ProgramCode& code, const std::vector<std::size_t>& parts,
                  const CodeCosts& costs, Loop& loop) {
    const std::vector<Loop> loops = loops_of(code, parts, costs);
    const auto most =
        std::max_element(loops.begin(), loops.end(),
                         [](const Loop& a, const Loop& b) { return a.cost < b.cost; });
    // With no loops at all, max_element returns end, so that test has to stand before the
    // dereference.
    if (most == loops.end() || most->cost == 0) {
        return false;
    }
    loop = *most;
    for (bool inward = true; inward;) {
        // The costliest loop inside, if it holds half or more: 2 * inner >= outer, in integers.
        const Loop* next = nullptr;
        for (const Loop& inner : loops) {
            // Half is measured against the loop reached so far, not the outermost. From a loop of
            // 100 the search enters one of 60, and from there one of 35, since 70 >= 60; one of 29
            // would be refused, since 58 < 60.
            if (inside(inner, loop) && inner.cost > 0 && inner.cost * 2 >= loop.cost &&
                (next == nullptr || inner.cost > next->cost)) {
                next = &inner;
            }
        }
        inward = next != nullptr;
        loop = inward ? *next : loop;
    }
    return true;
}
