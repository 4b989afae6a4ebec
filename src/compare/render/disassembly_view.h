// `ccbench-compare --disasm NAME`: one function's code in two executables, side by side, each
// column headed by the executable's compiler, every line cut to fit the width.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "program_code.h"

// Width of the output when it is not a terminal and COLUMNS does not say: two columns of 78, room
// for an instruction with a long operand.
constexpr std::size_t default_output_width = 160;
// The narrowest output laid out: two columns of 18.
constexpr std::size_t narrowest_output = 40;

// One side of the view.
struct DisassemblySide {
    std::string heading;  // "first: GCC: (Debian 12.2.0-14+deb12u1) 12.2.0"
    const ProgramCode* code = nullptr;
    std::vector<std::size_t> parts;  // the function's parts in that executable; empty: inlined
};

// One line of a side, and for an instruction its text without the offset, which tells whether
// the two sides show the same instruction.
struct ShownLine {
    std::string text;
    std::string instruction;  // empty for a heading or a blank line
};

// The lines of one side: each part's name, its size, and its instructions at their offsets from
// the part's start, with what each jump, call and %rip-relative operand reaches in place of its
// address ("jne <+0x1c>", "call <increment>", "movsd <155.5>(%rip),%xmm1").
std::vector<ShownLine> disassembly_lines(const ProgramCode& code,
                                         const std::vector<std::size_t>& parts);

// `first` and `second` side by side in `width` columns (at least narrowest_output): a line saying
// whether their code is the same, then the two columns under their headings, " = " between them
// where both show the same instruction and " | " elsewhere.
std::string render_side_by_side(const std::string& name, const DisassemblySide& first,
                                const DisassemblySide& second, bool same, std::size_t width);
