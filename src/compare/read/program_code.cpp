#include "program_code.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "child_process.h"
#include "telling_lines.h"

namespace {

// The largest section read into memory: far above any build of ccbench.
constexpr std::uint64_t largest_loaded_section = std::uint64_t{1} << 30;

Result<std::string> run_objdump(const std::string& objdump, const std::string& path) {
    Result<ChildProcess> process =
        start_process({objdump, "-d", "-C", "-w", "--no-show-raw-insn", path}, {"LC_ALL=C"});
    if (!process) {
        return failure(objdump + " cannot be run: " + process.error());
    }
    Result<ProcessResult> result = process->finish(objdump_time_limit, largest_disassembly);
    if (!result) {
        return failure("objdump could not be waited for: " + result.error());
    }
    if (result->timed_out) {
        return failure("objdump did not finish reading " + path + " within " +
                       std::to_string(static_cast<int>(objdump_time_limit)) + " s");
    }
    if (result->exit_status != 0) {
        const std::string message = telling_line(result->err, objdump);
        return failure("objdump failed on " + path +
                       (result->exit_status < 0
                            ? " (signal " + std::to_string(result->signal) + ")"
                            : " (status " + std::to_string(result->exit_status) + ")") +
                       (message.empty() ? "" : ": " + message));
    }
    if (result->out.size() >= largest_disassembly) {
        return failure(path + ": its disassembly is larger than " +
                       std::to_string(largest_disassembly >> 20) + " MiB, more than is read");
    }
    return std::move(result->out);
}

// Where the function at `address` ends: its symbol's size, or, for a symbol without one (the PLT
// entries objdump names itself), the next function or the end of the section.
std::uint64_t function_size(const ProgramCode& code, const ElfFile& elf, std::size_t index) {
    const std::uint64_t address = code.functions[index].address;
    std::uint64_t size = 0;
    // The binary search relies on the symbols being sorted by value. Several names can share one
    // address; the largest size among the functions there wins, and data objects are passed over.
    for (auto symbol = std::lower_bound(code.symbols.begin(), code.symbols.end(), address,
                                        [](const ElfSymbol&each, std::uint64_t value) {
                                            return each.value < value;
                                        });
         symbol != code.symbols.end() && symbol->value == address; ++symbol) {
        if (symbol->type == STT_FUNC) {
            size = std::max(size, symbol->size);
        }
    }
    if (size > 0) {
        return size;
    }
    // Starting from `address` means that a function in no loaded section gets size 0.
    std::uint64_t end = address;
    for (const ElfSection& section : elf.sections) {
        if ((section.flags & SHF_ALLOC) != 0 && section.address <= address &&
            address < section.address + section.size) {
            end = section.address + section.size;
        }
    }
    // For a function at 0x1030 in a section ending at 0x1080, with the next function at 0x1040,
    // the size is 0x10. A next function at the same or a lower address is ignored, as it would
    // give an empty or wrapped size.
    if (index + 1 < code.functions.size() && code.functions[index + 1].address > address) {
        end = std::min(end, code.functions[index + 1].address);
    }
    return end - address;
}

}  // namespace

std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The `<=` lets an empty last entry count: in "/usr/bin:" the second round starts at 9, the
    // length, and looks in the current folder, which is what an empty entry in PATH means.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = folders.substr(start, end - start);
        const std::string candidate = (std::filesystem::path(folder.empty() ? "." : folder) / name);
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

namespace {

// The executable's ELF file, checked to be an x86-64 executable.
Result<ElfFile> read_executable_elf(const std::string& path) {
    Result<ElfFile> elf = read_elf(path);
    if (!elf) {
        return failure(path + ": " + elf.error());
    }
    // Position-independent executables have the type ET_DYN, the same as shared libraries, so both
    // types are let through.
    if (elf->type != ET_EXEC && elf->type != ET_DYN) {
        return failure(path + ": not an executable (" +
                       (elf->type == ET_REL    ? std::string("an object file")
                        : elf->type == ET_CORE ? std::string("a core dump")
                                               : "ELF type " + std::to_string(elf->type)) +
                       ")");
    }
    if (elf->machine != EM_X86_64) {
        return failure(path + ": not an x86-64 executable (ELF machine " +
                       std::to_string(elf->machine) + ")");
    }
    return elf;
}

// The functions and data objects with a size, by address, and every loaded section's contents.
Status read_symbols_and_sections(const ElfFile& elf, ProgramCode& code) {
    Result<std::vector<ElfSymbol>> symbols = read_symbols(elf);
    if (!symbols) {
        return failure(elf.path + ": " + symbols.error());
    }
    for (ElfSymbol& symbol : *symbols) {
        // Undefined symbols name things that other objects supply and have no place in this file;
        // those without a size could not tell where a function ends.
        if ((symbol.type == STT_FUNC || symbol.type == STT_OBJECT) && symbol.size > 0 &&
            symbol.section != SHN_UNDEF) {
            code.symbols.push_back(std::move(symbol));
        }
    }
    // function_size searches this list by address. The stable sort keeps symbols of equal address
    // in the order of the symbol table.
    std::stable_sort(code.symbols.begin(), code.symbols.end(),
                     [](const ElfSymbol& a, const ElfSymbol& b) { return a.value < b.value; });
    for (const ElfSection& section : elf.sections) {
        if ((section.flags & SHF_ALLOC) == 0 || section.size == 0) {
            continue;
        }
        // A section whose contents are not returned is left out of `loaded` without failing the
        // whole reading.
        std::optional<std::string> data = read_section(elf, section, largest_loaded_section);
        if (data) {
            code.loaded.push_back(
                {section.address, std::move(*data), (section.flags & SHF_WRITE) != 0});
        }
    }
    return {};
}

// Each function cut at the end its symbol gives.
void cut_functions(const ElfFile& elf, ProgramCode& code) {
    // objdump lists everything up to the next symbol, including the padding between functions,
    // which would otherwise count as code. For a function at 0x1000 of size 0x2b, instructions
    // from 0x102b on are removed. function_size looks at the addresses of functions and not at
    // their instructions, so cutting one does not disturb the next.
    for (std::size_t i = 0; i < code.functions.size(); ++i) {
        const std::uint64_t size = function_size(code, elf, i);
        std::vector<Instruction>& instructions = code.functions[i].instructions;
        const std::uint64_t end = code.functions[i].address + size;
        instructions.erase(std::remove_if(instructions.begin(), instructions.end(),
                                          [&](const Instruction& instruction) {
                                              return instruction.address >= end;
                                          }),
                           instructions.end());
        // One size is added per function, in the same order, so `sizes[i]` belongs to
        // `functions[i]`.
        code.sizes.push_back(size);
    }
}

}  // namespace

Result<ProgramCode> read_program_code(const std::string& path) {
    // The file is checked before objdump is started, so a wrong kind of file gets a precise
    // message instead of objdump's own or an odd listing.
    const Result<ElfFile> elf = read_executable_elf(path);
    if (!elf) {
        return failure(elf.error());
    }
    ProgramCode code;
    code.path = path;
    const Status read = read_symbols_and_sections(*elf, code);
    if (!read) {
        return failure(read.error());
    }
    const std::string objdump = find_on_path("objdump");
    if (objdump.empty()) {
        return failure(
            "objdump was not found on PATH: ccbench-compare reads the code with GNU "
            "binutils' objdump (Debian: apt-get install binutils)");
    }
    const Result<std::string> text = run_objdump(objdump, path);
    if (!text) {
        return failure(text.error());
    }
    code.functions = parse_disassembly(*text);
    // An empty result is treated as a failure, so callers that get a ProgramCode can count on at
    // least one function.
    if (code.functions.empty()) {
        return failure("objdump listed no functions in " + path);
    }
    cut_functions(*elf, code);
    return code;
}
