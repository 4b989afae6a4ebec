// When two executables hold the same code for a function: one small function placed at different
// addresses in two made-up executables, with one thing changed at a time in the second.
#include <gtest/gtest.h>

#include <elf.h>

#include <string>

#include "same_code.h"

namespace {

// f(int) at `code_base`, its constant at `data_base`:
//   mov %edi,%eax; call g(int); movsd <constant>(%rip),%xmm0; jne f+0x2; ret
struct Variant {
    std::string first_bytes = "\x89\xf8";  // mov %edi,%eax
    std::string first_text = "mov    %edi,%eax";
    std::string callee = "g(int)";
    std::string load_prefix = "\xf2\x0f\x10\x05";  // movsd disp32(%rip),%xmm0
    std::string branch_offset = "0x2";
    std::string constant = std::string("\x00\x00\x00\x00\x00\x70\x63\x40", 8);  // 155.5
    // What the load reaches: "constant" (read-only data without a symbol), "object" (a data
    // object "table", 4 bytes into it) or "writable" (data without a symbol that may change).
    std::string reached = "constant";
    bool padded = false;  // one more instruction before the ret
};

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string little_endian(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return bytes;
}

ProgramCode program(std::uint64_t code_base, std::uint64_t data_base, const Variant& variant) {
    const std::uint64_t load = code_base + 7;
    const std::uint64_t branch = load + 8;
    const std::uint64_t end = branch + 2 + (variant.padded ? 1 : 0);
    const std::uint64_t data = data_base + 4;  // the constant, or 4 bytes into "table"
    const std::string note = variant.reached == "object" ? "<table+0x4>" : "<_IO_stdin_used+0x10>";
    const std::string text =
        hex(code_base) + " <f(int)>:\n" + "    " + hex(code_base) + ":\t" + variant.first_text +
        "\n" + "    " + hex(code_base + 2) + ":\tcall   " + hex(code_base + 0x100) + " <" +
        variant.callee + ">\n" + "    " + hex(load) + ":\tmovsd  0x" + hex(data - (load + 8)) +
        "(%rip),%xmm0        # " + hex(data) + " " + note + "\n" + "    " + hex(branch) +
        ":\tjne    " + hex(code_base + 2) + " <f(int)+" + variant.branch_offset + ">\n" +
        (variant.padded ? "    " + hex(branch + 2) + ":\tnop\n" : "") + "    " + hex(end) +
        ":\tret\n";
    std::string bytes = variant.first_bytes;
    bytes += "\xe8" + little_endian(static_cast<std::uint32_t>(0x100 - 7));
    bytes += variant.load_prefix + little_endian(static_cast<std::uint32_t>(data - (load + 8)));
    bytes += std::string("\x75") + static_cast<char>(-15);
    bytes += variant.padded ? "\x90\xc3" : "\xc3";

    ProgramCode code;
    code.path = "made-up";
    code.functions = parse_disassembly(text);
    code.sizes = {bytes.size()};
    code.loaded.push_back({code_base, bytes, false});
    code.loaded.push_back({data_base,
                           std::string(4, '\0') + variant.constant + std::string(8, '\x11'),
                           variant.reached == "writable"});
    if (variant.reached == "object") {
        ElfSymbol table;
        table.name = "table";
        table.value = data_base;
        table.size = 16;
        table.type = STT_OBJECT;
        table.section = 20;
        code.symbols.push_back(table);
    }
    return code;
}

struct Case {
    const char* name;
    Variant baseline;
    Variant candidate;
    bool same;
};

Variant with(void (*change)(Variant&)) {
    Variant variant;
    change(variant);
    return variant;
}

class SameCode : public ::testing::TestWithParam<Case> {};

TEST_P(SameCode, ComparesWhatEachInstructionReaches) {
    const ProgramCode first = program(0x1000, 0x3000, GetParam().baseline);
    const ProgramCode second = program(0x2340, 0x5008, GetParam().candidate);
    ASSERT_EQ(first.functions.size(), 1u);
    ASSERT_EQ(second.functions.size(), 1u);
    EXPECT_EQ(same_code(first, 0, second, 0), GetParam().same);
    EXPECT_EQ(same_code(second, 0, first, 0), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, SameCode,
    ::testing::Values(
        // Every jump, call and load has other bytes, yet reaches the same things.
        Case{"SameCodeElsewhere", Variant{}, Variant{}, true},
        Case{"SameDataObject", with([](Variant& v) { v.reached = "object"; }),
             with([](Variant& v) { v.reached = "object"; }), true},
        Case{"OtherRegister", Variant{}, with([](Variant& v) {
                 v.first_bytes = "\x89\xf0";
                 v.first_text = "mov    %esi,%eax";
             }),
             false},
        Case{"CallsAnotherFunction", Variant{}, with([](Variant& v) { v.callee = "h(int)"; }),
             false},
        Case{"CallsAClone", Variant{},
             with([](Variant& v) { v.callee = "g(int) [clone .constprop.0]"; }), false},
        Case{"BranchesElsewhere", Variant{}, with([](Variant& v) { v.branch_offset = "0x7"; }),
             false},
        Case{"OtherConstant", Variant{}, with([](Variant& v) {
                 v.constant = std::string("\x00\x00\x00\x00\x00\x80\x63\x40", 8);
             }),
             false},
        // The same text, another opcode byte as well as another displacement.
        Case{"OtherBytesBesidesTheDisplacement", Variant{},
             with([](Variant& v) { v.load_prefix = "\xf3\x0f\x10\x05"; }), false},
        Case{"ConstantAgainstDataObject", Variant{}, with([](Variant& v) { v.reached = "object"; }),
             false},
        // Writable data without a symbol: what it holds at run time is not known.
        Case{"WritableData", with([](Variant& v) { v.reached = "writable"; }),
             with([](Variant& v) { v.reached = "writable"; }), false},
        Case{"OneInstructionMore", Variant{}, with([](Variant& v) { v.padded = true; }), false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Code whose bytes no section loaded from the file holds cannot be compared: it is not the same,
// and its bytes say why they are missing.
TEST(SameCode, NeedsTheBytesLoadedFromTheFile) {
    const ProgramCode first = program(0x1000, 0x3000, Variant{});
    ProgramCode second = program(0x2340, 0x5008, Variant{});
    ASSERT_TRUE(same_code(first, 0, second, 0));
    second.loaded.front().data.pop_back();  // the code's section a byte short of the function
    EXPECT_FALSE(same_code(first, 0, second, 0));
    EXPECT_FALSE(same_code(second, 0, first, 0));
    const Result<std::string> bytes = function_bytes(second, 0);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(),
              "the 18 bytes of f(int) at 0x2340 lie in no section loaded from the file");
}

}  // namespace
