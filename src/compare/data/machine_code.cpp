#include "machine_code.h"

#include <algorithm>
#include <utility>

#include "text.h"

std::optional<std::string> loaded_bytes(const ProgramCode& code, std::uint64_t address,
                                        std::uint64_t size) {
    for (const LoadedSection& section : code.loaded) {
        // The size is compared with the bytes left rather than added to the address, a sum that
        // could wrap: 16 bytes at 0x1000 leave 4 at 0x100c, so a size of 4 fits and 5 does not.
        if (section.address <= address && address - section.address <= section.data.size() &&
            size <= section.data.size() - (address - section.address)) {
            return section.data.substr(address - section.address, size);
        }
    }
    return std::nullopt;
}

std::string constant_at(const ProgramCode& code, const Instruction& instruction) {
    const std::uint64_t address = instruction.reference_address;
    for (const LoadedSection& section : code.loaded) {
        const std::uint64_t size = section.data.size();
        // Strictly below the size, so at least one byte is left to return; a 16-byte access 4
        // bytes before the section's end gives those 4.
        if (!section.writable && section.address <= address && address - section.address < size) {
            const std::uint64_t at = address - section.address;
            return section.data.substr(at, std::min(access_width(instruction), size - at));
        }
    }
    return "";
}

const ElfSymbol* symbol_at(const ProgramCode& code, std::uint64_t address) {
    // Sorted by address, and only functions and data objects with a size are kept, which do not
    // overlap: the last one at or below the address, if it reaches that far.
    auto symbol = std::upper_bound(code.symbols.begin(), code.symbols.end(), address,
                                   [](std::uint64_t value, const ElfSymbol& each) {
                                       return value < each.value;
                                   });
    // Every symbol starts above the address, or there are none, so there is nothing to step back
    // to.
    if (symbol == code.symbols.begin()) {
        return nullptr;
    }
    --symbol;
    // A symbol at 0x1000 of size 0x20 holds 0x101f but not 0x1020, which gives null if no other
    // symbol starts there.
    return address - symbol->value < symbol->size ? &*symbol : nullptr;
}

std::uint64_t access_width(const Instruction& instruction) {
    const std::string& operands = instruction.operands;
    const std::string& mnemonic = instruction.mnemonic;
    // The widest register is looked for first, so operands naming both a %zmm and a %ymm count as
    // 64.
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

Result<std::string> function_bytes(const ProgramCode& code, std::size_t index) {
    const Function& function = code.functions[index];
    std::optional<std::string> bytes = loaded_bytes(code, function.address, code.sizes[index]);
    if (!bytes) {
        return failure("the " + std::to_string(code.sizes[index]) + " bytes of " + function.name +
                       " at 0x" + hex(function.address) +
                       " lie in no section loaded from the file");
    }
    return std::move(*bytes);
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
