#include "disassembly.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "text.h"

namespace {

bool parse_hex(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 16) {
        return false;
    }
    value = 0;
    for (const char digit : text) {
        const int nibble = std::isdigit(static_cast<unsigned char>(digit)) != 0 ? digit - '0'
                           : digit >= 'a' && digit <= 'f'                       ? digit - 'a' + 10
                                                                                : -1;
        if (nibble < 0) {
            return false;
        }
        value = value * 16 + static_cast<std::uint64_t>(nibble);
    }
    return true;
}

// Instruction prefixes objdump prints before the mnemonic.
bool is_prefix(std::string_view word) {
    static constexpr std::string_view prefixes[] = {"rep",    "repz",    "repe", "repnz",  "repne",
                                                    "lock",   "notrack", "bnd",  "data16", "data32",
                                                    "addr32", "cs",      "ds",   "es",     "fs",
                                                    "gs",     "ss",      "rex",  "rex.W"};
    return std::find(std::begin(prefixes), std::end(prefixes), word) != std::end(prefixes);
}

// "1860 <increment(int)>" or "15b8 <call_direct(Counter*, unsigned int)+0x18>": the address,
// the symbol and the offset into it.
bool parse_address_and_symbol(std::string_view text, std::uint64_t& address, std::string& symbol,
                              std::uint64_t& offset) {
    text = trimmed(text);
    const std::size_t open = text.find(" <");
    if (open == std::string_view::npos || text.back() != '>' ||
        !parse_hex(text.substr(0, open), address)) {
        return false;
    }
    std::string_view name = text.substr(open + 2, text.size() - open - 3);
    offset = 0;
    const std::size_t plus = name.rfind("+0x");
    if (plus != std::string_view::npos && parse_hex(name.substr(plus + 3), offset)) {
        name = name.substr(0, plus);
    }
    symbol = std::string(name);
    return true;
}

bool parse_instruction(std::string_view line, Instruction& instruction) {
    const std::size_t colon = line.find(":\t");
    if (colon == std::string_view::npos ||
        !parse_hex(trimmed(line.substr(0, colon)), instruction.address)) {
        return false;
    }
    std::string_view rest = line.substr(colon + 2);
    const std::size_t note = rest.find(" #");
    if (note != std::string_view::npos) {
        parse_address_and_symbol(rest.substr(note + 2), instruction.reference_address,
                                 instruction.reference, instruction.reference_offset);
        rest = rest.substr(0, note);
    }
    rest = trimmed(rest);
    while (!rest.empty()) {
        const std::size_t space = rest.find_first_of(" \t");
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : trimmed(rest.substr(space));
        if (!is_prefix(word) || rest.empty()) {
            instruction.mnemonic = std::string(word);
            break;
        }
        instruction.prefixes += (instruction.prefixes.empty() ? "" : " ") + std::string(word);
    }
    instruction.operands = std::string(rest);
    parse_address_and_symbol(instruction.operands, instruction.target_address, instruction.target,
                             instruction.target_offset);
    return !instruction.mnemonic.empty();
}

bool is_jump(const std::string& mnemonic) { return mnemonic.size() >= 2 && mnemonic[0] == 'j'; }

// The operands of an AT&T instruction, split at the commas outside parentheses:
// "0x8(%rax,%rbx,4),%xmm0" is "0x8(%rax,%rbx,4)" and "%xmm0".
std::vector<std::string_view> split_operands(std::string_view operands) {
    std::vector<std::string_view> result;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < operands.size(); ++i) {
        depth += operands[i] == '(' ? 1 : operands[i] == ')' ? -1 : 0;
        if (operands[i] == ',' && depth == 0) {
            result.push_back(operands.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < operands.size()) {
        result.push_back(operands.substr(start));
    }
    return result;
}

// Floating point on one element, and moves of one element between general and vector registers.
// Integer vector instructions start with "p" whatever their ending ("pminsd" is packed), and a
// broadcast fills every element from one ("vbroadcastsd").
bool is_scalar(std::string_view mnemonic) {
    if (mnemonic == "movd" || mnemonic == "movq") {
        return true;
    }
    if (starts_with(mnemonic, "p") || starts_with(mnemonic, "broadcast")) {
        return false;
    }
    if (ends_with(mnemonic, "ss") || ends_with(mnemonic, "sd")) {
        return true;
    }
    // Conversions to or from one element: "cvtsi2sdl", "cvttsd2si", "cvtsd2ss".
    return starts_with(mnemonic, "cvt") && (mnemonic.find("2sd") != std::string_view::npos ||
                                            mnemonic.find("2ss") != std::string_view::npos ||
                                            mnemonic.find("sd2") != std::string_view::npos ||
                                            mnemonic.find("ss2") != std::string_view::npos);
}

// Scalar code clears a register with "pxor %xmm0,%xmm0" and copies one with "movapd %xmm1,%xmm0".
bool is_idiom(std::string_view mnemonic, const std::vector<std::string_view>& operands) {
    const bool all_registers =
        std::all_of(operands.begin(), operands.end(),
                    [](std::string_view operand) { return !operand.empty() && operand[0] == '%'; });
    if (!all_registers || operands.empty()) {
        return false;
    }
    if (starts_with(mnemonic, "movap") || starts_with(mnemonic, "movup") ||
        starts_with(mnemonic, "movdq")) {
        return true;
    }
    const bool clears = mnemonic == "pxor" || mnemonic == "xorps" || mnemonic == "xorpd" ||
                        mnemonic == "pxord" || mnemonic == "pxorq";
    return clears && std::all_of(operands.begin(), operands.end(),
                                 [&](std::string_view operand) { return operand == operands[0]; });
}

}  // namespace

std::vector<Function> parse_disassembly(std::string_view objdump_text) {
    std::vector<Function> functions;
    while (!objdump_text.empty()) {
        const std::size_t end = objdump_text.find('\n');
        const std::string_view line = objdump_text.substr(0, end);
        objdump_text =
            end == std::string_view::npos ? std::string_view() : objdump_text.substr(end + 1);

        // A symbol's block starts with "0000000000001860 <increment(int)>:".
        const std::size_t open = line.find(" <");
        std::uint64_t address = 0;
        if (open != std::string_view::npos && line.size() > open + 4 &&
            line.compare(line.size() - 2, 2, ">:") == 0 &&
            parse_hex(line.substr(0, open), address)) {
            Function function;
            function.name = std::string(line.substr(open + 2, line.size() - open - 4));
            function.address = address;
            functions.push_back(std::move(function));
            continue;
        }
        Instruction instruction;
        if (!functions.empty() && parse_instruction(line, instruction)) {
            functions.back().instructions.push_back(std::move(instruction));
        }
    }
    return functions;
}

std::string base_name(std::string_view name) {
    const std::size_t clone = name.find(" [clone ");
    if (clone != std::string_view::npos) {
        name = name.substr(0, clone);
    }
    // Qualifiers of a member function follow its parameter list.
    for (const std::string_view qualifier : {" const", " volatile", " &&", " &"}) {
        if (name.size() > qualifier.size() &&
            name.compare(name.size() - qualifier.size(), qualifier.size(), qualifier) == 0) {
            name.remove_suffix(qualifier.size());
        }
    }
    // The parameter list is the last balanced "(...)"; operator() and templates nest inside it.
    if (!name.empty() && name.back() == ')') {
        int depth = 0;
        for (std::size_t i = name.size(); i-- > 0;) {
            depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
            if (depth == 0) {
                name = name.substr(0, i);
                break;
            }
        }
    }
    // Only a template function's name starts with its return type ("char* write_group<int>"):
    // up to the last space outside brackets, unless that space is part of "operator new".
    if (!name.empty() && name.back() == '>') {
        int depth = 0;
        for (std::size_t i = name.size(); i-- > 0;) {
            const char c = name[i];
            if (c == ')' || c == '>' || c == ']' || c == '}') {
                ++depth;
            } else if (c == '(' || c == '<' || c == '[' || c == '{') {
                depth = depth > 0 ? depth - 1 : 0;
            } else if (c == ' ' && depth == 0 && !ends_with(name.substr(0, i), "operator")) {
                name.remove_prefix(i + 1);
                break;
            }
        }
    }
    return std::string(name);
}

std::string clone_suffix(std::string_view name) {
    // "f(int) [clone .constprop.0] [clone .isra.0]" is the clone ".constprop.0.isra.0".
    std::string suffix;
    for (std::size_t at = name.find(" [clone "); at != std::string_view::npos;
         at = name.find(" [clone ", at + 1)) {
        const std::size_t start = at + 8;
        const std::size_t end = name.find(']', start);
        suffix +=
            std::string(name.substr(start, end == std::string_view::npos ? end : end - start));
    }
    return suffix;
}

const Function* find_function(const std::vector<Function>& functions, std::string_view name) {
    for (const Function& function : functions) {
        if (function.name == name) {
            return &function;
        }
    }
    for (const Function& function : functions) {
        if (function.name.find(" [clone ") == std::string::npos &&
            base_name(function.name) == name) {
            return &function;
        }
    }
    return nullptr;
}

std::vector<const Function*> find_clones(const std::vector<Function>& functions,
                                         std::string_view name) {
    std::vector<const Function*> result;
    for (const Function& function : functions) {
        if (base_name(function.name) == name) {
            result.push_back(&function);
        }
    }
    return result;
}

std::vector<Call> calls_of(const Function& function) {
    std::vector<Call> calls;
    for (const Instruction& instruction : function.instructions) {
        const bool indirect = !instruction.operands.empty() && instruction.operands[0] == '*';
        Call call;
        call.address = instruction.address;
        call.indirect = indirect;
        if (instruction.mnemonic == "call") {
            call.target = instruction.target;
            calls.push_back(call);
        } else if (instruction.mnemonic == "jmp" &&
                   (indirect || (!instruction.target.empty() && instruction.target_offset == 0 &&
                                 instruction.target != function.name))) {
            // An indirect jump may also be a switch table; within the kernels it is a tail call.
            call.tail = true;
            call.target = instruction.target;
            calls.push_back(call);
        }
    }
    return calls;
}

bool in_loop(const Function& function, std::uint64_t address) {
    for (const Instruction& instruction : function.instructions) {
        if (is_jump(instruction.mnemonic) && instruction.target == function.name &&
            instruction.target_address <= address && address <= instruction.address) {
            return true;
        }
    }
    return false;
}

unsigned vector_width(const Instruction& instruction) {
    unsigned width = 0;
    for (const auto& [prefix, bits] :
         {std::pair<std::string_view, unsigned>{"%xmm", 128}, {"%ymm", 256}, {"%zmm", 512}}) {
        if (instruction.operands.find(prefix) != std::string::npos) {
            width = std::max(width, bits);
        }
    }
    if (width == 0) {
        return 0;
    }
    // The AVX forms ("vaddpd", "vmovsd") are the same operations as their SSE originals.
    std::string_view mnemonic = instruction.mnemonic;
    if (mnemonic.size() > 1 && mnemonic[0] == 'v') {
        mnemonic.remove_prefix(1);
    }
    if (is_scalar(mnemonic) || is_idiom(mnemonic, split_operands(instruction.operands))) {
        return 0;
    }
    return width;
}

bool is_plt(std::string_view name) {
    constexpr std::string_view plt = "@plt";
    return name.size() > plt.size() && name.substr(name.size() - plt.size()) == plt;
}

std::string without_plt(std::string_view name) {
    return std::string(is_plt(name) ? name.substr(0, name.size() - 4) : name);
}

std::size_t rip_displacement_start(std::string_view operands, std::size_t rip) {
    std::size_t start = rip;
    while (start > 0 && (std::isxdigit(static_cast<unsigned char>(operands[start - 1])) != 0 ||
                         operands[start - 1] == 'x' || operands[start - 1] == '-')) {
        --start;
    }
    return start;
}
