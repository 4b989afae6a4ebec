// The short loops that cross a 64-byte line, read from disassembly made up here: the loop of the
// call kernel as g++ placed it (across a line) and as clang did (within one), a loop too long
// for the hint, a forward jump, and the hint for a pair of builds with the text it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "line_crossing.h"
#include "line_hints.h"

namespace {

// call_direct with its loop "call increment; ...; jne" of 15 bytes starting at `loop`, placed
// with the function `loop - 0x18` bytes in: objdump's text and each function's size.
ProgramCode call_kernel(std::uint64_t loop) {
    const std::uint64_t start = loop - 0x18;
    auto hex = [](std::uint64_t value) {
        char text[32];
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
        return std::string(text);
    };
    const std::string name = "call_direct(Counter*, unsigned int)";
    const std::string text =
        hex(start) + " <" + name + ">:\n" + "    " + hex(start) + ":\ttest   %esi,%esi\n" + "    " +
        hex(start + 2) + ":\tje     " + hex(start + 0x30) + " <" + name + "+0x30>\n" + "    " +
        hex(start + 4) + ":\tpush   %rbp\n" + "    " + hex(loop) + ":\tcall   " +
        hex(start + 0x1000) + " <increment(int)>\n" + "    " + hex(loop + 5) +
        ":\tmov    %eax,0x8(%rbp)\n" + "    " + hex(loop + 8) + ":\tmov    %eax,%edi\n" + "    " +
        hex(loop + 10) + ":\tsub    $0x1,%ebx\n" + "    " + hex(loop + 13) + ":\tjne    " +
        hex(loop) + " <" + name + "+0x18>\n" + "    " + hex(loop + 15) + ":\tjmp    " +
        hex(start + 4) + " <" + name + "+0x4>\n" + "    " + hex(loop + 17) + ":\tret\n";
    ProgramCode code;
    code.functions = parse_disassembly(text);
    code.sizes = {0x18 + 18};
    return code;
}

std::vector<LoopSpan> loops(std::uint64_t loop) {
    return short_loops(call_kernel(loop), {0}, "call_direct");
}

TEST(ShortLoops, AreTheBackwardJumpsOfAtMostHalfALine) {
    // The jne back 15 bytes is a short loop; the jmp back 37 bytes, to the push, is too long for
    // the hint; the forward je is no loop.
    const std::vector<LoopSpan> found = loops(0x1bb8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start, 0x1bb8u);
    EXPECT_EQ(found[0].end, 0x1bc7u);
    EXPECT_EQ(found[0].function, "call_direct");
    EXPECT_TRUE(crosses_line(found[0]));
    EXPECT_EQ(line_cut(found[0]), 0x1bc0u);
}

struct Placement {
    const char* name;
    std::uint64_t first_loop;
    std::uint64_t second_loop;
    LineHint hint;
    std::string text;
};

class LineCrossing : public ::testing::TestWithParam<Placement> {};

TEST_P(LineCrossing, IsHintedWhenOnlyOneBuildCrosses) {
    const Placement& p = GetParam();
    const std::vector<LoopSpan> first = loops(p.first_loop);
    const std::vector<LoopSpan> second = loops(p.second_loop);
    EXPECT_EQ(line_hint(first, second), p.hint);
    EXPECT_EQ(line_hint_text(first, second, "first", "second"), p.text);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, LineCrossing,
    ::testing::Values(
        // g++'s placement against clang's.
        Placement{"FirstOnly", 0x1bb8, 0x1ad8, LineHint::first,
                  "a loop of 32 bytes or less crosses a 64-byte line in first and none in second: "
                  "call_direct 0x1bb8-0x1bc6 (15 bytes) across 0x1bc0"},
        Placement{"SecondOnly", 0x1ad8, 0x2f3a, LineHint::second,
                  "a loop of 32 bytes or less crosses a 64-byte line in second and none in first: "
                  "call_direct 0x2f3a-0x2f48 (15 bytes) across 0x2f40"},
        Placement{"Both", 0x1bb8, 0x2f3a, LineHint::both, ""},
        Placement{"Neither", 0x1ad8, 0x2f08, LineHint::neither, ""}),
    [](const ::testing::TestParamInfo<Placement>& info) { return info.param.name; });

// g++'s insertion sort as counted: the hot inner loop lies within one line, the tail of the outer
// loop, reached once per element, crosses one; clang's loops cross none.
struct Counted {
    const char* name;
    std::uint64_t inner_start;  // the inner loop, 22 bytes
    LineHint hint;
    std::string text;
};

class CountedCrossing : public ::testing::TestWithParam<Counted> {};

TEST_P(CountedCrossing, NamesOnlyAHotLoop) {
    const Counted& p = GetParam();
    CodeCosts costs;
    // Per call of 1000: the inner loop's instructions run 4,100,000 times, the tail's 8,000.
    for (std::uint64_t address = p.inner_start; address < p.inner_start + 22; address += 2) {
        costs.by_instruction[address] = 410000000;
    }
    for (std::uint64_t address = 0x1f2e; address < 0x1f4d; address += 4) {
        costs.by_instruction[address] = 1000000;
    }
    std::vector<LoopSpan> first = {{"insertion_sort", p.inner_start, p.inner_start + 22,
                                    std::nullopt},
                                   {"insertion_sort", 0x1f2e, 0x1f4d, std::nullopt}};
    const std::vector<LoopSpan> second = {{"insertion_sort", 0x1e90, 0x1ea8, std::nullopt}};
    count_loops(first, costs);
    ASSERT_TRUE(first[0].executed.has_value());
    EXPECT_EQ(*first[0].executed, std::uint64_t{11} * 410000000);
    EXPECT_EQ(*first[1].executed, std::uint64_t{8} * 1000000);
    const std::uint64_t row = 4600000000;  // the row's instructions over the run
    EXPECT_TRUE(cold_loop(first[1], row));
    EXPECT_FALSE(cold_loop(first[0], row));
    EXPECT_FALSE(cold_loop(first[1], 0));  // not counted: not known to be cold
    EXPECT_EQ(line_hint(first, second, row, row), p.hint);
    EXPECT_EQ(line_hint_text(first, second, "first", "second", row, row), p.text);
    // Without the counts every crossing loop is named, cold or not.
    EXPECT_EQ(line_hint(first, second), LineHint::first);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, CountedCrossing,
    ::testing::Values(
        Counted{"OnlyTheColdTailCrosses", 0x1f18, LineHint::neither, ""},
        // Moved to cross a line itself: named, with its share; the cold tail is not.
        Counted{"TheHotLoopCrosses", 0x1ef8, LineHint::first,
                "a hot loop of 32 bytes or less crosses a 64-byte line in first and none in "
                "second: insertion_sort 0x1ef8-0x1f0d (22 bytes, 98% of the row's instructions) "
                "across 0x1f00"}),
    [](const ::testing::TestParamInfo<Counted>& info) { return info.param.name; });

}  // namespace
