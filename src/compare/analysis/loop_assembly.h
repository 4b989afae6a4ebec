// A loop of objdump's disassembly made into assembly that a machine code analyser (llvm-mca)
// reads: the loop's instructions as AT&T syntax, one a line, each direct branch aimed at a label
// in place of objdump's "15b8 <call_direct(Counter*, unsigned int)+0x18>". A label stands before
// the instruction a branch lands on inside the loop; a target outside it (an exit) gets a label
// after the last instruction, since the analyser runs the lines in order and follows no branch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disassembly.h"
#include "result.h"

struct LoopAssembly {
    std::string text;  // one instruction or label a line
    // The address of each instruction, in the order of the text: the analyser numbers them so.
    std::vector<std::uint64_t> addresses;
};

// The instructions of `function` from `start` (the loop's first instruction) to `end` (its
// branch back), as assembly. Operands stay as objdump prints them: a %rip-relative operand keeps
// its displacement ("0x2f3a(%rip)"; the analyser does not care where it points) and objdump's
// note of the address is dropped. Prefixes that change nothing the analyser models are left out:
// "cs", "ds" and "data16" before a nop pad it, "bnd" is a no-op since MPX is gone, and a REX or
// size prefix printed apart is one objdump found unused; "rep", "lock" and "notrack" stay.
// Fails when the range holds no such loop, an instruction objdump could not decode ("(bad)"), or a
// call: the analyser models a call as a fixed latency, not what the callee does.
Result<LoopAssembly> loop_assembly(const Function& function, std::uint64_t start,
                                   std::uint64_t end);
