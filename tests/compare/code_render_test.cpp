// The renderings of a code comparison made up here: the --code tables exactly as printed, the
// code column of the figures, and the code in the JSON.
#include <gtest/gtest.h>

#include <string>

#include "code_table.h"
#include "comparison.h"
#include "json.h"
#include "json_check.h"
#include "json_output.h"
#include "terminal_output.h"

namespace {

// The values fill PartCode by position, so their order must match its fields. A part without
// vector bits keeps the 0, which the tables print as "none".
PartCode part(const std::string& name, const std::string& clone, std::uint64_t bytes,
              std::size_t instructions, unsigned vector_bits = 0) {
    return {name, clone, bytes, instructions, vector_bits};
}

// Builds the totals from the parts, so that the two cannot disagree in the expected tables. With
// no parts, nothing is added to the result's defaults, and the renderings show such a function as
// "inlined".
FunctionCode function(const std::string& name, std::vector<PartCode> parts,
                      std::vector<CallSites> calls) {
    FunctionCode result;
    result.name = name;
    for (const PartCode& each : parts) {
        // Sizes add up over the parts while the vector width is the widest of them: tree_sort in
        // the baseline gets 1273 + 16 = 1289 bytes, 340 + 4 = 344 instructions and max(128, 0) =
        // 128 bits.
        result.bytes += each.bytes;
        result.instructions += each.instructions;
        result.vector_bits = std::max(result.vector_bits, each.vector_bits);
    }
    // Moved only after the loop above has read the parts for the totals.
    result.parts = std::move(parts);
    result.calls = std::move(calls);
    return result;
}

// Five functions of two executables: the same call kernel, an inline function both inlined, a
// tree sort that the baseline split, a helper only the candidate kept out of line, a tail call.
std::vector<ExecutableCode> example_code() {
    // Without parts in either executable there is no code to compare, so its row ends in "-" and
    // its line in the calls says "inlined" once for both.
    const FunctionCode inlined = function("Counter::step", {}, {});
    ExecutableCode first;
    first.functions = {
        function("call_direct", {part("call_direct(Counter*, unsigned int)", "", 49, 20)},
                 {{"increment", 1, 0}}),
        inlined,
        function(
            "tree_sort",
            {part("tree_sort(int, int const*, unsigned int)", "", 1273, 340, 128),
             part("tree_sort(int, int const*, unsigned int) [clone .cold]", ".cold", 16, 4)},
            {{"operator new", 3, 0}, {"TreeNode::~TreeNode", 28, 0}, {"_Unwind_Resume", 1, 0}}),
        function("(anonymous namespace)::release_node", {}, {}),
        function("library_sort", {part("library_sort(int*, unsigned int)", "", 19, 4)},
                 {{"qsort", 1, 1}})};
    // The functions stand in the same order as in the first executable, because the flags in
    // same_functions below go by position. The empty callee name in tree_sort is the one printed
    // as "indirect".
    ExecutableCode second;
    second.functions = {
        function("call_direct", {part("call_direct(Counter*, unsigned int)", "", 49, 20)},
                 {{"increment", 1, 0}}),
        inlined,
        function("tree_sort", {part("tree_sort(int, int const*, unsigned int)", "", 301, 84, 256)},
                 {{"operator new", 3, 0}, {"", 2, 0}}),
        function("(anonymous namespace)::release_node",
                 {part("(anonymous namespace)::release_node(TreeNode*)", "", 30, 9)},
                 {{"operator delete", 1, 1}}),
        function("library_sort", {part("library_sort(int*, unsigned int)", "", 19, 4)},
                 {{"qsort", 1, 1}})};
    // The baseline's call kernel loop crosses a line, the candidate's lies within one.
    first.functions[0].short_loops = {{"call_direct", 0x1bb8, 0x1bc7}};
    // The end is the address after the last byte: 0x1bb8 to 0x1bc7 is 15 bytes, printed as ending
    // at 0x1bc6. Lines start at multiples of 0x40, so that loop runs across 0x1bc0, while this one
    // starts on the boundary 0x1ac0 and ends well before 0x1b00.
    second.functions[0].short_loops = {{"call_direct", 0x1ac0, 0x1acf}};
    // Sizes that differ by label show which row a number came from. Label 1 has 101 bytes in both,
    // to agree with its being marked as the same code below.
    for (std::size_t label = 0; label < label_count; ++label) {
        first.labels[label].bytes = 100 + label;
        second.labels[label].bytes = label == 1 ? 101 : 50 + label;
    }
    // The flags compare an executable with the baseline, so the baseline's own stay false. In the
    // candidate, call_direct and library_sort are marked, at positions 0 and 4. The function
    // inlined in both is not, as it has no code to be equal.
    first.same_functions = {false, false, false, false, false};
    second.same_functions = {true, false, false, false, true};
    second.same_labels[1] = true;
    return {first, second};
}

// The executables of a code comparison, named as given.
std::vector<Executable> named(const std::vector<ExecutableCode>& code,
                              const std::vector<std::string>& names) {
    // Pairs code and names by position, the first being the baseline. There must be at least one
    // name for each entry of code.
    std::vector<Executable> executables;
    for (std::size_t index = 0; index < code.size(); ++index) {
        Executable executable;
        executable.role = index == 0 ? Role::baseline : Role::candidate;
        executable.name = names[index];
        executable.code = code[index];
        executables.push_back(executable);
    }
    return executables;
}

// Goes by position too: the comparison needs at least as many executables as there are entries, in
// the same order, baseline first.
void set_code(Comparison& comparison, const std::vector<ExecutableCode>& code) {
    for (std::size_t index = 0; index < code.size(); ++index) {
        comparison.executables[index].code = code[index];
    }
}

TEST(RenderCode, PrintsSizesPartsAndCalls) {
    // The whole text is compared, so a change to any width, wording or blank line shows here. The
    // raw string starts with a line break, as the rendering does. The qualifier "(anonymous
    // namespace)::" is left out of the printed names.
    EXPECT_EQ(render_code_tables(named(example_code(), {"first", "second"})), R"text(
code of the kernels' functions: bytes, instructions and the widest vector register of each
               first (baseline)          second
function         bytes  instrs  vector     bytes  instrs  vector   code
call_direct         49      20  none          49      20  none     same
Counter::step  inlined       -  -        inlined       -  -        -
tree_sort         1289     344  128-bit      301      84  256-bit  differs
  .cold part        16       4  none           -       -  -
release_node   inlined       -  -             30       9  none     differs
library_sort        19       4  none          19       4  none     same

bytes: the size its symbol gives, padding excluded. instrs: its instructions. vector: the widest
register of its vector instructions (packed work on 128-bit %xmm, 256-bit %ymm, 512-bit %zmm
registers); none: scalar code only. inlined: no code of its own in that executable, the compiler
expanded it into its callers. A function split into parts (.cold, .part.N, .constprop.N, .isra.N)
counts all of them, each part on a line below. code: same where the candidate's code is byte for
byte the baseline's apart from addresses (each jump, call and %rip-relative access compared by what
it reaches).

calls: each callee, xN for N call sites; indirect: through a register or memory (a virtual call);
(tail): left by a jump. One line for all executables where they make the same calls, else one for
each.
function       calls
call_direct    increment
Counter::step  inlined
tree_sort      first   operator new x3, TreeNode::~TreeNode x28, _Unwind_Resume
               second  operator new x3, indirect x2
release_node   first   inlined
               second  operator delete (tail)
library_sort   qsort (tail)

short loops across 64-byte lines, as linked: a backward jump and its target, at most 32 bytes apart,
on two lines in one executable and in no loop of the function in the other (each loop's first and
last byte, and where the next line starts). Such a loop can run slower only by where it lies; the
comparison of figures measures that over layout variants.
  - call_direct: a loop of 32 bytes or less crosses a 64-byte line in first and none in second:
    call_direct 0x1bb8-0x1bc6 (15 bytes) across 0x1bc0
)text");
}

TEST(RenderCode, NamesTheCandidatesWithTheSameCode) {
    std::vector<ExecutableCode> code = example_code();
    code.push_back(code[1]);
    // The third executable starts as a copy of the second and then gets its own flags. call_direct
    // now matches the baseline only in B, so the row must name it, while library_sort matches in
    // both candidates and needs no names.
    code[2].same_functions = {false, false, true, false, true};
    // Clears the flag for label 1 that came with the copy.
    code[2].same_labels = {};
    const std::string text = render_code_tables(named(code, {"A", "B", "C"}));
    EXPECT_NE(text.find("\ncall_direct         49      20  none          49      20  none          "
                        "49      20  none     same in B\n"),
              std::string::npos)
        << text;
    // The line break right after "same" makes this match only a row that names no candidate, which
    // "same in B" cannot satisfy.
    EXPECT_NE(text.find("none     same\n"), std::string::npos) << text;
}

// Every executable's bytes for the row, "=" after a candidate whose code is the baseline's.
TEST(RenderCode, LabelCellsGiveEachExecutablesBytes) {
    std::vector<Executable> executables = named(example_code(), {"first", "second"});
    // Label 0 has 100 + 0 bytes against 50 + 0, and label 1 has 101 in both with its flag set.
    EXPECT_EQ(label_code_text(executables, 0), "100/50");
    EXPECT_EQ(label_code_text(executables, 1), "101/101=");
    // The sizes are still in place, so this shows that a problem alone turns the candidate's
    // figure into "-".
    executables[1].code->problem = "not an ELF file";
    EXPECT_EQ(label_code_text(executables, 0), "100/-");
}

// Both programs get the same figures, so each ratio is 1.000 and no verdict is clear, which leaves
// the code column as what tells the rows apart.
Comparison with_code() {
    Session session;
    session.created = "2026-01-02T03:04:05Z";
    session.runs = 6;
    session.reading_cost.batches.assign(13, 100);
    std::vector<Program> programs(2);
    for (std::size_t p = 0; p < 2; ++p) {
        programs[p].path = p == 0 ? "build/first/ccbench" : "build/second/ccbench";
        for (std::size_t round = 0; round < 6; ++round) {
            Figures figures{};
            for (std::size_t label = 0; label < label_count; ++label) {
                // The round is the only spread within a label: inc runs from 10000 to 10005 and
                // vinc from 20000 to 20005, the ranges the table below shows.
                figures[label] = static_cast<std::uint32_t>(10000 * (label + 1) + round);
            }
            programs[p].runs.push_back(figures);
        }
        programs[p].reading_cost = session.reading_cost;
    }
    Comparison comparison = compare(session, programs);
    // Has to follow compare(), which makes the executables that the code is attached to.
    set_code(comparison, example_code());
    return comparison;
}

TEST(RenderFigures, EndEachRowWithItsCodeBytes) {
    const std::string text = render_tables(with_code());
    EXPECT_NE(text.find(
                  "         first (baseline)       second                 second / first (paired, "
                  "low-third swap test)               code\n"
                  "label    median        min-max  median        min-max         ratio [96.8%]  "
                  "p (Bonferroni)  verdict                 bytes\n"
                  "inc       10002    10000-10005   10002    10000-10005  1.000 [1.000, 1.000]  "
                  "          1.00  no clear difference    100/50\n"
                  "vinc      20002    20000-20005   20002    20000-20005  1.000 [1.000, 1.000]  "
                  "          1.00  no clear difference  101/101=\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(
                  "\ncode bytes: each executable's machine code for the row, the timed kernel "
                  "and the functions it runs\n(ccbench-compare --code shows them); = after a "
                  "candidate's: its code is the baseline's, byte for\n"),
              std::string::npos)
        << text;
}

TEST(RenderFigures, LeaveTheColumnOutWhenNoCodeWasRead) {
    Comparison comparison = with_code();
    for (Executable& executable : comparison.executables) {
        executable.code->problem = "not an ELF file";
    }
    const std::string text = render_tables(comparison);
    EXPECT_EQ(text.find("code"), std::string::npos) << text;
    EXPECT_NE(text.find("p (Bonferroni)  verdict\n"), std::string::npos) << text;
}

TEST(RenderJson, HoldsTheCodeOfEachExecutable) {
    JsonValue root;
    std::string error;
    // Stops the test if the text does not parse, since the lookups below rely on the members being
    // there.
    ASSERT_TRUE(read_json(render_json(with_code()), root, error)) << error;
    const JsonValue& first = *root.find("executables")->array.at(0).find("code");
    EXPECT_EQ(first.find("problem")->string, "");
    // Functions keep the order of example_code(), so index 2 is tree_sort, with its totals over
    // both parts.
    const JsonValue& tree_sort = first.find("functions")->array.at(2);
    EXPECT_EQ(tree_sort.find("name")->string, "tree_sort");
    EXPECT_FALSE(tree_sort.find("inlined")->boolean);
    EXPECT_EQ(tree_sort.find("bytes")->number, 1289);
    EXPECT_EQ(tree_sort.find("vector_bits")->number, 128);
    EXPECT_EQ(tree_sort.find("parts")->array.at(1).find("clone")->string, ".cold");
    EXPECT_EQ(tree_sort.find("calls")->array.at(1).find("sites")->number, 28);
    EXPECT_TRUE(first.find("functions")->array.at(1).find("inlined")->boolean);
    // Label 3 of the baseline: 100 + 3.
    EXPECT_EQ(first.find("labels")->array.at(3).find("bytes")->number, 103);
    const JsonValue& second = *root.find("executables")->array.at(1).find("code");
    // The empty callee name of the indirect calls becomes null in the JSON, not an empty string.
    EXPECT_EQ(second.find("functions")->array.at(2).find("calls")->array.at(1).find("callee")->type,
              JsonValue::Type::null);
    const JsonValue& compared = root.find("comparisons")->array.at(0);
    EXPECT_FALSE(compared.find("rows")->array.at(0).find("same_code")->boolean);
    EXPECT_TRUE(compared.find("rows")->array.at(1).find("same_code")->boolean);
    const std::vector<JsonValue>& same = compared.find("same_code_functions")->array;
    // Only the flagged functions are listed, by name and in their order. The size is asserted
    // first because the lines below index into the list.
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[0].string, "call_direct");
    EXPECT_EQ(same[1].string, "library_sort");
}

TEST(RenderJson, SaysWhenTheCodeWasNotRead) {
    Comparison comparison = with_code();
    // Only the candidate loses its code. Its flag for label 1 is still set, yet same_code must be
    // null, neither true nor false, as nothing was compared.
    comparison.executables[1].code->problem = "a saved baseline";
    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(render_json(comparison), root, error)) << error;
    EXPECT_EQ(root.find("executables")->array.at(1).find("code")->find("problem")->string,
              "a saved baseline");
    EXPECT_EQ(
        root.find("comparisons")->array.at(0).find("rows")->array.at(1).find("same_code")->type,
        JsonValue::Type::null);
    for (Executable& executable : comparison.executables) {
        // Code that was never asked for differs from code that could not be read: here "code"
        // itself is null, while above it is an object that holds the problem.
        executable.code.reset();
    }
    ASSERT_TRUE(read_json(render_json(comparison), root, error)) << error;
    EXPECT_EQ(root.find("executables")->array.at(0).find("code")->type, JsonValue::Type::null);
}

}  // namespace
