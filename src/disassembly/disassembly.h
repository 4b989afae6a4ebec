// The generated code of an executable, read from the text of `objdump -d -C -w --no-show-raw-insn`
// (GNU binutils, AT&T syntax): its functions, their instructions, and the calls they make.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Instruction {
    std::uint64_t address = 0;
    std::string mnemonic;  // "call", "jne", "cpuid"; prefixes such as "rep" or "notrack" dropped
    std::string prefixes;  // those prefixes, space-separated ("lock", "data16 cs"); empty for none
    std::string operands;  // as printed, without objdump's trailing "# ..." note
    // For a direct branch or call: where it goes, as objdump names it ("increment(int)",
    // "qsort@plt"), and the offset into that symbol (0 at its start). Empty for anything else.
    std::string target;
    std::uint64_t target_address = 0;
    std::uint64_t target_offset = 0;
    // The symbol objdump's note names for an address the instruction computes or loads
    // ("lea 0x1a2(%rip),%rcx  # 1240 <compare_elements(...)>"), without offset; empty if none.
    std::string reference;
    // That address, and its offset into the symbol named (0 at its start).
    std::uint64_t reference_address = 0;
    std::uint64_t reference_offset = 0;
};

struct Function {
    std::string name;  // demangled, with its parameter list and any "[clone ...]" suffix
    std::uint64_t address = 0;
    std::vector<Instruction> instructions;
};

// Every symbol objdump printed a block for, in address order.
std::vector<Function> parse_disassembly(std::string_view objdump_text);

// The function's name without parameter list, clone suffix or the return type that a template
// function's name starts with: "call_direct", "DerivedCounter::step_virtual", "quick_sort_range"
// for "quick_sort_range(...) [clone .part.0]", "(anonymous namespace)::run_passes<int>" for
// "int (anonymous namespace)::run_passes<int>(int*, unsigned int)".
std::string base_name(std::string_view name);

// The clone suffix of a function's name (".cold", ".part.0", ".constprop.0.isra.0"), or empty for
// the function itself.
std::string clone_suffix(std::string_view name);

// The function whose name is exactly `name`, or whose base name is `name` and which is not a
// clone; null when there is none.
const Function* find_function(const std::vector<Function>& functions, std::string_view name);

// Every function whose base name is `name`: the function itself and the clones a compiler made
// of it (".cold", ".part", ".constprop", ".isra" parts).
std::vector<const Function*> find_clones(const std::vector<Function>& functions,
                                         std::string_view name);

struct Call {
    std::uint64_t address = 0;
    bool indirect = false;  // through a register or memory: the target is known only at run time
    bool tail = false;      // a jump to the start of another function instead of a call
    std::string target;     // the called symbol for a direct call; empty for an indirect one
};

// The calls a function makes: every call instruction, and every jump that leaves the function
// for the start of another symbol (a tail call).
std::vector<Call> calls_of(const Function& function);

// The width in bits of a vector instruction's widest register (128 for %xmm, 256 for %ymm, 512
// for %zmm), or 0 for any other instruction. A vector instruction works on packed data: packed
// arithmetic, logic, comparisons, shuffles, conversions, and loads or stores of packed data.
// Scalar floating point in vector registers ("addsd", "cvtsi2sd", "ucomisd", "movsd"), moves
// between general and vector registers ("movd", "movq"), copies from one register to another
// ("movapd %xmm0,%xmm1") and clearing a register by xor with itself ("pxor %xmm0,%xmm0") are not:
// scalar code uses them too.
unsigned vector_width(const Instruction& instruction);

// True when `address` lies in a loop of `function`: between the target and the source of a
// branch back within the function.
bool in_loop(const Function& function, std::uint64_t address);

// Whether a symbol objdump names is a PLT entry ("qsort@plt"): the way to a shared library's
// function, not a function of the executable.
bool is_plt(std::string_view name);
// The name without its "@plt" ending.
std::string without_plt(std::string_view name);

// Where the displacement of the "(%rip)" at `rip` in `operands` starts ("0x1a2(%rip)",
// "-0x8(%rip)"): the position after any other operand before it.
std::size_t rip_displacement_start(std::string_view operands, std::size_t rip);
