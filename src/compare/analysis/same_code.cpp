#include "same_code.h"

#include <algorithm>
#include <cstdint>

#include "text.h"

namespace {

// The operands with the displacement before "(%rip)" left out.
std::string without_displacement(const std::string& operands) {
    std::string text = operands;
    for (std::size_t at = text.find("(%rip)"); at != std::string::npos;
         at = text.find("(%rip)", at + 1)) {
        const std::size_t start = rip_displacement_start(text, at);
        text.erase(start, at - start);
        // The erase has moved "(%rip)" to `start`; the loop searches from one past it, as a search
        // from `start` would find the same one again.
        at = start;
    }
    return text;
}

// What a %rip-relative operand reaches, as a text both executables can agree on; empty when it
// is not known.
std::string data_reached(const ProgramCode& code, const Instruction& instruction) {
    if (instruction.reference.empty()) {
        return "";
    }
    const std::uint64_t address = instruction.reference_address;
    // A symbol is tried first, so named data is matched by name and offset, whatever it holds. The
    // "symbol" and "data" prefixes keep a name from ever matching a constant's bytes.
    if (const ElfSymbol* symbol = symbol_at(code, address)) {
        return "symbol " + symbol->name + "+" + hex(address - symbol->value);
    }
    if (instruction.reference_offset == 0) {
        return "symbol " + instruction.reference;  // a GOT entry: "qsort@GLIBC_2.2.5"
    }
    // Constants: read-only data, compared by their bytes, as many as there are up to the width.
    const std::string constant = constant_at(code, instruction);
    return constant.empty() ? "" : "data " + constant;
}

// Where a direct jump or call goes, as a text both executables can agree on.
std::string place_reached(const Function& function, const Instruction& instruction) {
    const std::string offset = "+" + hex(instruction.target_offset);
    // Calling the function's own code "self" lets its inner jumps match even where the two
    // functions compared have different names.
    return instruction.target == function.name ? "self" + offset : instruction.target + offset;
}

// The bytes differ, if at all, only within one run of at most four.
bool differ_in_one_field(const std::string& first, const std::string& second) {
    // `low` stays at the size when nothing differs. Differences at bytes 3 and 6 span 6 - 3 = 3
    // and pass; at 3 and 7 they span 4 and fail. Both strings must have the same length.
    std::size_t low = first.size();
    std::size_t high = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != second[i]) {
            low = std::min(low, i);
            high = i;
        }
    }
    return low == first.size() || high - low < 4;
}

bool same_instruction(const ProgramCode& first_code, const Function& first_function,
                      const Instruction& first, const std::string& first_bytes,
                      const ProgramCode& second_code, const Function& second_function,
                      const Instruction& second, const std::string& second_bytes) {
    const bool branch = !first.target.empty() || !second.target.empty();
    const bool relative = first.operands.find("(%rip)") != std::string::npos ||
                          second.operands.find("(%rip)") != std::string::npos;
    // Nothing here depends on where the code lies, so registers, immediates and opcode must all
    // match to the byte.
    if (!branch && !relative) {
        return first_bytes == second_bytes;
    }
    // The length is checked first because differ_in_one_field indexes both strings by the first
    // one's size. It also makes a short and a long encoding of the same jump different.
    if (first_bytes.size() != second_bytes.size() || first.mnemonic != second.mnemonic ||
        !differ_in_one_field(first_bytes, second_bytes)) {
        return false;
    }
    // Branches are settled by destination alone, without comparing the operand text.
    if (branch) {
        return place_reached(first_function, first) == place_reached(second_function, second);
    }
    if (without_displacement(first.operands) != without_displacement(second.operands)) {
        return false;
    }
    // Two unknown destinations would both be empty and so compare equal, hence the separate check.
    const std::string reached = data_reached(first_code, first);
    return !reached.empty() && reached == data_reached(second_code, second);
}

}  // namespace

bool same_code(const ProgramCode& first, std::size_t first_function, const ProgramCode& second,
               std::size_t second_function) {
    const Function& a = first.functions[first_function];
    const Function& b = second.functions[second_function];
    if (first.sizes[first_function] != second.sizes[second_function] ||
        a.instructions.size() != b.instructions.size()) {
        return false;
    }
    const Result<std::string> a_bytes = function_bytes(first, first_function);
    const Result<std::string> b_bytes = function_bytes(second, second_function);
    if (!a_bytes || !b_bytes) {
        return false;  // code not loaded from the file: nothing to compare
    }
    for (std::size_t i = 0; i < a.instructions.size(); ++i) {
        const std::uint64_t a_start = a.instructions[i].address - a.address;
        const std::uint64_t b_start = b.instructions[i].address - b.address;
        const std::uint64_t a_end = i + 1 < a.instructions.size()
                                        ? a.instructions[i + 1].address - a.address
                                        : a_bytes->size();
        const std::uint64_t b_end = i + 1 < b.instructions.size()
                                        ? b.instructions[i + 1].address - b.address
                                        : b_bytes->size();
        if (a_start != b_start || a_end != b_end || a_end > a_bytes->size()) {
            return false;
        }
        if (!same_instruction(first, a, a.instructions[i],
                              a_bytes->substr(a_start, a_end - a_start), second, b,
                              b.instructions[i], b_bytes->substr(b_start, b_end - b_start))) {
            return false;
        }
    }
    return true;
}
