#include "code_table.h"

#include <algorithm>

#include "build_flags.h"
#include "control_characters.h"
#include "header.h"
#include "kernel_functions.h"
#include "line_hints.h"
#include "tables.h"
#include "terminal_output.h"
#include "text_layout.h"

namespace {

// The rows of the code tables: the functions of the first executable whose code was read.
const std::vector<FunctionCode>& code_rows(const std::vector<Executable>& executables) {
    static const std::vector<FunctionCode> none;
    for (const Executable& executable : executables) {
        if (code_read(executable.code)) {
            return executable.code->functions;
        }
    }
    return none;
}

// Whether the function's code is the same in each candidate as in the baseline: code of its own
// in one executable and none in another is a difference too.
std::string same_text(const std::vector<Executable>& executables, std::size_t function) {
    std::vector<std::string> same;
    bool comparable = false;
    const auto present = [&](const Executable& executable) {
        return code_read(executable.code) && !executable.code->functions[function].parts.empty();
    };
    for (std::size_t program = 1; program < executables.size(); ++program) {
        const Executable& executable = executables[program];
        if (code_read(executable.code) && executable.code->same_functions[function]) {
            same.push_back(executable.name);
        }
        comparable = comparable || present(executables[0]) || present(executable);
    }
    if (same.size() + 1 == executables.size()) {
        return "same";
    }
    if (same.empty()) {
        return comparable ? "differs" : "-";
    }
    return "same in " + joined(same, ", ");
}

// Wraps plain texts as cells with an empty mark. part_row relies on this and sets the mark of its
// first cell afterwards.
Row cells(const std::vector<std::string>& texts) {
    Row row;
    for (const std::string& text : texts) {
        row.cells.push_back({text, ""});
    }
    return row;
}

// The cells of one executable for a function or part: bytes, instructions, vector width.
std::vector<std::string> size_cells(std::uint64_t bytes, std::size_t instructions,
                                    unsigned vector_bits) {
    // Yields exactly three cells, in the order of the bytes, instrs and vector columns. The
    // placeholders used in its stead must have three as well, or later executables would shift
    // sideways.
    return {std::to_string(bytes), std::to_string(instructions), vector_text(vector_bits)};
}

// The clone suffixes of the function's parts in any executable, each once, in order.
std::vector<std::string> clones_of(const std::vector<Executable>& executables,
                                   std::size_t function) {
    std::vector<std::string> clones;
    for (const Executable& executable : executables) {
        if (!code_read(executable.code)) {
            continue;
        }
        for (const PartCode& part : executable.code->functions[function].parts) {
            if (!part.clone.empty() &&
                std::find(clones.begin(), clones.end(), part.clone) == clones.end()) {
                clones.push_back(part.clone);
            }
        }
    }
    return clones;
}

Row function_row(const std::vector<Executable>& executables, std::size_t function,
                 const std::string& name) {
    std::vector<std::string> row = {display_name(name)};
    for (const Executable& executable : executables) {
        if (!code_read(executable.code)) {
            row.insert(row.end(), {"?", "?", "?"});
            continue;
        }
        const FunctionCode& each = executable.code->functions[function];
        const std::vector<std::string> cells =
            each.parts.empty() ? std::vector<std::string>{"inlined", "-", "-"}
                               : size_cells(each.bytes, each.instructions, each.vector_bits);
        row.insert(row.end(), cells.begin(), cells.end());
    }
    row.push_back(same_text(executables, function));
    return cells(row);
}

// A split function's part on a line of its own below the whole.
Row part_row(const std::vector<Executable>& executables, std::size_t function,
             const std::string& clone) {
    std::vector<std::string> row = {clone + " part"};
    for (const Executable& executable : executables) {
        const PartCode* found = nullptr;
        if (code_read(executable.code)) {
            for (const PartCode& part : executable.code->functions[function].parts) {
                found = part.clone == clone ? &part : found;
            }
        }
        const std::vector<std::string> cells =
            found == nullptr ? std::vector<std::string>{"-", "-", "-"}
                             : size_cells(found->bytes, found->instructions, found->vector_bits);
        row.insert(row.end(), cells.begin(), cells.end());
    }
    Row part = cells(row);
    part.cells[0].mark = "part";
    return part;
}

}  // namespace

Table code_sizes_table(const std::vector<Executable>& executables) {
    Table table;
    table.name = "code";
    table.heading = "Code of the kernels";
    table.before = {
        "code of the kernels' functions: bytes, instructions and the widest vector "
        "register of each"};
    table.groups.push_back({"", {{"function", Align::left}}});
    for (const Executable& executable : executables) {
        // One group of three columns per executable, in the same order in which function_row and
        // part_row walk the list.
        table.groups.push_back(
            {column_title(executable), {{"bytes"}, {"instrs"}, {"vector", Align::left}}});
    }
    table.groups.push_back({"", {{"code", Align::left}}});
    const std::vector<FunctionCode>& rows = code_rows(executables);
    for (std::size_t function = 0; function < rows.size(); ++function) {
        // The whole function comes first and its parts follow directly, which is what ties a line
        // such as ".cold part" to its function: the part's line does not repeat the name.
        table.rows.push_back(function_row(executables, function, rows[function].name));
        for (const std::string& clone : clones_of(executables, function)) {
            table.rows.push_back(part_row(executables, function, clone));
        }
    }
    table.after = {
        "bytes: the size its symbol gives, padding excluded. instrs: its instructions. vector: the "
        "widest register of its vector instructions (packed work on 128-bit %xmm, 256-bit %ymm, "
        "512-bit %zmm registers); none: scalar code only. inlined: no code of its own in that "
        "executable, the compiler expanded it into its callers. A function split into parts "
        "(.cold, .part.N, .constprop.N, .isra.N) counts all of them, each part on a line below. "
        "code: same where the candidate's code is byte for byte the baseline's apart from "
        "addresses (each jump, call and %rip-relative access compared by what it reaches)."};
    return table;
}

namespace {

// The items of a list joined by ", " into lines that fit `width` after `first` (the first line's
// start) and `indent` (the others'); an item longer than a line has one to itself.
std::string wrapped_list(const std::vector<std::string>& items, const std::string& first,
                         const std::string& indent, std::size_t width) {
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma belongs to the item before it, so its width counts in the wrapping and no line
        // starts with a comma. Names come from the executables' symbols, so control characters are
        // escaped before they reach the terminal.
        listed.push_back(escape_control_characters(items[i]) + (i + 1 < items.size() ? "," : ""));
    }
    return wrap_items(listed, width, first, indent);
}

// Cuts the text of calls_text at each ", ", so "qsort (tail), free x2" becomes two items. A name
// that itself contains ", " is cut too, but wrapped_list puts the comma back, so this only adds a
// place where a line may break.
std::vector<std::string> call_items(const FunctionCode& function) {
    const std::string text = calls_text(function);
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t comma = text.find(", "); comma != std::string::npos;
         comma = text.find(", ", start)) {
        items.push_back(text.substr(start, comma - start));
        start = comma + 2;
    }
    // What follows the last separator. Text without any, such as "none" or "inlined", arrives here
    // whole, so the result has at least one item.
    items.push_back(text.substr(start));
    return items;
}

// One line per function where every executable makes the same calls; otherwise a line per
// executable, under its name. Long lists go on over further lines.
std::string calls_table(const std::vector<Executable>& executables) {
    const std::vector<FunctionCode>& rows = code_rows(executables);
    std::size_t name_width = std::string("function").size();
    for (const FunctionCode& function : rows) {
        name_width = std::max(name_width, display_name(function.name).size());
    }
    std::size_t program_width = 0;
    for (const Executable& executable : executables) {
        program_width = std::max(program_width, executable.name.size());
    }
    const auto padded = [](const std::string& text, std::size_t width) {
        return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
    };
    std::string text = padded("function", name_width + 2) + "calls\n";
    for (std::size_t function = 0; function < rows.size(); ++function) {
        std::vector<std::vector<std::string>> calls;
        for (const Executable& executable : executables) {
            calls.push_back(code_read(executable.code)
                                ? call_items(executable.code->functions[function])
                                : std::vector<std::string>{"?"});
        }
        const std::string name = padded(display_name(rows[function].name), name_width + 2);
        const std::string blank(name_width + 2, ' ');
        if (std::all_of(calls.begin(), calls.end(),
                        [&](const auto& each) { return each == calls[0]; })) {
            text += wrapped_list(calls[0], name, blank, text_width);
            continue;
        }
        for (std::size_t program = 0; program < calls.size(); ++program) {
            text += wrapped_list(calls[program],
                                 (program == 0 ? name : blank) +
                                     padded(executables[program].name, program_width + 2),
                                 blank + std::string(program_width + 2, ' '), text_width);
        }
    }
    return text;
}

// Each function whose short loops cross a line in one executable and not in the baseline (or the
// other way round), as wrapped sentences.
std::string loops_text(const std::vector<Executable>& executables) {
    std::string text;
    const std::vector<FunctionCode>& rows = code_rows(executables);
    for (std::size_t p = 1; p < executables.size(); ++p) {
        if (!code_read(executables[0].code) || !code_read(executables[p].code)) {
            continue;
        }
        for (std::size_t f = 0; f < rows.size(); ++f) {
            const FunctionCode& base = executables[0].code->functions[f];
            const FunctionCode& other = executables[p].code->functions[f];
            if (base.parts.empty() || other.parts.empty()) {
                continue;  // no code of its own in one of them
            }
            const std::string hint = line_hint_text(base.short_loops, other.short_loops,
                                                    executables[0].name, executables[p].name);
            if (!hint.empty()) {
                text += wrap(display_name(rows[f].name) + ": " + hint, text_width, "  - ", "    ");
            }
        }
    }
    return text.empty() ? "  none\n" : text;
}

}  // namespace

// Zero stands for no vector register at all and becomes a word; 256 becomes "256-bit".
std::string vector_text(unsigned bits) {
    return bits == 0 ? "none" : std::to_string(bits) + "-bit";
}

// Gives each callee one entry, with suffixes for the number of sites and for tail calls.
// call_items splits this text at ", ", so the separator here and the one there must stay the same.
std::string calls_text(const FunctionCode& function) {
    if (function.parts.empty()) {
        return "inlined";
    }
    std::string text;
    for (const CallSites& call : function.calls) {
        text += text.empty() ? "" : ", ";
        // A call through a register or memory has no known target, which the data shows as an
        // empty callee name.
        text += call.callee.empty() ? "indirect" : display_name(call.callee);
        if (call.sites > 1) {
            text += " x" + std::to_string(call.sites);
        }
        // The mark appears only if each site is a tail call: two sites, both jumps, give "x2
        // (tail)", while three sites with one jump give just "x3".
        if (call.tail_sites == call.sites) {
            text += " (tail)";
        }
    }
    return text.empty() ? "none" : text;
}

std::string label_code_text(const std::vector<Executable>& executables, std::size_t label) {
    std::string text;
    for (const Executable& executable : executables) {
        text += executable.is_baseline() ? "" : "/";
        text +=
            code_read(executable.code) ? std::to_string(executable.code->labels[label].bytes) : "-";
        if (code_read(executable.code) && executable.code->same_labels[label]) {
            text += "=";
        }
    }
    return text;
}

// Each section begins with an empty line, and the legend of the calls and of the loops stands
// above its list, while the size table carries its legend below.
std::string render_code_tables(const std::vector<Executable>& executables) {
    std::string text = "\n" + text_table(code_sizes_table(executables));
    text += "\n" + wrap(
                       "calls: each callee, xN for N call sites; indirect: through a register "
                       "or memory (a virtual call); (tail): left by a jump. One line for all "
                       "executables where they make the same calls, else one for each.",
                       text_width, "", "");
    text += calls_table(executables);
    text += "\n" + wrap(
                       "short loops across 64-byte lines, as linked: a backward jump and its "
                       "target, at most 32 bytes apart, on two lines in one executable and in no "
                       "loop of the function in the other (each loop's first and last byte, and "
                       "where the next line starts). Such a loop can run slower only by where it "
                       "lies; the comparison of figures measures that over layout variants.",
                       text_width, "", "");
    text += loops_text(executables);
    return text;
}

std::string render_code_text(const std::vector<Executable>& executables) {
    std::string text = "ccbench-compare --code: the kernels' machine code in " +
                       std::to_string(executables.size()) + " executables\n";
    return text + text_header(header_entries(executables)) + render_code_tables(executables);
}
