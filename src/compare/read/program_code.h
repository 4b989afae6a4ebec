// One executable's machine code read back: GNU objdump's disassembly of every function (run as a
// child process, without a shell), each function cut at the end its symbol gives, with the
// file's loaded contents and its symbols from the ELF file itself (elf_file.h). objdump knows the
// instruction set; the symbol table knows where each function ends, which objdump does not say
// (its listing of a function runs on over the padding to the next one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disassembly.h"
#include "elf_file.h"
#include "result.h"

// Longest an objdump run may take: a build of ccbench takes a fraction of a second, a program of
// a hundred megabytes under a minute.
constexpr double objdump_time_limit = 300;
// Most text kept of objdump's output: a build of ccbench prints some 200 KB.
constexpr std::size_t largest_disassembly = std::size_t{1} << 28;

struct LoadedSection {
    std::uint64_t address = 0;
    std::string data;
    bool writable = false;  // its contents at run time need not be those in the file
};

struct ProgramCode {
    std::string path;
    // Every function objdump listed, in address order, without the padding after its end.
    std::vector<Function> functions;
    std::vector<std::uint64_t> sizes;  // per function, in bytes
    // The contents of every section loaded from the file: code, constants, tables.
    std::vector<LoadedSection> loaded;
    // The functions and data objects of the symbol table that have a size, by address, for naming
    // what an instruction reaches.
    std::vector<ElfSymbol> symbols;
};

// The directory entry of `name` on PATH that can be executed, or empty when there is none.
std::string find_on_path(const std::string& name);

// Reads the code of the executable at `path`, or says what is wrong, naming the file (not an ELF
// file, not an executable, stripped) or the tool (objdump missing or failing).
Result<ProgramCode> read_program_code(const std::string& path);

// The `size` bytes loaded at `address`, when one section loaded from the file holds them all.
std::optional<std::string> loaded_bytes(const ProgramCode& code, std::uint64_t address,
                                        std::uint64_t size);

// The constant a %rip-relative operand reads: the bytes of read-only data at the address it
// reaches, as many as the access reads (access_width) and the section holds; empty when it reaches
// no read-only data.
std::string constant_at(const ProgramCode& code, const Instruction& instruction);

// The function or data object of the symbol table whose bytes hold `address`, or null.
const ElfSymbol* symbol_at(const ProgramCode& code, std::uint64_t address);

// The bytes an instruction's memory operand can read: 64 from a %zmm register, 32 from a %ymm,
// 8 for scalar double, 4 for scalar single, 16 otherwise (a packed %xmm operand, or more than a
// general register reads).
std::uint64_t access_width(const Instruction& instruction);

// The bytes of function `index`.
std::string function_bytes(const ProgramCode& code, std::size_t index);

// The functions that belong to the kernel function `name` (a base name): the function itself and
// the parts a compiler split off or specialised, in address order; empty when it has no code of
// its own in the executable.
std::vector<std::size_t> function_parts(const ProgramCode& code, const std::string& name);
