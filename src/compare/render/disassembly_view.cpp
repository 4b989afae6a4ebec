#include "disassembly_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control_characters.h"
#include "kernel_functions.h"
#include "text.h"

namespace {

// A function's name as a jump or call shows it: base name, clone suffix, offset.
std::string short_name(const std::string& name, std::uint64_t offset) {
    const bool plt = is_plt(name);
    const std::string plain = without_plt(name);
    const std::string text =
        display_name(base_name(plain)) + clone_suffix(plain) + (plt ? "@plt" : "");
    return offset == 0 ? text : text + "+0x" + hex(offset);
}

// A constant as the access reads it: a double or a float by its value, anything else as hex.
std::string constant_text(const std::string& bytes) {
    char text[64];
    if (bytes.size() == 8 || bytes.size() == 4) {
        // The shortest text that reads back as the same value.
        for (int digits = 1; digits <= 17; ++digits) {
            if (bytes.size() == 8) {
                double value = 0;
                std::memcpy(&value, bytes.data(), 8);
                std::snprintf(text, sizeof text, "%.*g", digits, value);
                if (std::strtod(text, nullptr) == value) {
                    return text;
                }
            } else {
                float value = 0;
                std::memcpy(&value, bytes.data(), 4);
                std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
                if (std::strtof(text, nullptr) == value) {
                    return std::string(text) + "f";
                }
            }
        }
    }
    std::string hex_text = "0x";
    for (std::size_t i = bytes.size(); i-- > 0;) {
        std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
        hex_text += text;
    }
    return hex_text;
}

// What a %rip-relative operand reaches, in place of its displacement, which differs from one
// executable to the next: a symbol by name ("<compare_elements>", "<qsort@GLIBC_2.2.5>"), a
// constant by its value ("<155.5>").
std::string reached_text(const ProgramCode& code, const Instruction& instruction) {
    if (instruction.reference.empty()) {
        return "";
    }
    const std::uint64_t address = instruction.reference_address;
    if (symbol_at(code, address) != nullptr || instruction.reference_offset == 0) {
        return "<" + short_name(instruction.reference, instruction.reference_offset) + ">";
    }
    const std::string bytes = constant_at(code, instruction);
    return bytes.empty() ? "<" + short_name(instruction.reference, instruction.reference_offset) + ">"
                         : "<" + constant_text(bytes) + ">";
}

std::string instruction_text(const ProgramCode& code, const Function& function,
                             const Instruction& instruction) {
    std::string text = instruction.mnemonic;
    std::string operands = instruction.operands;
    if (!instruction.target.empty()) {
        operands = instruction.target == function.name
                       ? "<+0x" + hex(instruction.target_offset) + ">"
                       : "<" + short_name(instruction.target, instruction.target_offset) + ">";
    } else {
        const std::size_t rip = operands.find("(%rip)");
        const std::string reached = reached_text(code, instruction);
        if (rip != std::string::npos && !reached.empty()) {
            const std::size_t start = rip_displacement_start(operands, rip);
            operands.replace(start, rip - start, reached);
        }
    }
    if (!operands.empty()) {
        text += std::string(text.size() < 7 ? 7 - text.size() : 1, ' ') + operands;
    }
    return text;
}

std::string fitted(const std::string& line, std::size_t width) {
    if (line.size() <= width) {
        return line + std::string(width - line.size(), ' ');
    }
    return line.substr(0, width - 3) + "...";
}

}  // namespace

std::vector<ShownLine> disassembly_lines(const ProgramCode& code,
                                         const std::vector<std::size_t>& parts) {
    std::vector<ShownLine> lines;
    if (parts.empty()) {
        return {{"no code of its own: inlined into its callers", ""}};
    }
    for (const std::size_t index : parts) {
        const Function& function = code.functions[index];
        if (!lines.empty()) {
            lines.push_back({"", ""});
        }
        lines.push_back({function.name, ""});
        lines.push_back({std::to_string(code.sizes[index]) + " bytes, " +
                             std::to_string(function.instructions.size()) + " instructions",
                         ""});
        for (const Instruction& instruction : function.instructions) {
            std::string offset = hex(instruction.address - function.address);
            offset.insert(0, offset.size() < 4 ? 4 - offset.size() : 0, ' ');
            const std::string text = instruction_text(code, function, instruction);
            lines.push_back({offset + "  " + text, text});
        }
    }
    return lines;
}

std::string render_side_by_side(const std::string& name, const DisassemblySide& first,
                                const DisassemblySide& second, bool same, std::size_t width) {
    width = std::max(width, narrowest_output);
    const std::size_t column = (width - 3) / 2;
    std::string text = escape_control_characters(name) + ": " +
                       (same ? "the same code in both (byte for byte apart from addresses)"
                             : "the code differs") +
                       "\n";
    std::vector<ShownLine> left = {{first.heading, ""}, {std::string(column, '-'), ""}};
    std::vector<ShownLine> right = {{second.heading, ""}, {std::string(column, '-'), ""}};
    const std::vector<ShownLine> left_code = disassembly_lines(*first.code, first.parts);
    const std::vector<ShownLine> right_code = disassembly_lines(*second.code, second.parts);
    left.insert(left.end(), left_code.begin(), left_code.end());
    right.insert(right.end(), right_code.begin(), right_code.end());
    const std::size_t lines = std::max(left.size(), right.size());
    left.resize(lines);
    right.resize(lines);
    for (std::size_t i = 0; i < lines; ++i) {
        const bool equal = !left[i].instruction.empty() && left[i].instruction == right[i].instruction;
        // Names and operands as objdump printed them: never a control character raw.
        text += without_trailing(fitted(escape_control_characters(left[i].text), column) +
                                 (equal ? " = " : " | ") +
                                 fitted(escape_control_characters(right[i].text), column)) +
                "\n";
    }
    return text;
}
