// An ELF file read directly: its header, its section headers, a section's contents and the static
// symbol table. What the build record and the code tables need, and no more: 64-bit
// little-endian files only (x86-64), no relocation, no dynamic symbols.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine_code.h"
#include "result.h"

struct ElfSection {
    std::string name;
    std::uint32_t type = 0;     // SHT_PROGBITS, SHT_SYMTAB, SHT_NOBITS, ...
    std::uint64_t flags = 0;    // SHF_ALLOC, SHF_EXECINSTR, ...
    std::uint64_t address = 0;  // where it is loaded (when SHF_ALLOC is set)
    std::uint64_t offset = 0;   // of its contents in the file
    std::uint64_t size = 0;
    std::uint32_t link = 0;  // of a symbol table: the index of its string table
};

struct ElfFile {
    std::string path;
    std::uint64_t file_size = 0;
    std::uint16_t type = 0;     // ET_EXEC, ET_DYN (an executable, position-independent or not),
                                // ET_REL (an object file), ET_CORE, ...
    std::uint16_t machine = 0;  // EM_X86_64, ...
    std::vector<ElfSection> sections;
};

// The header and the section headers of the file at `path`, or why it cannot be read as an ELF
// file ("not an ELF file", "cannot be opened", ...).
Result<ElfFile> read_elf(const std::string& path);

// The contents of `section`, when it has any in the file and they are at most `limit` bytes;
// never allocates more than the file holds.
std::optional<std::string> read_section(const ElfFile& file, const ElfSection& section,
                                        std::uint64_t limit);

// Whether a section's contents lie within the file, as its header says.
bool lies_in_file(const ElfFile& file, const ElfSection& section);

// The static symbol table (.symtab), the symbols in file order; or why there are none: no
// .symtab (a stripped file keeps only the dynamic symbols it exchanges with shared libraries), or
// one whose contents or names lie outside the file.
Result<std::vector<ElfSymbol>> read_symbols(const ElfFile& file);
