#include "disassembly_view.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control_characters.h"
#include "hot_spot_section.h"
#include "kernel_functions.h"
#include "line_crossing.h"
#include "line_hints.h"
#include "text.h"
#include "text_layout.h"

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
        std::snprintf(text, sizeof text, "%02x",
                      static_cast<unsigned>(static_cast<unsigned char>(bytes[i])));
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
    return bytes.empty()
               ? "<" + short_name(instruction.reference, instruction.reference_offset) + ">"
               : "<" + constant_text(bytes) + ">";
}

std::string fitted(const std::string& line, std::size_t width) {
    if (line.size() <= width) {
        return line + std::string(width - line.size(), ' ');
    }
    return line.substr(0, width - 3) + "...";
}

// Columns of one share: "(100.0%)".
constexpr std::size_t share_width = 8;

std::string right_aligned(const std::string& text, std::size_t width) {
    return std::string(text.size() < width ? width - text.size() : 0, ' ') + text;
}

bool in_hottest_loop(const FunctionSide& side, std::size_t index, std::uint64_t address) {
    return side.loop.function == index && side.loop.start <= address && address <= side.loop.end;
}

// Whether a column's shares of the side's function rest on too few samples.
bool rough(const CostColumn& column, std::uint64_t total) {
    return sampled(column) && total < fewest_samples;
}

// A column's title over its shares.
std::string column_title(const CostColumn& column) {
    switch (column.kind) {
        case CostKind::time: return "time";
        case CostKind::count: break;
    }
    return "count";
}

// What a column's shares are and where they come from, for the note under the view.
std::string column_meaning(const CostColumn& column) {
    switch (column.kind) {
        case CostKind::time:
            return "each instruction's share of the function's time samples, from " +
                   sampling_source(column.runs, column.runner_seconds);
        case CostKind::count: break;
    }
    return column.kernel_runner
               ? "each instruction's share of the function's executed instructions, counted by "
                 "callgrind in the kernel runner, each row's calls as many as a run of ccbench "
                 "makes"
               : "each instruction's share of the function's executed instructions, counted by "
                 "callgrind in one run of each executable";
}

// "first: 12840 samples", "first: none, perf was not found on PATH", "second: 45 samples, ...".
std::string column_basis(const FunctionSide& side, const CostColumn& column) {
    if (column.costs == nullptr) {
        return side.name + ": none, " + column.missing;
    }
    const std::uint64_t total = parts_cost(*column.costs, side.parts);
    const std::string unit = sampled(column) ? " samples" : " instructions executed";
    if (total == 0) {
        return side.name + ": none landed in it";
    }
    return side.name + ": " + std::to_string(total) + unit +
           (rough(column, total) ? " (fewer than " + std::to_string(fewest_samples) +
                                       ": its shares, in parentheses, are rough)"
                                 : "");
}

std::string loop_text(const FunctionSide& side) {
    if (side.loop.function == no_function) {
        return side.name + ": none";
    }
    const Function& function = side.code->functions[side.loop.function];
    const CostColumn& basis = side.columns[side.loop_basis];
    const std::uint64_t total = parts_cost(*basis.costs, side.parts);
    return side.name + ": " + short_name(function.name, 0) + " +0x" +
           hex(side.loop.start - function.address) + " to +0x" +
           hex(side.loop.end - function.address) + ", " + share_text(side.loop.cost, total, false) +
           " of its " + (sampled(basis) ? "time" : "executed instructions");
}

// What the shares rest on and where the hottest loops lie, a paragraph each.
std::string share_notes(const FunctionSide& first, const FunctionSide& second, std::size_t width) {
    std::string text = first.columns.empty() ? "" : "\n";
    for (std::size_t c = 0; c < first.columns.size() && c < second.columns.size(); ++c) {
        const CostColumn& column = first.columns[c];
        // The reasons name paths and quote perf's messages: text from outside.
        text +=
            wrap(escape_control_characters(column_title(column) + ": " + column_meaning(column) +
                                           "; " + column_basis(first, column) + "; " +
                                           column_basis(second, second.columns[c]) + "."),
                 width, "", "  ");
    }
    if (!first.columns.empty()) {
        text +=
            wrap(escape_control_characters(
                     ">: the hottest loop of each build, the innermost loop that holds at least "
                     "half of the loop around it; " +
                     loop_text(first) + "; " + loop_text(second) + "."),
                 width, "", "  ");
    }
    return text;
}

// For the timed kernel of a row: the samples of its measurement around it, which no share holds.
std::string measurement_note(const FunctionComparison& compared, std::size_t width) {
    const std::size_t label = timed_label(compared.function);
    if (label == label_count || compared.sides[0].profile == nullptr) {
        return "";
    }
    std::vector<std::string> counts;
    for (const FunctionSide& side : compared.sides) {
        const TimeProfile* profile = side.profile;
        counts.push_back(side.name + ": " +
                         (profile != nullptr && profile->problem.empty()
                              ? std::to_string(profile->rows[label].measurement) + " samples"
                              : std::string("none")));
    }
    const bool runner = compared.sides[0].profile->runner_seconds > 0;
    return wrap(std::string("measurement: the samples in ") +
                    (runner ? std::string("the kernel runner's own code")
                            : std::string(label_measurements[label])) +
                    ", around the kernel (the counter readings, the preparation of each call), "
                    "counted apart and in no share; " +
                    joined(counts, "; ") + ".",
                width, "", "  ");
}

// Under the view: each side's loops of 32 bytes or less that cross a 64-byte line, when some do.
std::string crossing_lines(const FunctionComparison& compared) {
    std::string lines;
    bool any = false;
    for (const FunctionSide& side : compared.sides) {
        const std::string crossing = crossing_description(side.short_loops);
        any = any || !crossing.empty();
        lines += wrap(side.name + ": " + (crossing.empty() ? "none" : crossing), text_width, "  ",
                      "    ");
    }
    return any ? "\nloops of " + std::to_string(short_loop_bytes) + " bytes or less across " +
                     std::to_string(code_line_bytes) +
                     "-byte lines (first and last byte, where the "
                     "next line starts):\n" +
                     lines
               : "";
}

std::string heading(const FunctionSide& side) {
    return side.name + ": " + (side.compiler.empty() ? "compiler not recorded" : side.compiler);
}

}  // namespace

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

std::string share_text(std::uint64_t cost, std::uint64_t total, bool rough) {
    if (cost == 0 || total == 0) {
        return "";
    }
    if (cost * 1000 < total) {
        return rough ? "(<0.1%)" : "<0.1%";
    }
    char text[32];
    std::snprintf(text, sizeof text, rough ? "(%.1f%%)" : "%.1f%%",
                  100.0 * static_cast<double>(cost) / static_cast<double>(total));
    return text;
}

std::vector<ShownLine> disassembly_lines(const FunctionSide& side) {
    std::vector<ShownLine> lines;
    if (side.parts.empty()) {
        return {{"no code of its own: inlined into its callers", ""}};
    }
    const ProgramCode& code = *side.code;
    std::string titles = "offs";
    std::vector<std::uint64_t> totals;
    for (const CostColumn& column : side.columns) {
        titles += right_aligned(column_title(column), share_width);
        totals.push_back(column.costs == nullptr ? 0 : parts_cost(*column.costs, side.parts));
    }
    for (const std::size_t index : side.parts) {
        const Function& function = code.functions[index];
        if (!lines.empty()) {
            lines.push_back({"", ""});
        }
        lines.push_back({function.name, ""});
        lines.push_back({std::to_string(code.sizes[index]) + " bytes, " +
                             std::to_string(function.instructions.size()) + " instructions",
                         ""});
        if (!side.columns.empty()) {
            lines.push_back({titles, ""});
        }
        for (const Instruction& instruction : function.instructions) {
            std::string line = right_aligned(hex(instruction.address - function.address), 4);
            for (std::size_t c = 0; c < side.columns.size(); ++c) {
                const CostColumn& column = side.columns[c];
                const std::uint64_t cost =
                    column.costs == nullptr ? 0
                                            : instruction_cost(*column.costs, instruction.address);
                line += right_aligned(share_text(cost, totals[c], rough(column, totals[c])),
                                      share_width);
            }
            if (!side.columns.empty()) {
                line += in_hottest_loop(side, index, instruction.address) ? " >" : "  ";
            }
            const std::string text = instruction_text(code, function, instruction);
            lines.push_back({line + "  " + text, text});
        }
    }
    return lines;
}

std::string render_side_by_side(const FunctionComparison& compared, std::size_t width) {
    const FunctionSide& first = compared.sides[0];
    const FunctionSide& second = compared.sides[1];
    width = std::max(width, narrowest_output);
    const std::size_t column = (width - 3) / 2;
    std::string text = escape_control_characters(compared.function) + ": " +
                       (compared.same ? "the same code in both (byte for byte apart from addresses)"
                                      : "the code differs") +
                       "\n";
    std::vector<ShownLine> left = {{heading(first), ""}, {std::string(column, '-'), ""}};
    std::vector<ShownLine> right = {{heading(second), ""}, {std::string(column, '-'), ""}};
    const std::vector<ShownLine> left_code = disassembly_lines(first);
    const std::vector<ShownLine> right_code = disassembly_lines(second);
    left.insert(left.end(), left_code.begin(), left_code.end());
    right.insert(right.end(), right_code.begin(), right_code.end());
    const std::size_t lines = std::max(left.size(), right.size());
    left.resize(lines);
    right.resize(lines);
    for (std::size_t i = 0; i < lines; ++i) {
        const bool equal =
            !left[i].instruction.empty() && left[i].instruction == right[i].instruction;
        // Names and operands as objdump printed them: never a control character raw.
        text += without_trailing(fitted(escape_control_characters(left[i].text), column) +
                                 (equal ? " = " : " | ") +
                                 fitted(escape_control_characters(right[i].text), column)) +
                "\n";
    }
    return text + share_notes(first, second, width) + measurement_note(compared, width) +
           crossing_lines(compared);
}
