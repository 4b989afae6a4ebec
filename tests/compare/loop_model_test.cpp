// The model of a hot loop: objdump's text made into assembly, llvm-mca's output read back (fixed
// text, as llvm-mca 14 prints it for -mcpu=znver3), the real llvm-mca on two loops, and the
// measured side and the builds' ratios.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "llvm_mca.h"
#include "loop_assembly.h"
#include "loop_figures.h"
#include "test_files.h"

namespace {

// As objdump -d -C -w --no-show-raw-insn prints them (binutils 2.40), cut to the loops: g++'s
// descent of the tree sort, whose loop from +0xad to +0xc4 has two exits (a jg back out of it
// and a jge forward), a loop with %rip-relative constants and prefixes, and loops that cannot be
// modelled.
constexpr const char* excerpt =
    "0000000000002940 <tree_sort(int, int const*, unsigned int)>:\n"
    "    29e0:\tlea    0x8(%rdx),%rcx\n"
    "    29e4:\tmov    0x8(%rdx),%rdx\n"
    "    29e8:\ttest   %rdx,%rdx\n"
    "    29eb:\tje     2a06 <tree_sort(int, int const*, unsigned int)+0xc6>\n"
    "    29ed:\tmov    (%rdx),%ecx\n"
    "    29ef:\tcmp    %ecx,%ebx\n"
    "    29f1:\tjg     29e0 <tree_sort(int, int const*, unsigned int)+0xa0>\n"
    "    29f3:\tjge    2db8 <tree_sort(int, int const*, unsigned int)+0x478>\n"
    "    29f9:\tlea    0x10(%rdx),%rcx\n"
    "    29fd:\tmov    0x10(%rdx),%rdx\n"
    "    2a01:\ttest   %rdx,%rdx\n"
    "    2a04:\tjne    29ed <tree_sort(int, int const*, unsigned int)+0xad>\n"
    "    2a06:\tadd    $0x4,%rbp\n"
    "\n"
    "0000000000003c50 <root_search(unsigned int)>:\n"
    "    3ca0:\tmovapd %xmm12,%xmm0\n"
    "    3ca5:\tmovsd  0x66b(%rip),%xmm5        # 4318 <__digits+0x118>\n"
    "    3cad:\tlock addl $0x1,(%rdi)\n"
    "    3cb2:\tmulsd  -0x69b(%rip),%xmm0        # 3620 <__digits+0x160>\n"
    "    3cba:\tbnd jmp 3cc0 <root_search(unsigned int)+0x70>\n"
    "    3cc0:\tdata16 cs nopw 0x0(%rax,%rax,1)\n"
    "    3ccb:\tcmp    %eax,%edx\n"
    "    3ccd:\tjne    3ca0 <root_search(unsigned int)+0x50>\n"
    "\n"
    "00000000000015a0 <call_direct(Counter*, unsigned int)>:\n"
    "    15b8:\tcall   1860 <increment(int)>\n"
    "    15bd:\tmov    %eax,0x8(%rbp)\n"
    "    15c2:\tsub    $0x1,%ebx\n"
    "    15c5:\tjne    15b8 <call_direct(Counter*, unsigned int)+0x18>\n"
    "    15c7:\tcall   *(%rax)\n"
    "    15c9:\t(bad)\n"
    "    15ca:\tjne    15c7 <call_direct(Counter*, unsigned int)+0x27>\n"
    "    15cc:\tjne    15c9 <call_direct(Counter*, unsigned int)+0x29>\n";

// Parses the excerpt anew for each test. LoopRefusal builds on this fixture too, so its cases read
// the same three functions.
class LoopConversion : public ::testing::Test {
protected:
    // In the order of the excerpt: 0 is tree_sort, 1 is root_search and 2 is call_direct. The
    // tests pick a function by this index, so a function added to the excerpt belongs at the end.
    std::vector<Function> functions = parse_disassembly(excerpt);
};

// A branch whose target lies outside the range has no line of its own to land on, so the
// conversion gives it a label behind the last instruction. That holds for the jg to 0x29e0 as
// well, although its target lies before the loop: within the model, both kinds of exit simply
// leave the body.
TEST_F(LoopConversion, AimsBranchesAtLabelsInsideAndAfterTheLoop) {
    // Both bounds are addresses at which instructions start, and the last is included: 0x2a04 is
    // the jne itself, not the byte after it.
    const Result<LoopAssembly> loop = loop_assembly(functions[0], 0x29ed, 0x2a04);
    ASSERT_TRUE(loop) << loop.error();
    // The branch back lands on the first instruction; both exits on labels after the loop.
    EXPECT_EQ(loop->text,
              ".L29ed:\n"
              "\tmov (%rdx),%ecx\n"
              "\tcmp %ecx,%ebx\n"
              "\tjg .L29e0\n"
              "\tjge .L2db8\n"
              "\tlea 0x10(%rdx),%rcx\n"
              "\tmov 0x10(%rdx),%rdx\n"
              "\ttest %rdx,%rdx\n"
              "\tjne .L29ed\n"
              ".L29e0:\n"
              ".L2db8:\n");
    // One address per instruction and none for the labels, so entry i belongs to instruction i of
    // the text. The eight entries match its eight instruction lines.
    EXPECT_EQ(loop->addresses, (std::vector<std::uint64_t>{0x29ed, 0x29ef, 0x29f1, 0x29f3, 0x29f9,
                                                           0x29fd, 0x2a01, 0x2a04}));
}

// The range is eight instructions with a branch to an address inside it, 0x3cc0. This target needs
// a label in the middle of the text, where the exits of the test above get theirs at the end.
TEST_F(LoopConversion, KeepsRipRelativeOperandsAndThePrefixesThatCount) {
    const Result<LoopAssembly> loop = loop_assembly(functions[1], 0x3ca0, 0x3ccd);
    ASSERT_TRUE(loop) << loop.error();
    // The displacement stays, objdump's note of the address goes; "lock" stays, "bnd" and the
    // padding's "data16 cs" go; a branch inside the loop lands on a label before its target.
    EXPECT_EQ(loop->text,
              ".L3ca0:\n"
              "\tmovapd %xmm12,%xmm0\n"
              "\tmovsd 0x66b(%rip),%xmm5\n"
              "\tlock addl $0x1,(%rdi)\n"
              "\tmulsd -0x69b(%rip),%xmm0\n"
              "\tjmp .L3cc0\n"
              ".L3cc0:\n"
              "\tnopw 0x0(%rax,%rax,1)\n"
              "\tcmp %eax,%edx\n"
              "\tjne .L3ca0\n");
}

// A range of call_direct that must be refused, with the whole error expected. Start and end are
// the addresses of the first and last instruction, as loop_assembly takes them.
struct Unmodelled {
    const char* name;
    std::uint64_t start;
    std::uint64_t end;
    const char* message;
};

// LoopConversion is already a ::testing::Test, so the parameter comes from WithParamInterface:
// TestWithParam would bring in a second Test base.
class LoopRefusal : public LoopConversion, public ::testing::WithParamInterface<Unmodelled> {};

TEST_P(LoopRefusal, SaysWhy) {
    const Result<LoopAssembly> loop = loop_assembly(functions[2], GetParam().start, GetParam().end);
    // Stops here if the loop was converted after all, since there is then no error to compare.
    ASSERT_FALSE(loop);
    EXPECT_EQ(loop.error(), GetParam().message);
}

// The offsets in the messages count from the function's start at 0x15a0: the call at 0x15b8 is at
// +0x18, the undecoded instruction at 0x15c9 at +0x29. The range of IndirectCall holds that
// undecoded instruction too, but the call comes first and is the one reported. NoSuchRange starts
// at 0x15b9, one byte into the call, where no instruction begins.
INSTANTIATE_TEST_SUITE_P(
    Loops, LoopRefusal,
    ::testing::Values(
        Unmodelled{"DirectCall", 0x15b8, 0x15c5,
                   "it calls increment (at +0x18): llvm-mca models a call as a fixed latency, not "
                   "the function called"},
        Unmodelled{"IndirectCall", 0x15c7, 0x15ca,
                   "it calls through *(%rax) (at +0x27): llvm-mca models a call as a fixed "
                   "latency, not the function called"},
        Unmodelled{"Undecoded", 0x15c9, 0x15cc,
                   "objdump could not decode the instruction at +0x29"},
        Unmodelled{"NoSuchRange", 0x15b9, 0x15c5,
                   "no loop of call_direct(Counter*, unsigned int) from +0x19 to +0x25"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reads a saved llvm-mca output. An empty text is reported here under the file's name, so that a
// missing fixture is not mistaken for a parsing error. It is an EXPECT because an ASSERT cannot be
// used in a function that returns a value.
std::string fixture(const std::string& name) {
    const std::string text = file_text(std::string(MCA_FIXTURES) + "/" + name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

// A saved output and what must be read from it. The instruction count is an input: the parser
// holds it against the count that llvm-mca reports.
struct Output {
    const char* name;
    const char* file;
    std::size_t instructions;
    double cycles;
    double throughput_bound;
    LoopBound bound;
    double bound_percent;
    // Positions in the loop's body, counted from 0. The step at index i of the chain has its kind
    // of dependency at index i below; the first step has an empty one, as no step of the chain
    // comes before it.
    std::vector<std::size_t> chain;
    std::vector<std::string> dependencies;
    std::vector<std::string> resources;
};

class McaReading : public ::testing::TestWithParam<Output> {};

// The chain is split into two lists before the comparison, so that a failure shows all its
// positions or all its dependencies at once.
TEST_P(McaReading, TakesTheFiguresAndTheBound) {
    const Output& expected = GetParam();
    const Result<LoopAnalysis> analysis =
        parse_mca_output(fixture(expected.file), expected.instructions);
    ASSERT_TRUE(analysis) << analysis.error();
    EXPECT_DOUBLE_EQ(analysis->cycles_per_iteration, expected.cycles);
    EXPECT_DOUBLE_EQ(analysis->throughput_bound, expected.throughput_bound);
    EXPECT_EQ(analysis->bound, expected.bound);
    EXPECT_DOUBLE_EQ(analysis->bound_percent, expected.bound_percent);
    std::vector<std::size_t> chain;
    std::vector<std::string> dependencies;
    for (const ChainStep& step : analysis->chain) {
        chain.push_back(step.instruction);
        dependencies.push_back(step.dependency);
    }
    EXPECT_EQ(chain, expected.chain);
    EXPECT_EQ(dependencies, expected.dependencies);
    EXPECT_EQ(analysis->resources, expected.resources);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, McaReading,
    ::testing::Values(
        // clang's branch-free descent: the chain runs from the child's load through the
        // comparison and the cmovg that picks the next child, and stops where the load comes round.
        Output{"BranchFreeDescent",
               "branch_free_descent.txt",
               9,
               14.005,
               1.7,
               LoopBound::dependency,
               96.84,
               {6, 2, 5},
               {"", "REGISTER", "REGISTER"},
               {}},
        // g++'s: the next node's load feeds the comparison and its branch.
        Output{"BranchingDescent",
               "branching_descent.txt",
               8,
               5.006,
               1.5,
               LoopBound::dependency,
               98.68,
               {5, 0, 1, 2},
               {"", "REGISTER", "REGISTER", "REGISTER"},
               {}},
        // Six independent multiplications: one unit's pressure, no chain.
        Output{"Multiplications",
               "multiplications.txt",
               8,
               6.005,
               6.0,
               LoopBound::resource,
               33.11,
               {},
               {},
               {"Zn3ALU1"}},
        Output{"ZeroIdioms", "zero_idioms.txt", 3, 0.501, 0.5, LoopBound::none, 0, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture holds 8 instructions, and 8000 over 1000 iterations is 8, so asking for 9 must fail.
// Without this check, the figures of a shortened loop would pass for those of the whole one.
TEST(McaReading, RefusesAnOutputThatLeftAnInstructionOut) {
    // llvm-mca skips a line it cannot read and models the rest.
    const Result<LoopAnalysis> analysis = parse_mca_output(fixture("branching_descent.txt"), 9);
    ASSERT_FALSE(analysis);
    EXPECT_EQ(analysis.error(),
              "llvm-mca simulated 8000 instructions in 1000 iterations, not the loop's 9 in each: "
              "it left some out");
    // An output without the summary must give an error too, not an analysis full of zeros.
    const Result<LoopAnalysis> empty =
        parse_mca_output("error: no assembly instructions found.\n", 1);
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(),
              "llvm-mca's output has no summary (Iterations, Instructions, Total "
              "Cycles, Block RThroughput)");
}

// Counts that are no counts ("inf" iterations and instructions agree with any loop) are refused.
TEST(McaReading, RefusesCountsThatAreNotCounts) {
    const Result<LoopAnalysis> endless = parse_mca_output(
        "Iterations:        inf\nInstructions:      inf\nTotal Cycles:      6005\n"
        "Block RThroughput: 6.0\n",
        8);
    ASSERT_FALSE(endless);
    EXPECT_EQ(endless.error(), "llvm-mca's summary gives iterations as inf, not a count");
    const Result<LoopAnalysis> fraction = parse_mca_output(
        "Iterations:        1000\nInstructions:      8000.5\nTotal Cycles:      6005\n"
        "Block RThroughput: 6.0\n",
        8);
    ASSERT_FALSE(fraction);
    EXPECT_EQ(fraction.error(), "llvm-mca's summary gives instructions as 8000.5, not a count");
}

struct ModelCase {
    const char* name;
    double cycles;
    double throughput_bound;
    double bound_percent;
    std::size_t instructions;
    ModelFault fault;
};

class ModelCost : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelCost, IsOneTheLoopsInstructionsAllow) {
    ModelledLoop model;
    model.cycles_per_iteration = GetParam().cycles;
    model.throughput_bound = GetParam().throughput_bound;
    model.bound_percent = GetParam().bound_percent;
    EXPECT_EQ(model_fault(model, GetParam().instructions), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    Figures, ModelCost,
    ::testing::Values(
        ModelCase{"TheDescent", 5.006, 1.5, 98.68, 8, ModelFault::none},
        ModelCase{"InfiniteCycles", INFINITY, 1.5, 0, 8, ModelFault::cycles_not_positive},
        ModelCase{"NoCycles", 0, 1.5, 0, 8, ModelFault::cycles_not_positive},
        ModelCase{"CyclesNotANumber", NAN, 1.5, 0, 8, ModelFault::cycles_not_positive},
        ModelCase{"NegativeCycles", -5, 1.5, 0, 8, ModelFault::cycles_not_positive},
        // From 1/64 to 1000 cycles for each instruction.
        ModelCase{"TheFewest", 0.125, 0.125, 0, 8, ModelFault::none},
        ModelCase{"FewerThanTheFewest", 0.12, 0.12, 0, 8, ModelFault::too_few_cycles},
        ModelCase{"TheMost", 8000, 1.5, 0, 8, ModelFault::none},
        ModelCase{"MoreThanTheMost", 8001, 1.5, 0, 8, ModelFault::too_many_cycles},
        ModelCase{"AQuadrillion", 1e15, 1.5, 0, 8, ModelFault::too_many_cycles},
        ModelCase{"InfiniteBound", 5, INFINITY, 0, 8, ModelFault::bound_not_positive},
        ModelCase{"NoBound", 5, 0, 0, 8, ModelFault::bound_not_positive},
        ModelCase{"ShareOverAll", 5, 1.5, 100.5, 8, ModelFault::share_not_a_percent},
        ModelCase{"ShareBelowNone", 5, 1.5, -1, 8, ModelFault::share_not_a_percent},
        ModelCase{"ShareNotANumber", 5, 1.5, NAN, 8, ModelFault::share_not_a_percent}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(McaReading, TakesTheFirstErrorWithItsLine) {
    const std::string assembly = ".L1:\n\tmov (%rdx),%ecx\n\tbnd jmp .L1\n";
    const std::pair<std::string, std::string> errors[] = {
        // The file name may hold colons of its own.
        {"/tmp/x:y/ccbench-compare-loop-a1.s:3:5: error: unexpected token in argument list\n"
         "bnd jmp .L1\n    ^\n/tmp/x:y/ccbench-compare-loop-a1.s:2:1: error: another\n",
         "llvm-mca cannot read \"bnd jmp .L1\": unexpected token in argument list"},
        {"error: no assembly instructions found.\n",
         "llvm-mca cannot read the loop: no assembly instructions found."},
        // A line the assembly does not have is not shown as one it has.
        {"/tmp/loop.s:9:1: error: unexpected token\n",
         "llvm-mca cannot read the loop: unexpected token"},
    };
    for (const auto& [err, message] : errors) {
        const Status read = check_mca_errors(err, assembly);
        EXPECT_FALSE(read) << err;
        EXPECT_EQ(read.error(), message);
    }
    EXPECT_TRUE(
        check_mca_errors("warning: found a return instruction in the input assembly sequence.\n",
                         assembly));
}

// The CPU name LLVM detected, the processor's own name, the model to choose from them, and whether
// the reason must admit that the host is not known.
struct Host {
    const char* host_cpu;
    const char* processor_name;
    const char* mcpu;
    bool fallback;
};

// A host CPU that llvm-mca can model is taken as it is; otherwise the maker is read from the
// processor's name.
class McaHost : public ::testing::TestWithParam<Host> {};

TEST_P(McaHost, IsTheHostOrTheMakersNewestModel) {
    const McaProcessor chosen = mca_processor(GetParam().host_cpu, GetParam().processor_name);
    EXPECT_EQ(chosen.name, GetParam().mcpu);
    EXPECT_EQ(chosen.reason.find("does not know") != std::string::npos, GetParam().fallback)
        << chosen.reason;
}

// "(unknown)", "generic" and an empty name all lead to the fallback. It depends on the maker:
// znver3 for AMD, icelake-server for Intel, and plain x86-64 when the processor's name tells
// neither.
INSTANTIATE_TEST_SUITE_P(
    Hosts, McaHost,
    ::testing::Values(Host{"znver2", "AMD EPYC 7B12", "znver2", false},
                      Host{"skylake-avx512", "Intel(R) Xeon(R) Platinum 8272CL CPU @ 2.60GHz",
                           "skylake-avx512", false},
                      // A Zen 5 under a hypervisor that names it "AMD EPYC": newer than LLVM 14.
                      Host{"(unknown)", "AMD EPYC", "znver3", true},
                      Host{"generic", "Intel(R) Xeon(R) 6980P", "icelake-server", true},
                      Host{"", "unknown", "x86-64", true}));

// Only the value after "Host CPU:" is taken, without the line's end. A text lacking that line
// gives an empty name, which mca_processor answers with a fallback, as the last case above shows.
TEST(McaHost, IsNamedByTheVersionText) {
    EXPECT_EQ(host_cpu_of("LLVM (http://llvm.org/):\n  LLVM version 14.0.6\n  Optimized build.\n"
                          "  Default target: x86_64-pc-linux-gnu\n  Host CPU: znver3\n"),
              "znver3");
    EXPECT_EQ(host_cpu_of("Debian LLVM version 14.0.6\n"), "");
}

// Two loops over the same nodes: the first follows each node's link, so each load waits for the
// one before; the second walks an array by index, and its loads wait on nothing.
constexpr const char* two_loops =
    "0000000000001200 <walks(Node*, int const*, unsigned long)>:\n"
    "    1200:\tmov    0x8(%rax),%rax\n"
    "    1204:\tadd    (%rax),%ecx\n"
    "    1206:\ttest   %rax,%rax\n"
    "    1209:\tjne    1200 <walks(Node*, int const*, unsigned long)>\n"
    "    1210:\tmov    (%rdi,%rdx,4),%esi\n"
    "    1213:\tadd    %esi,%ecx\n"
    "    1215:\tadd    $0x1,%rdx\n"
    "    1219:\tcmp    %rdx,%r8\n"
    "    121c:\tjne    1210 <walks(Node*, int const*, unsigned long)+0x10>\n";

TEST(RealMca, PutsTheLoopThroughALoadBehindTheOther) {
    const Result<std::string> tool = find_llvm_mca();
    ASSERT_TRUE(tool) << tool.error() << "; .ci/install-tools installs it";
    const std::vector<Function> functions = parse_disassembly(two_loops);
    const Result<LoopAssembly> chasing = loop_assembly(functions[0], 0x1200, 0x1209);
    const Result<LoopAssembly> walking = loop_assembly(functions[0], 0x1210, 0x121c);
    ASSERT_TRUE(chasing && walking);
    bool timed_out = false;
    const Result<LoopAnalysis> first = run_llvm_mca(*tool, chasing->text, 4, "znver3", timed_out);
    const Result<LoopAnalysis> second = run_llvm_mca(*tool, walking->text, 5, "znver3", timed_out);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(second) << second.error();
    EXPECT_GT(first->cycles_per_iteration, 2 * second->cycles_per_iteration);
    // Bound by the chain through the link's load, far above what its resources allow.
    EXPECT_EQ(first->bound, LoopBound::dependency);
    ASSERT_FALSE(first->chain.empty());
    EXPECT_EQ(first->chain.front().instruction, 0u);
    EXPECT_GT(first->cycles_per_iteration, 2 * first->throughput_bound);
}

TEST(RealMca, NamesTheLineItCannotRead) {
    const Result<std::string> tool = find_llvm_mca();
    ASSERT_TRUE(tool) << tool.error();
    bool timed_out = false;
    const Result<LoopAnalysis> analysis =
        run_llvm_mca(*tool, ".L1:\n\tmov (%rdx),%ecx\n\tfrobnicate %eax\n\tjne .L1\n", 3, "znver3",
                     timed_out);
    ASSERT_FALSE(analysis);
    EXPECT_EQ(
        analysis.error(),
        "llvm-mca cannot read \"frobnicate %eax\": invalid instruction mnemonic 'frobnicate'");
}

// A loop figures with the model and the measurement given.
HotLoopFigures loop(double cycles, double iterations, double ticks_per_call, double share,
                    LoopBound bound = LoopBound::dependency) {
    HotLoopFigures figures;
    figures.function = "tree_sort";
    figures.model.cycles_per_iteration = cycles;
    figures.model.bound = bound;
    figures.measured.iterations_per_call = iterations;
    figures.measured.ticks_per_call = ticks_per_call;
    figures.measured.time_share = share;
    // The same sum as measure_loop makes: 1000 ticks per call with a share of 0.9 over 100
    // iterations is 9 ticks per iteration.
    figures.measured.ticks_per_iteration = ticks_per_call * share / iterations;
    return figures;
}

// The calls turn the total count into passes per call: 523776000 / 1000 = 523776. The share is 920
// of 1000 samples, so 1196000 of the 1300000 ticks per call fall to the loop, about 2.28 per pass.
TEST(LoopMeasurement, TakesIterationsFromTheBranchBackAndTicksFromTheShare) {
    // 523776 passes of the branch back in 1000 calls, 92% of the row's samples in the loop.
    const MeasuredLoop measured =
        measure_loop(std::uint64_t{523776000}, 1000, 920, 1000, 1300000.0);
    ASSERT_TRUE(measured.measured()) << measured.problem;
    EXPECT_DOUBLE_EQ(measured.iterations_per_call, 523776);
    EXPECT_DOUBLE_EQ(measured.time_share, 0.92);
    EXPECT_DOUBLE_EQ(measured.ticks_per_iteration, 1300000.0 * 0.92 / 523776);
}

// A count or a net figure that failed hands on its own reason unchanged. A count of zero is a
// valid number but must be stopped as well, since the ticks are divided by the iterations.
TEST(LoopMeasurement, SaysWhatIsMissing) {
    EXPECT_EQ(measure_loop(failure("no counts (--no-count)"), 1000, 9, 10, 5.0).problem,
              "no counts (--no-count)");
    EXPECT_EQ(measure_loop(std::uint64_t{0}, 1000, 9, 10, 5.0).problem,
              "callgrind counted no pass through its branch back in the row's measurement");
    EXPECT_EQ(measure_loop(std::uint64_t{10}, 10, 9, 10,
                           failure("its net figure is not above zero"))
                  .problem,
              "its net figure is not above zero");
}

// Both ratios are the candidate's cost over the baseline's, so above 1 the candidate is the slower
// one.
struct Ratios {
    const char* name;
    HotLoopFigures baseline;
    HotLoopFigures candidate;
    double modelled;
    double measured;
    LoopAgreement agreement;
};

// The verdict needs both ratios: whether each departs from 1, whether they do so in the same
// direction, and how far the model's goes compared with the measured one.
class LoopComparison : public ::testing::TestWithParam<Ratios> {};

TEST_P(LoopComparison, WeighsTheModelAgainstTheMeasurement) {
    const LoopRatios ratios = compare_loops(GetParam().baseline, GetParam().candidate);
    ASSERT_TRUE(ratios.compared()) << static_cast<int>(ratios.gap);
    EXPECT_NEAR(ratios.modelled, GetParam().modelled, 1e-9);
    EXPECT_NEAR(ratios.measured, GetParam().measured, 1e-9);
    EXPECT_EQ(ratios.agreement, GetParam().agreement);
}

// In Explained the model gives 14 / 5 = 2.8 and the measurement (2430 * 1.0) / (1000 * 0.9) = 2.7.
// The costs are those of a whole call, not of one iteration: in PerCallOfTheLoop, 20 * 100 cycles
// against 5 * 400 give 1.0, where single iterations would give 4. OtherWay has 0.6 against 1.5, on
// opposite sides of 1, so the model explains nothing of the difference.
INSTANTIATE_TEST_SUITE_P(
    Loops, LoopComparison,
    ::testing::Values(Ratios{"Explained", loop(5, 100, 1000, 0.9), loop(14, 100, 2430, 1.0), 2.8,
                             2.7, LoopAgreement::explained},
                      Ratios{"Unexplained", loop(5, 100, 1000, 0.9), loop(5, 100, 1300, 0.9), 1.0,
                             1.3, LoopAgreement::unexplained},
                      Ratios{"Alike", loop(5, 100, 1000, 0.9), loop(5.2, 100, 1050, 0.9), 1.04,
                             1.05, LoopAgreement::alike},
                      Ratios{"Partly", loop(5, 100, 1000, 0.9), loop(7.5, 100, 2700, 0.9), 1.5, 2.7,
                             LoopAgreement::partly},
                      Ratios{"Beyond", loop(5, 100, 1000, 0.9), loop(15, 100, 1500, 0.9), 3.0, 1.5,
                             LoopAgreement::beyond},
                      Ratios{"OtherWay", loop(5, 100, 1000, 0.9), loop(3, 100, 1500, 0.9), 0.6, 1.5,
                             LoopAgreement::unexplained},
                      // Modelled faster, measured alike on either side of 1.
                      Ratios{"ModelledNotMeasured", loop(20, 100, 1000, 0.9),
                             loop(13, 100, 1010, 0.9), 0.65, 1.01, LoopAgreement::beyond},
                      // Unrolled four times: a quarter of the iterations, each four times the work.
                      Ratios{"PerCallOfTheLoop", loop(5, 400, 1000, 0.9), loop(20, 100, 1000, 0.9),
                             1.0, 1.0, LoopAgreement::alike}),
    [](const auto& info) { return std::string(info.param.name); });

// The gap says what is missing and candidate_side says in which build, so each half of the test
// spoils one side and leaves the other complete.
TEST(LoopComparison, NeedsBothLoopsModelledAndMeasured) {
    HotLoopFigures unmodelled = loop(5, 100, 1000, 0.9);
    // The cycles of 5 are still set, so it is the problem text that marks the loop as not
    // modelled.
    unmodelled.model.problem = "it calls increment";
    const LoopRatios candidate_unmodelled = compare_loops(loop(5, 100, 1000, 0.9), unmodelled);
    EXPECT_EQ(candidate_unmodelled.gap, LoopGap::not_modelled);
    EXPECT_TRUE(candidate_unmodelled.candidate_side);
    HotLoopFigures none;
    // This is the problem of the loop as a whole, not of its model, and so it gives a different
    // gap: there is no hot loop to compare.
    none.problem = "no samples landed in it";
    const LoopRatios baseline_without = compare_loops(none, loop(5, 100, 1000, 0.9));
    EXPECT_EQ(baseline_without.gap, LoopGap::no_loop);
    EXPECT_FALSE(baseline_without.candidate_side);
}

}  // namespace
