#include "program_code.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "child_process.h"
#include "control_characters.h"

namespace {

// The largest section read into memory: far above any build of ccbench.
constexpr std::uint64_t largest_loaded_section = std::uint64_t{1} << 30;

std::string first_line(const std::string& text) {
    const std::size_t start = text.find_first_not_of('\n');
    if (start == std::string::npos) {
        return "";
    }
    return text.substr(start, text.find('\n', start) - start);
}

std::string run_objdump(const std::string& objdump, const std::string& path, std::string& problem) {
    SpawnedProcess process;
    const int error =
        start_process({objdump, "-d", "-C", "-w", "--no-show-raw-insn", path}, {"LC_ALL=C"}, process);
    if (error != 0) {
        problem = objdump + " cannot be run: " + std::strerror(error);
        return "";
    }
    ProcessResult result = finish_process(process, objdump_time_limit, largest_disassembly);
    if (result.timed_out) {
        problem = "objdump did not finish reading " + path + " within " +
                  std::to_string(static_cast<int>(objdump_time_limit)) + " s";
    } else if (result.exit_status != 0) {
        const std::string message = escape_control_characters(first_line(result.err));
        problem = "objdump failed on " + path +
                  (result.exit_status < 0 ? " (signal " + std::to_string(result.signal) + ")"
                                          : " (status " + std::to_string(result.exit_status) + ")") +
                  (message.empty() ? "" : ": " + message);
    } else if (result.out.size() >= largest_disassembly) {
        problem = path + ": its disassembly is larger than " +
                  std::to_string(largest_disassembly >> 20) + " MiB, more than is read";
    }
    return problem.empty() ? std::move(result.out) : "";
}

// Where the function at `address` ends: its symbol's size, or, for a symbol without one (the PLT
// entries objdump names itself), the next function or the end of the section.
std::uint64_t function_size(const ProgramCode& code, const ElfFile& elf, std::size_t index) {
    const std::uint64_t address = code.functions[index].address;
    std::uint64_t size = 0;
    for (auto symbol = std::lower_bound(code.symbols.begin(), code.symbols.end(), address,
                                        [](const ElfSymbol& each, std::uint64_t value) {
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
    std::uint64_t end = address;
    for (const ElfSection& section : elf.sections) {
        if ((section.flags & SHF_ALLOC) != 0 && section.address <= address &&
            address < section.address + section.size) {
            end = section.address + section.size;
        }
    }
    if (index + 1 < code.functions.size() && code.functions[index + 1].address > address) {
        end = std::min(end, code.functions[index + 1].address);
    }
    return end - address;
}

}  // namespace

std::string find_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string folder = folders.substr(start, end - start);
        if (folder.empty()) {
            folder = ".";
        }
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

bool read_program_code(const std::string& path, ProgramCode& code, std::string& problem) {
    code = ProgramCode();
    code.path = path;
    const ElfFile elf = read_elf(path);
    if (!elf.problem.empty()) {
        problem = path + ": " + elf.problem;
        return false;
    }
    if (elf.type != ET_EXEC && elf.type != ET_DYN) {
        problem = path + ": not an executable (" +
                  (elf.type == ET_REL ? std::string("an object file")
                   : elf.type == ET_CORE ? std::string("a core dump")
                                         : "ELF type " + std::to_string(elf.type)) +
                  ")";
        return false;
    }
    if (elf.machine != EM_X86_64) {
        problem = path + ": not an x86-64 executable (ELF machine " + std::to_string(elf.machine) + ")";
        return false;
    }
    std::vector<ElfSymbol> symbols;
    const SymbolTable table = read_symbols(elf, symbols);
    if (table == SymbolTable::damaged) {
        problem = path + ": the file is damaged: its symbol table lies outside the file";
        return false;
    }
    if (table == SymbolTable::absent) {
        problem = path + ": it has no symbol table (it was stripped), so its functions cannot be "
                         "told apart; compare builds that keep their symbols";
        return false;
    }
    for (ElfSymbol& symbol : symbols) {
        if ((symbol.type == STT_FUNC || symbol.type == STT_OBJECT) && symbol.size > 0 &&
            symbol.section != SHN_UNDEF) {
            code.symbols.push_back(std::move(symbol));
        }
    }
    std::stable_sort(code.symbols.begin(), code.symbols.end(),
                     [](const ElfSymbol& a, const ElfSymbol& b) { return a.value < b.value; });
    for (const ElfSection& section : elf.sections) {
        LoadedSection loaded;
        if ((section.flags & SHF_ALLOC) != 0 && section.size > 0 &&
            read_section(elf, section, loaded.data, largest_loaded_section)) {
            loaded.address = section.address;
            loaded.writable = (section.flags & SHF_WRITE) != 0;
            code.loaded.push_back(std::move(loaded));
        }
    }

    const std::string objdump = find_on_path("objdump");
    if (objdump.empty()) {
        problem = "objdump was not found on PATH: ccbench-compare reads the code with GNU "
                  "binutils' objdump (Debian: apt-get install binutils)";
        return false;
    }
    const std::string text = run_objdump(objdump, path, problem);
    if (!problem.empty()) {
        return false;
    }
    code.functions = parse_disassembly(text);
    if (code.functions.empty()) {
        problem = "objdump listed no functions in " + path;
        return false;
    }
    for (std::size_t i = 0; i < code.functions.size(); ++i) {
        const std::uint64_t size = function_size(code, elf, i);
        std::vector<Instruction>& instructions = code.functions[i].instructions;
        const std::uint64_t end = code.functions[i].address + size;
        instructions.erase(std::remove_if(instructions.begin(), instructions.end(),
                                          [&](const Instruction& instruction) {
                                              return instruction.address >= end;
                                          }),
                           instructions.end());
        code.sizes.push_back(size);
    }
    return true;
}

bool loaded_bytes(const ProgramCode& code, std::uint64_t address, std::uint64_t size,
                  std::string& bytes) {
    for (const LoadedSection& section : code.loaded) {
        if (section.address <= address && address - section.address <= section.data.size() &&
            size <= section.data.size() - (address - section.address)) {
            bytes = section.data.substr(address - section.address, size);
            return true;
        }
    }
    return false;
}

const ElfSymbol* symbol_at(const ProgramCode& code, std::uint64_t address) {
    // Sorted by address, and only functions and data objects with a size are kept, which do not
    // overlap: the last one at or below the address, if it reaches that far.
    auto symbol = std::upper_bound(code.symbols.begin(), code.symbols.end(), address,
                                   [](std::uint64_t value, const ElfSymbol& each) {
                                       return value < each.value;
                                   });
    if (symbol == code.symbols.begin()) {
        return nullptr;
    }
    --symbol;
    return address - symbol->value < symbol->size ? &*symbol : nullptr;
}

std::uint64_t access_width(const Instruction& instruction) {
    const std::string& operands = instruction.operands;
    const std::string& mnemonic = instruction.mnemonic;
    if (operands.find("%zmm") != std::string::npos) {
        return 64;
    }
    if (operands.find("%ymm") != std::string::npos) {
        return 32;
    }
    // Integer vector instructions start with "p" whatever their ending ("pminsd").
    const bool floating = !mnemonic.empty() && mnemonic[0] != 'p' && mnemonic.size() > 2;
    if (floating && mnemonic.compare(mnemonic.size() - 2, 2, "sd") == 0) {
        return 8;
    }
    if (floating && mnemonic.compare(mnemonic.size() - 2, 2, "ss") == 0) {
        return 4;
    }
    return 16;
}

std::string function_bytes(const ProgramCode& code, std::size_t index) {
    std::string bytes;
    loaded_bytes(code, code.functions[index].address, code.sizes[index], bytes);
    return bytes;
}

std::vector<std::size_t> function_parts(const ProgramCode& code, const std::string& name) {
    std::vector<std::size_t> parts;
    for (std::size_t i = 0; i < code.functions.size(); ++i) {
        if (base_name(code.functions[i].name) == name) {
            parts.push_back(i);
        }
    }
    return parts;
}
