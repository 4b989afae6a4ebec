#include "code_table.h"

#include <algorithm>

#include "build_record.h"
#include "control_characters.h"
#include "kernel_functions.h"
#include "line_hints.h"
#include "text_layout.h"

namespace {

bool has_code(const CodeComparison& code, std::size_t program) {
    return code.executables[program].problem.empty();
}

// Whether the function's code is the same in each candidate as in the baseline: code of its own
// in one executable and none in another is a difference too.
std::string same_text(const CodeComparison& code, const std::vector<std::string>& names,
                      std::size_t function) {
    std::vector<std::string> same;
    bool comparable = false;
    const auto present = [&](std::size_t program) {
        return has_code(code, program) &&
               !code.executables[program].functions[function].parts.empty();
    };
    for (std::size_t program = 1; program < code.executables.size(); ++program) {
        if (code.same_functions[program][function]) {
            same.push_back(names[program]);
        }
        comparable = comparable || present(0) || present(program);
    }
    if (same.size() + 1 == code.executables.size()) {
        return "same";
    }
    if (same.empty()) {
        return comparable ? "differs" : "-";
    }
    std::string text = "same in";
    for (std::size_t i = 0; i < same.size(); ++i) {
        text += (i == 0 ? " " : ", ") + same[i];
    }
    return text;
}

}  // namespace

CodeSizeCells code_size_cells(const CodeComparison& code, const std::vector<std::string>& names) {
    CodeSizeCells cells;
    std::vector<Align>& aligns = cells.aligns;
    aligns.push_back(Align::left);
    std::vector<std::pair<std::size_t, std::string>>& titles = cells.titles;
    std::vector<std::string> heading = {"function"};
    for (std::size_t program = 0; program < code.executables.size(); ++program) {
        titles.push_back({aligns.size(), names[program] + (program == 0 ? " (baseline)" : "")});
        heading.insert(heading.end(), {"bytes", "instrs", "vector"});
        aligns.insert(aligns.end(), {Align::right, Align::right, Align::left});
    }
    heading.push_back("code");
    aligns.push_back(Align::left);
    std::vector<std::vector<std::string>>& rows = cells.rows;
    rows.push_back(heading);
    for (std::size_t function = 0; function < code.functions.size(); ++function) {
        std::vector<std::string> row = {display_name(code.functions[function])};
        std::vector<std::string> clones;
        for (const ExecutableCode& executable : code.executables) {
            if (!executable.problem.empty()) {
                row.insert(row.end(), {"?", "?", "?"});
                continue;
            }
            const FunctionCode& each = executable.functions[function];
            if (each.parts.empty()) {
                row.insert(row.end(), {"inlined", "-", "-"});
                continue;
            }
            row.insert(row.end(), {std::to_string(each.bytes), std::to_string(each.instructions),
                                   vector_text(each.vector_bits)});
            for (const PartCode& part : each.parts) {
                if (!part.clone.empty() &&
                    std::find(clones.begin(), clones.end(), part.clone) == clones.end()) {
                    clones.push_back(part.clone);
                }
            }
        }
        row.push_back(same_text(code, names, function));
        rows.push_back(row);
        // A split function: each part on a line of its own below the whole.
        for (const std::string& clone : clones) {
            std::vector<std::string> part_row = {"  " + clone + " part"};
            for (const ExecutableCode& executable : code.executables) {
                const PartCode* found = nullptr;
                if (executable.problem.empty()) {
                    for (const PartCode& part : executable.functions[function].parts) {
                        found = part.clone == clone ? &part : found;
                    }
                }
                if (found == nullptr) {
                    part_row.insert(part_row.end(), {"-", "-", "-"});
                } else {
                    part_row.insert(part_row.end(),
                                    {std::to_string(found->bytes),
                                     std::to_string(found->instructions),
                                     vector_text(found->vector_bits)});
                }
            }
            rows.push_back(part_row);
        }
    }
    return cells;
}

namespace {

std::string sizes_table(const CodeComparison& code, const std::vector<std::string>& names) {
    const CodeSizeCells cells = code_size_cells(code, names);
    return lay_out(cells.rows, cells.aligns, cells.titles);
}

// The items of a list joined by ", " into lines that fit `width` after `first` (the first line's
// start) and `indent` (the others'); an item longer than a line has one to itself.
std::string wrapped_list(const std::vector<std::string>& items, const std::string& first,
                         const std::string& indent, std::size_t width) {
    std::string text;
    std::string line = first;
    bool empty = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string item =
            escape_control_characters(items[i]) + (i + 1 < items.size() ? "," : "");
        if (!empty && line.size() + 1 + item.size() > width) {
            text += line + "\n";
            line = indent;
            empty = true;
        }
        line += (empty ? "" : " ") + item;
        empty = false;
    }
    return text + line + "\n";
}

std::vector<std::string> call_items(const FunctionCode& function) {
    const std::string text = calls_text(function);
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t comma = text.find(", "); comma != std::string::npos;
         comma = text.find(", ", start)) {
        items.push_back(text.substr(start, comma - start));
        start = comma + 2;
    }
    items.push_back(text.substr(start));
    return items;
}

// One line per function where every executable makes the same calls; otherwise a line per
// executable, under its name. Long lists go on over further lines.
std::string calls_table(const CodeComparison& code, const std::vector<std::string>& names) {
    std::size_t name_width = std::string("function").size();
    for (const std::string& function : code.functions) {
        name_width = std::max(name_width, display_name(function).size());
    }
    std::size_t program_width = 0;
    for (const std::string& name : names) {
        program_width = std::max(program_width, name.size());
    }
    const auto padded = [](const std::string& text, std::size_t width) {
        return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
    };
    std::string text = padded("function", name_width + 2) + "calls\n";
    for (std::size_t function = 0; function < code.functions.size(); ++function) {
        std::vector<std::vector<std::string>> calls;
        for (const ExecutableCode& executable : code.executables) {
            calls.push_back(executable.problem.empty()
                                ? call_items(executable.functions[function])
                                : std::vector<std::string>{"?"});
        }
        const std::string name = padded(display_name(code.functions[function]), name_width + 2);
        const std::string blank(name_width + 2, ' ');
        if (std::all_of(calls.begin(), calls.end(), [&](const auto& each) { return each == calls[0]; })) {
            text += wrapped_list(calls[0], name, blank, text_width);
            continue;
        }
        for (std::size_t program = 0; program < calls.size(); ++program) {
            text += wrapped_list(calls[program],
                                 (program == 0 ? name : blank) +
                                     padded(names[program], program_width + 2),
                                 blank + std::string(program_width + 2, ' '), text_width);
        }
    }
    return text;
}

// Each function whose short loops cross a line in one executable and not in the baseline (or the
// other way round), as wrapped sentences.
std::string loops_text(const CodeComparison& code, const std::vector<std::string>& names) {
    std::string text;
    const std::vector<ExecutableCode>& executables = code.executables;
    for (std::size_t p = 1; p < executables.size(); ++p) {
        for (std::size_t f = 0; f < code.functions.size(); ++f) {
            if (!executables[0].problem.empty() || !executables[p].problem.empty() ||
                executables[0].functions[f].parts.empty() ||
                executables[p].functions[f].parts.empty()) {
                continue;  // no code to compare, or no code of its own in one of them
            }
            const std::string hint = line_hint_text(executables[0].functions[f].short_loops,
                                                    executables[p].functions[f].short_loops,
                                                    names[0], names[p]);
            if (!hint.empty()) {
                text += wrap(display_name(code.functions[f]) + ": " + hint, text_width, "  - ",
                             "    ");
            }
        }
    }
    return text.empty() ? "  none\n" : text;
}

}  // namespace

std::string vector_text(unsigned bits) {
    return bits == 0 ? "none" : std::to_string(bits) + "-bit";
}

std::string calls_text(const FunctionCode& function) {
    if (function.parts.empty()) {
        return "inlined";
    }
    std::string text;
    for (const CallSites& call : function.calls) {
        text += text.empty() ? "" : ", ";
        text += call.callee.empty() ? "indirect" : display_name(call.callee);
        if (call.sites > 1) {
            text += " x" + std::to_string(call.sites);
        }
        if (call.tail_sites == call.sites) {
            text += " (tail)";
        }
    }
    return text.empty() ? "none" : text;
}

std::string label_code_text(const CodeComparison& code, std::size_t label) {
    std::string text;
    for (std::size_t program = 0; program < code.executables.size(); ++program) {
        text += program == 0 ? "" : "/";
        text += has_code(code, program)
                    ? std::to_string(code.executables[program].labels[label].bytes)
                    : "-";
        if (program > 0 && code.same_labels[program][label]) {
            text += "=";
        }
    }
    return text;
}

std::string render_code_tables(const CodeComparison& code, const std::vector<std::string>& names) {
    std::string text = "\ncode of the kernels' functions: bytes, instructions and the widest "
                       "vector register of each\n";
    text += sizes_table(code, names) + "\n";
    text += wrap(
        "bytes: the size its symbol gives, padding excluded. instrs: its instructions. vector: the "
        "widest register of its vector instructions (packed work on 128-bit %xmm, 256-bit %ymm, "
        "512-bit %zmm registers); none: scalar code only. inlined: no code of its own in that "
        "executable, the compiler expanded it into its callers. A function split into parts "
        "(.cold, .part.N, .constprop.N, .isra.N) counts all of them, each part on a line below. "
        "code: same where the candidate's code is byte for byte the baseline's apart from "
        "addresses (each jump, call and %rip-relative access compared by what it reaches).",
        text_width, "", "");
    text += "\n" + wrap("calls: each callee, xN for N call sites; indirect: through a register "
                        "or memory (a virtual call); (tail): left by a jump. One line for all "
                        "executables where they make the same calls, else one for each.",
                        text_width, "", "");
    text += calls_table(code, names);
    text += "\n" + wrap("short loops across 64-byte lines, as linked: a backward jump and its "
                        "target, at most 32 bytes apart, on two lines in one executable and in no "
                        "loop of the function in the other (each loop's first and last byte, and "
                        "where the next line starts). Such a loop can run slower only by where it "
                        "lies; the comparison of figures measures that over layout variants.",
                        text_width, "", "");
    text += loops_text(code, names);
    return text;
}

std::string render_code_text(const CodeComparison& code, const std::vector<Program>& programs) {
    const std::vector<std::string> names = display_names(programs);
    std::string text = "ccbench-compare --code: the kernels' machine code in " +
                       std::to_string(programs.size()) + " executables\n";
    std::vector<std::vector<std::string>> rows;
    for (std::size_t index = 0; index < programs.size(); ++index) {
        const Program& program = programs[index];
        rows.push_back({names[index], keyed(index == 0 ? "baseline" : "candidate", program.path)});
        const std::string compiler = joined(program.build.compiler, " | ");
        rows.push_back({"", keyed("compiler", compiler.empty() ? "not recorded" : compiler)});
        const std::string flags = common_flags(program.build.command_lines);
        rows.push_back({"", keyed("flags", flags.empty() ? "not recorded" : flags)});
    }
    text += lay_out(rows, {Align::left, Align::left});
    return text + render_code_tables(code, names);
}
