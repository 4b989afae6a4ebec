// The reading of objdump's output, on a fixed excerpt (as binutils 2.40 prints it).
#include <gtest/gtest.h>

#include "disassembly.h"

namespace {

// Five functions, which the tests address by position: 0 is qsort@plt, 1 call_direct, 2
// call_virtual, 3 the quick_sort_range clone and 4 insertion_sort_range. Instructions are counted
// the same way within each function, so adding or moving a line here shifts the indexes used
// below. The addresses have gaps, but branches and offsets agree: 0x15a0 + 0x18 is 0x15b8, the
// target of the jne.
constexpr const char* excerpt =
    "\n"
    "ccbench:     file format elf64-x86-64\n"
    "\n"
    "Disassembly of section .plt:\n"
    "\n"
    "0000000000001030 <qsort@plt>:\n"
    "    1030:\tjmp    *0x2fe2(%rip)        # 4018 <qsort@GLIBC_2.2.5>\n"
    "\n"
    "Disassembly of section .text:\n"
    "\n"
    "00000000000015a0 <call_direct(Counter*, unsigned int)>:\n"
    "    15a0:\ttest   %esi,%esi\n"
    "    15a2:\tje     15d0 <call_direct(Counter*, unsigned int)+0x30>\n"
    "    15af:\tmov    0x8(%rdi),%edi\n"
    "    15b2:\tnopw   0x0(%rax,%rax,1)\n"
    "    15b8:\tcall   1860 <increment(int)>\n"
    "    15bd:\tmov    %eax,0x8(%rbp)\n"
    "    15c2:\tsub    $0x1,%ebx\n"
    "    15c5:\tjne    15b8 <call_direct(Counter*, unsigned int)+0x18>\n"
    "    15cd:\tret\n"
    "    15d1:\tdata16 cs nopw 0x0(%rax,%rax,1)\n"
    "\n"
    "00000000000015e0 <call_virtual(Counter*, unsigned int)>:\n"
    "    15f0:\tmov    0x0(%rbp),%rax\n"
    "    15f7:\tcall   *(%rax)\n"
    "    15fc:\tjne    15f0 <call_virtual(Counter*, unsigned int)+0x10>\n"
    "    1604:\tret\n"
    "\n"
    "0000000000001700 <quick_sort_range(int*, unsigned int, unsigned int) [clone .part.0]>:\n"
    "    1700:\trep stos %rax,%es:(%rdi)\n"
    "    1703:\tjmp    1800 <insertion_sort_range(int*, unsigned int, unsigned int)>\n"
    "\n"
    "0000000000001800 <insertion_sort_range(int*, unsigned int, unsigned int)>:\n"
    "    1800:\tret\n";

class Excerpt : public ::testing::Test {
protected:
    // googletest builds a new fixture for each TEST_F, so every test parses the excerpt afresh and
    // can hold references and pointers into this vector until it ends.
    std::vector<Function> functions = parse_disassembly(excerpt);
};

TEST_F(Excerpt, FindsEverySymbolWithItsInstructions) {
    // A fatal check, since the lines below index into the vector. The count of five also shows
    // that the file format and section lines do not become functions.
    ASSERT_EQ(functions.size(), 5u);
    EXPECT_EQ(functions[0].name, "qsort@plt");
    EXPECT_EQ(functions[1].name, "call_direct(Counter*, unsigned int)");
    EXPECT_EQ(functions[1].address, 0x15a0u);
    // The two nopw padding lines count as instructions, including the one after ret.
    EXPECT_EQ(functions[1].instructions.size(), 10u);
    EXPECT_EQ(functions[1].instructions[9].mnemonic, "nopw");
    // Prefix words are split off the mnemonic and kept together with their space, so a line with
    // two of them still yields the plain mnemonic nopw.
    EXPECT_EQ(functions[1].instructions[9].prefixes, "data16 cs");
    EXPECT_EQ(functions[3].instructions[0].mnemonic, "stos");
    EXPECT_EQ(functions[3].instructions[0].prefixes, "rep");
    // A line without a prefix gives an empty string, even right after one that had rep.
    EXPECT_EQ(functions[3].instructions[1].prefixes, "");
}

TEST_F(Excerpt, ReadsDirectTargetsAndDropsNotes) {
    // Index 4 is the call at 15b8; the nopw at 15b2 before it takes index 3.
    const Instruction& call = functions[1].instructions[4];
    EXPECT_EQ(call.mnemonic, "call");
    EXPECT_EQ(call.target, "increment(int)");
    // No function at 0x1860 is in the excerpt, so the name and address have to come from the
    // operand text itself.
    EXPECT_EQ(call.target_address, 0x1860u);
    EXPECT_EQ(call.target_offset, 0u);
    const Instruction& branch = functions[1].instructions[7];
    EXPECT_EQ(branch.target, "call_direct(Counter*, unsigned int)");
    // The +0x18 is taken off the name and stored as a number, which leaves the target equal to the
    // function's own name.
    EXPECT_EQ(branch.target_offset, 0x18u);
    // The text after # is cut from the operands, along with the spaces before it, and goes to the
    // reference fields instead.
    EXPECT_EQ(functions[0].instructions[0].operands, "*0x2fe2(%rip)");
    EXPECT_EQ(functions[0].instructions[0].reference, "qsort@GLIBC_2.2.5");
    EXPECT_EQ(functions[0].instructions[0].reference_address, 0x4018u);
    EXPECT_EQ(functions[0].instructions[0].reference_offset, 0u);
    // A jump through memory has no direct target. The symbol in the note names the slot that is
    // read, so it must not show up as the target.
    EXPECT_EQ(functions[0].instructions[0].target, "");
}

TEST(Disassembly, ReadsTheOffsetOfANotedAddress) {
    const std::vector<Function> functions = parse_disassembly(
        "0000000000002d10 <quartic(double)>:\n"
        "    2d14:\tmovsd  0x13c4(%rip),%xmm1        # 40e0 <typeinfo name for "
        "DerivedCounter+0x40>\n");
    ASSERT_EQ(functions.size(), 1u);
    const Instruction& load = functions[0].instructions.at(0);
    EXPECT_EQ(load.operands, "0x13c4(%rip),%xmm1");
    EXPECT_EQ(load.reference, "typeinfo name for DerivedCounter");
    // The address stays as printed, with the offset still included: the symbol itself would start
    // at 0x40e0 - 0x40 = 0x40a0.
    EXPECT_EQ(load.reference_address, 0x40e0u);
    EXPECT_EQ(load.reference_offset, 0x40u);
}

TEST_F(Excerpt, ListsCallsDirectIndirectAndTail) {
    // The je and jne of call_direct also carry a target, but it lies inside the same function, so
    // the call to increment is the single entry.
    const std::vector<Call> direct = calls_of(functions[1]);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_EQ(direct[0].target, "increment(int)");
    EXPECT_FALSE(direct[0].indirect);

    const std::vector<Call> dispatch = calls_of(functions[2]);
    ASSERT_EQ(dispatch.size(), 1u);
    EXPECT_TRUE(dispatch[0].indirect);
    // A call through a register's memory, *(%rax), names nobody, so the target stays empty and the
    // indirect flag tells it apart.
    EXPECT_EQ(dispatch[0].target, "");

    // The jmp leaves the clone for the start of another function at 0x1800, which makes it a tail
    // call although no call instruction appears.
    const std::vector<Call> tail = calls_of(functions[3]);
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_TRUE(tail[0].tail);
    EXPECT_EQ(tail[0].target, "insertion_sort_range(int*, unsigned int, unsigned int)");
}

TEST_F(Excerpt, SeesLoopsByTheirBackwardBranch) {
    // The jne at 15c5 goes back to 15b8, so the loop spans 15b8 to 15c5 and its first instruction
    // counts as inside. The entry at 15a0 lies before that span.
    EXPECT_TRUE(in_loop(functions[1], 0x15b8));
    EXPECT_FALSE(in_loop(functions[1], 0x15a0));
    EXPECT_TRUE(in_loop(functions[2], 0x15f7));
}

TEST_F(Excerpt, FindsFunctionsByBaseName) {
    // Comparing addresses shows that the result points into the vector passed in, not at a copy.
    EXPECT_EQ(find_function(functions, "call_direct"), &functions[1]);
    EXPECT_EQ(find_function(functions, "call_direct(Counter*, unsigned int)"), &functions[1]);
    // The excerpt holds this function only as a [clone .part.0], which the plain lookup passes
    // over and find_clones returns.
    EXPECT_EQ(find_function(functions, "quick_sort_range"), nullptr);
    EXPECT_EQ(find_clones(functions, "quick_sort_range").size(), 1u);
    EXPECT_EQ(find_function(functions, "missing"), nullptr);
}

struct NameCase {
    const char* name;
    const char* base;
};

class BaseName : public ::testing::TestWithParam<NameCase> {};

TEST_P(BaseName, DropsParametersAndCloneSuffix) {
    EXPECT_EQ(base_name(GetParam().name), GetParam().base);
}

// The cases pin down which brackets and spaces matter. Only the last parameter list goes, with a
// trailing const, so operator()() const keeps its first pair of parentheses. A return type ends at
// a space outside angle brackets: the one in std::pair<int, long> does not count. The space in
// operator delete belongs to the name.
INSTANTIATE_TEST_SUITE_P(
    Names, BaseName,
    ::testing::Values(NameCase{"increment(int)", "increment"},
                      NameCase{"DerivedCounter::step_virtual()", "DerivedCounter::step_virtual"},
                      NameCase{"pi_digits(char*, unsigned int) [clone .cold]", "pi_digits"},
                      NameCase{"measure_inc()::{lambda()#1}::operator()() const",
                               "measure_inc()::{lambda()#1}::operator()"},
                      NameCase{"main", "main"}, NameCase{"qsort@plt", "qsort@plt"},
                      // A template function's name starts with its return type.
                      NameCase{"int (anonymous namespace)::run_passes<int>(int*, unsigned int, "
                               "unsigned int, char*)",
                               "(anonymous namespace)::run_passes<int>"},
                      NameCase{"char* digit_groups::write_group<long>(char*, char*, long) [clone "
                               ".isra.0]",
                               "digit_groups::write_group<long>"},
                      NameCase{"std::pair<int, long> split<unsigned long>(unsigned long)",
                               "split<unsigned long>"},
                      // Spaces that belong to the name stay.
                      NameCase{"(anonymous namespace)::release_node(TreeNode*)",
                               "(anonymous namespace)::release_node"},
                      NameCase{"operator delete(void*)", "operator delete"},
                      NameCase{"void* operator new<Small>(unsigned long)", "operator new<Small>"},
                      NameCase{"non-virtual thunk to Derived::step()",
                               "non-virtual thunk to Derived::step"}));

struct CloneCase {
    const char* name;
    const char* suffix;
};

class CloneSuffix : public ::testing::TestWithParam<CloneCase> {};

// Suffixes are joined in the order they appear, without brackets or the word clone; a name with
// none gives an empty string.
TEST_P(CloneSuffix, JoinsEveryCloneOfTheName) {
    EXPECT_EQ(clone_suffix(GetParam().name), GetParam().suffix);
}

INSTANTIATE_TEST_SUITE_P(
    Names, CloneSuffix,
    ::testing::Values(CloneCase{"tree_sort(int, int const*, unsigned int)", ""},
                      CloneCase{"tree_sort(int, int const*, unsigned int) [clone .cold]", ".cold"},
                      CloneCase{"f(int) [clone .constprop.0] [clone .isra.0]",
                                ".constprop.0.isra.0"}));

// The width is in bits, and 0 stands for an instruction that does not count as vector work.
struct VectorCase {
    const char* mnemonic;
    const char* operands;
    unsigned width;
};

// googletest finds this overload through the namespace of VectorCase and uses it to show the
// parameter; otherwise it would print the raw bytes of the struct.
void PrintTo(const VectorCase& value, std::ostream* out) {
    *out << value.mnemonic << " " << value.operands;
}

class VectorWidth : public ::testing::TestWithParam<VectorCase> {};

TEST_P(VectorWidth, CountsPackedWorkOnly) {
    // Only the mnemonic and operands are filled in, so the width has to follow from these two.
    Instruction instruction;
    instruction.mnemonic = GetParam().mnemonic;
    instruction.operands = GetParam().operands;
    EXPECT_EQ(vector_width(instruction), GetParam().width);
}

// Neither the register nor the mnemonic's ending decides alone. pminsd ends in sd like the scalar
// mulsd, yet gives 128. pxor counts with two different registers but gives 0 for %xmm0,%xmm0,
// which merely clears it. A plain register copy such as movapd gives 0, while a movups load or
// store counts. With mixed sizes the wider register wins: vcvtps2pd from %xmm0 to %ymm1 gives 256.
INSTANTIATE_TEST_SUITE_P(
    Instructions, VectorWidth,
    ::testing::Values(
        // Packed integer and floating-point work, loads and stores of packed data.
        VectorCase{"pminsd", "%xmm1,%xmm0", 128}, VectorCase{"paddd", "%xmm2,%xmm0", 128},
        VectorCase{"movdqu", "(%rsi,%rax,1),%xmm0", 128},
        VectorCase{"movups", "%xmm0,(%rdi,%rax,1)", 128},
        VectorCase{"pshufd", "$0xe,%xmm0,%xmm1", 128}, VectorCase{"mulpd", "%xmm1,%xmm0", 128},
        VectorCase{"vpminsd", "%ymm1,%ymm0,%ymm0", 256},
        VectorCase{"vbroadcastsd", "0x10(%rip),%ymm2", 256},
        VectorCase{"vcvtps2pd", "%xmm0,%ymm1", 256}, VectorCase{"vpaddd", "%zmm1,%zmm0,%zmm0", 512},
        VectorCase{"movhlps", "%xmm0,%xmm1", 128}, VectorCase{"pxor", "%xmm1,%xmm0", 128},
        // Scalar floating point and the idioms scalar code uses.
        VectorCase{"mulsd", "%xmm0,%xmm2", 0}, VectorCase{"vaddsd", "%xmm1,%xmm0,%xmm0", 0},
        VectorCase{"movsd", "0x13c4(%rip),%xmm1", 0}, VectorCase{"ucomisd", "%xmm1,%xmm0", 0},
        VectorCase{"cvtsi2sdl", "0x8(%rsp),%xmm0", 0}, VectorCase{"cvttsd2si", "%xmm0,%eax", 0},
        VectorCase{"movq", "%xmm0,%rax", 0}, VectorCase{"movd", "%eax,%xmm0", 0},
        VectorCase{"pxor", "%xmm0,%xmm0", 0}, VectorCase{"vxorps", "%xmm0,%xmm0,%xmm0", 0},
        VectorCase{"movapd", "%xmm0,%xmm1", 0}, VectorCase{"vmovdqa64", "%zmm0,%zmm1", 0},
        // No vector register at all.
        VectorCase{"add", "$0x1,%eax", 0}, VectorCase{"vzeroupper", "", 0}));

}  // namespace
