/*
 * Turns the instructions of chosen functions into text lines and sets two such listings next to
 * each other in columns of equal width. render_side_by_side gets each side's lines from
 * disassembly_lines, which formats one instruction at a time, then pairs them purely by line
 * number: an extra instruction on one side shifts all that follow it against the other. The
 * helpers work on plain strings and keep no state.
 */
#include "disassembly_view.h"

#include <algorithm>
#include <cstdio>

#include "kernel_functions.h"

namespace {

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// A function's name as a jump or call shows it: base name, clone suffix, offset.
std::string short_name(const std::string& name, std::uint64_t offset) {
    // "@plt" comes off first so that base_name and clone_suffix see the bare symbol, and goes back
    // on after the suffix.
    std::string plain = name;
    const bool plt = plain.size() > 4 && plain.compare(plain.size() - 4, 4, "@plt") == 0;
    if (plt) {
        plain.erase(plain.size() - 4);
    }
    const std::string text =
        display_name(base_name(plain)) + clone_suffix(plain) + (plt ? "@plt" : "");
    return offset == 0 ? text : text + "+0x" + hex(offset);
}

std::string instruction_text(const Function& function, const Instruction& instruction) {
    std::string text = instruction.mnemonic;
    std::string operands = instruction.operands;
    // A known target replaces the operands. A jump within the function shows only its offset, so
    // it reads the same in both builds even if the function's name or address differs.
    if (!instruction.target.empty()) {
        operands = instruction.target == function.name
                       ? "<+0x" + hex(instruction.target_offset) + ">"
                       : "<" + short_name(instruction.target, instruction.target_offset) + ">";
    } else if (!instruction.reference.empty() && instruction.reference_offset == 0) {
        // What a %rip-relative operand names exactly (a function, a GOT entry); a constant has no
        // name of its own and gets none.
        operands += "  # <" + short_name(instruction.reference, 0) + ">";
    }
    // Operands start at column 7: "mov" gets four spaces, and a mnemonic of seven or more letters
    // gets one.
    if (!operands.empty()) {
        text += std::string(text.size() < 7 ? 7 - text.size() : 1, ' ') + operands;
    }
    return text;
}

// Exactly `width` bytes: padded, or cut with "..." as its last three. The width must be at least
// 3, as the subtraction is unsigned.
std::string fitted(const std::string& line, std::size_t width) {
    if (line.size() <= width) {
        return line + std::string(width - line.size(), ' ');
    }
    return line.substr(0, width - 3) + "...";
}

std::string without_trailing_spaces(std::string line) {
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::vector<std::string> disassembly_lines(const ProgramCode& code,
                                           const std::vector<std::size_t>& parts) {
    std::vector<std::string> lines;
    if (parts.empty()) {
        return {"no code of its own: inlined into its callers"};
    }
    for (const std::size_t index : parts) {
        // An index in `parts` selects from both `functions` and `sizes`, so the two must run
        // parallel.
        const Function& function = code.functions[index];
        if (!lines.empty()) {
            lines.push_back("");
        }
        lines.push_back(function.name);
        lines.push_back(std::to_string(code.sizes[index]) + " bytes, " +
                        std::to_string(function.instructions.size()) + " instructions");
        for (const Instruction& instruction : function.instructions) {
            // Offsets count from the function's start, so listings of code loaded at different
            // addresses stay comparable. They are right-aligned to four digits: 0x1c becomes "
            // 1c".
            std::string offset = hex(instruction.address - function.address);
            offset.insert(0, offset.size() < 4 ? 4 - offset.size() : 0, ' ');
            lines.push_back(offset + "  " + instruction_text(function, instruction));
        }
    }
    return lines;
}

// Both sides' `code` pointers must be set, since they are dereferenced even when `parts` is empty.
std::string render_side_by_side(const std::string& name, const DisassemblySide& first,
                                const DisassemblySide& second, bool same, std::size_t width) {
    width = std::max(width, narrowest_output);
    const std::string separator = " | ";
    // Width 100 gives (100 - 3) / 2 = 48 per column, 99 in all.
    const std::size_t column = (width - separator.size()) / 2;
    std::string text = name + ": " +
                       (same ? "the same code in both (byte for byte apart from addresses)"
                             : "the code differs") +
                       "\n";
    std::vector<std::string> left = {first.heading, std::string(column, '-')};
    std::vector<std::string> right = {second.heading, std::string(column, '-')};
    const std::vector<std::string> left_code = disassembly_lines(*first.code, first.parts);
    const std::vector<std::string> right_code = disassembly_lines(*second.code, second.parts);
    left.insert(left.end(), left_code.begin(), left_code.end());
    right.insert(right.end(), right_code.begin(), right_code.end());
    const std::size_t lines = std::max(left.size(), right.size());
    // The shorter side is filled with empty lines, so the loop can index both.
    left.resize(lines);
    right.resize(lines);
    for (std::size_t i = 0; i < lines; ++i) {
        text += without_trailing_spaces(fitted(left[i], column) + separator +
                                        fitted(right[i], column)) +
                "\n";
    }
    return text;
}
