// Whether two executables hold the same code for a function. Two builds place their code and data
// at different addresses, so the raw bytes of every jump, call and %rip-relative access differ
// even where the compilers generated the same code; such an instruction is compared by what it
// reaches instead.
//
// Two functions are the same code when they have the same size and the same number of
// instructions, and instruction by instruction
// - an instruction that addresses nothing relative to itself has the same bytes;
// - a direct jump or call, or an instruction with a %rip-relative operand, has the same length,
//   the same mnemonic and operands apart from the displacement, bytes that differ at most within
//   one run of four (the displacement itself), and reaches the same thing:
//   - a place in the function itself at the same offset;
//   - a place in another function (or another part of the same one, such as its ".cold" part) of
//     the same name at the same offset;
//   - a symbol of the same name at the same offset: a data object, or a GOT or PLT entry as
//     objdump names it ("qsort@GLIBC_2.2.5");
//   - data without a symbol of its own (the constants a compiler places in .rodata) holding the
//     same bytes over as much as the instruction can read: 8 bytes for scalar double, 4 for single,
//     32 from a %ymm register, 64 from a %zmm, 16 otherwise (more than a general register reads,
//     so that two different constants never pass for the same).
// Anything else an instruction reaches (an address no section loads) makes the code different.
// Limits: in an executable linked at a fixed address (not position-independent), an address held
// in an immediate ("mov $0x402010,%edi") is compared as a number; a function that calls the
// same-named function of two different builds is the same code even where the callees differ
// (each callee has a row of its own).
#pragma once

#include <cstddef>

#include "machine_code.h"

bool same_code(const ProgramCode& first, std::size_t first_function, const ProgramCode& second,
               std::size_t second_function);
