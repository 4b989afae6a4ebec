/*
 * Rewrites a range of disassembled instructions as text an assembler accepts. A first pass over
 * the range rejects what cannot be modelled and sorts branch targets into those inside the loop
 * and those outside; a second writes the lines, placing labels by what the first found. Two passes
 * are needed because a forward branch's target must be known before its line is written.
 */
#include "loop_assembly.h"

#include <algorithm>
#include <set>

#include "text.h"

namespace {

// The prefixes kept: they change what the instruction does or costs.
bool kept_prefix(const std::string& prefix) {
    return prefix == "rep" || prefix == "repz" || prefix == "repe" || prefix == "repnz" ||
           prefix == "repne" || prefix == "lock" || prefix == "notrack";
}

// Built from the address alone, so a branch and the place it lands on get the same name without a
// table: 0x15b8 becomes ".L15b8".
std::string label(std::uint64_t address) { return ".L" + hex(address); }

// Where the instruction is, for a message: "+0x1c".
std::string offset_text(const Function& function, const Instruction& instruction) {
    return "+0x" + hex(instruction.address - function.address);
}

}  // namespace

Result<LoopAssembly> loop_assembly(const Function& function, std::uint64_t start,
                                   std::uint64_t end) {
    const auto first = std::find_if(function.instructions.begin(), function.instructions.end(),
                                    [&](const Instruction& each) { return each.address == start; });
    // `end` is the address where the branch back starts, not the byte after it, so both loops
    // below include `last`.
    const auto last = std::find_if(function.instructions.begin(), function.instructions.end(),
                                   [&](const Instruction& each) { return each.address == end; });
    // Both addresses must be starts of instructions in this function, in order. The walks below
    // count on it, as they step from `first` until they pass `last`.
    if (first == function.instructions.end() || last == function.instructions.end() ||
        last < first) {
        return failure("no loop of " + function.name + " from +0x" + hex(start - function.address) +
                       " to +0x" + hex(end - function.address));
    }
    std::set<std::uint64_t> inside;
    for (auto at = first; at <= last; ++at) {
        inside.insert(at->address);
    }
    std::set<std::uint64_t> landed_on;  // inside the loop
    std::set<std::uint64_t> exits;
    for (auto at = first; at <= last; ++at) {
        if (at->mnemonic == "(bad)") {
            return failure("objdump could not decode the instruction at " +
                           offset_text(function, *at));
        }
        // Matches on the first four letters, so a suffixed form such as "callq" is refused too.
        if (at->mnemonic.compare(0, 4, "call") == 0) {
            return failure("it calls " +
                           (at->target.empty() ? "through " + at->operands
                                               : base_name(without_plt(at->target))) +
                           " (at " + offset_text(function, *at) +
                           "): llvm-mca models a call as a fixed latency, not the function called");
        }
        // Sets hold each target once, so several branches to one address still define its label a
        // single time; a repeated definition would be an assembler error.
        if (!at->target.empty()) {
            (inside.count(at->target_address) != 0 ? landed_on : exits).insert(at->target_address);
        }
    }
    LoopAssembly assembly;
    for (auto at = first; at <= last; ++at) {
        if (landed_on.count(at->address) != 0) {
            assembly.text += label(at->address) + ":\n";
        }
        std::string line = "\t";
        for (const std::string& prefix : split(at->prefixes, ' ')) {
            line += kept_prefix(prefix) ? prefix + " " : "";
        }
        line += at->mnemonic;
        // Only an instruction with a target has its operands replaced by a label; others keep the
        // text as disassembled.
        const std::string operands = at->target.empty() ? at->operands : label(at->target_address);
        assembly.text += line + (operands.empty() ? "" : " " + operands) + "\n";
        // Labels get no entry here, so the n-th address belongs to the n-th instruction, whatever
        // labels stand between.
        assembly.addresses.push_back(at->address);
    }
    // Exit labels stand after the last instruction so that every branch out of the loop has a
    // defined target without adding an instruction to it.
    for (const std::uint64_t exit : exits) {
        assembly.text += label(exit) + ":\n";
    }
    return assembly;
}
