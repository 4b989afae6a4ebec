// `ccbench-compare --disasm NAME`: one function's code in two executables, side by side, each
// column headed by the executable's compiler, every line cut to fit the width.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "function_sides.h"

// Width of the output when it is not a terminal and COLUMNS does not say: two columns of 78, room
// for an instruction with a long operand.
constexpr std::size_t default_output_width = 160;
// The narrowest output laid out: two columns of 18.
constexpr std::size_t narrowest_output = 40;

// One share as the column shows it: "40.1%", "(40.1%)" where `rough`, empty for no cost.
std::string share_text(std::uint64_t cost, std::uint64_t total, bool rough);

// One line of a side, and for an instruction its text without the offset, which tells whether
// the two sides show the same instruction.
struct ShownLine {
    std::string text;
    std::string instruction;  // empty for a heading or a blank line
};

// The lines of one side: each part's name, its size, and its instructions at their offsets from
// the part's start, with what each jump, call and %rip-relative operand reaches in place of its
// address ("jne <+0x1c>", "call <increment>", "movsd <155.5>(%rip),%xmm1"); before each
// instruction its shares, and ">" on the lines of the hottest loop.
std::vector<ShownLine> disassembly_lines(const FunctionSide& side);

// The text of one instruction as the view shows it, without its offset.
std::string instruction_text(const ProgramCode& code, const Function& function,
                             const Instruction& instruction);

// The two sides in `width` columns (at least narrowest_output): a line saying whether their code
// is the same, then the two columns under their headings (name and compiler), " = " between them
// where both show the same instruction and " | " elsewhere, then what the shares rest on, where
// the hottest loops lie, the samples of the measurement around a timed kernel, and the short
// loops that cross a line.
std::string render_side_by_side(const FunctionComparison& compared, std::size_t width);
