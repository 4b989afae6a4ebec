#include "disassembly.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    return text;
}

bool parse_hex(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 16) {
        return false;
    }
    value = 0;
    for (const char digit : text) {
        const int nibble = std::isdigit(static_cast<unsigned char>(digit)) != 0 ? digit - '0'
                           : digit >= 'a' && digit <= 'f'                    ? digit - 'a' + 10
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
    static constexpr std::string_view prefixes[] = {
        "rep", "repz", "repe", "repnz", "repne", "lock", "notrack", "bnd",
        "data16", "data32", "addr32", "cs", "ds", "es", "fs", "gs", "ss", "rex", "rex.W"};
    return std::find(std::begin(prefixes), std::end(prefixes), word) != std::end(prefixes);
}

// "1860 <increment(int)>" or "15b8 <call_direct(Counter*, unsigned int)+0x18>": the address,
// the symbol and the offset into it.
bool parse_address_and_symbol(std::string_view text, std::uint64_t& address, std::string& symbol,
                              std::uint64_t& offset) {
    text = trim(text);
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
    if (colon == std::string_view::npos || !parse_hex(trim(line.substr(0, colon)), instruction.address)) {
        return false;
    }
    std::string_view rest = line.substr(colon + 2);
    const std::size_t note = rest.find(" #");
    if (note != std::string_view::npos) {
        std::uint64_t address = 0;
        std::uint64_t offset = 0;
        parse_address_and_symbol(rest.substr(note + 2), address, instruction.reference, offset);
        rest = rest.substr(0, note);
    }
    rest = trim(rest);
    while (!rest.empty()) {
        const std::size_t space = rest.find_first_of(" \t");
        const std::string_view word = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : trim(rest.substr(space));
        if (!is_prefix(word) || rest.empty()) {
            instruction.mnemonic = std::string(word);
            break;
        }
    }
    instruction.operands = std::string(rest);
    parse_address_and_symbol(instruction.operands, instruction.target_address, instruction.target,
                             instruction.target_offset);
    return !instruction.mnemonic.empty();
}

bool is_jump(const std::string& mnemonic) {
    return mnemonic.size() >= 2 && mnemonic[0] == 'j';
}

}  // namespace

std::vector<Function> parse_disassembly(std::string_view objdump_text) {
    std::vector<Function> functions;
    while (!objdump_text.empty()) {
        const std::size_t end = objdump_text.find('\n');
        const std::string_view line = objdump_text.substr(0, end);
        objdump_text = end == std::string_view::npos ? std::string_view() : objdump_text.substr(end + 1);

        // A symbol's block starts with "0000000000001860 <increment(int)>:".
        const std::size_t open = line.find(" <");
        std::uint64_t address = 0;
        if (open != std::string_view::npos && line.size() > open + 4 &&
            line.compare(line.size() - 2, 2, ">:") == 0 && parse_hex(line.substr(0, open), address)) {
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
    return std::string(name);
}

const Function* find_function(const std::vector<Function>& functions, std::string_view name) {
    for (const Function& function : functions) {
        if (function.name == name) {
            return &function;
        }
    }
    for (const Function& function : functions) {
        if (function.name.find(" [clone ") == std::string::npos && base_name(function.name) == name) {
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
