// An executable's machine code as data (read/program_code.h reads it back): every function
// objdump listed, cut at the end its symbol gives, the contents of the sections loaded from the
// file and its symbols; and what can be asked of it without reading anything more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disassembly.h"
#include "result.h"

// A symbol of the static symbol table (read/elf_file.h reads it).
struct ElfSymbol {
    std::string name;           // as stored, that is mangled
    std::uint64_t value = 0;    // its address
    std::uint64_t size = 0;     // in bytes; 0 where the symbol gives none
    unsigned char type = 0;     // STT_FUNC, STT_OBJECT, ...
    unsigned char binding = 0;  // STB_LOCAL, STB_GLOBAL, STB_WEAK, STB_GNU_UNIQUE
    std::uint16_t section = 0;  // the index of its section; SHN_UNDEF when defined elsewhere
};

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

// The bytes of function `index`, or why they are not there: no section loaded from the file holds
// them all.
Result<std::string> function_bytes(const ProgramCode& code, std::size_t index);

// The functions that belong to the kernel function `name` (a base name): the function itself and
// the parts a compiler split off or specialised, in address order; empty when it has no code of
// its own in the executable.
std::vector<std::size_t> function_parts(const ProgramCode& code, const std::string& name);
