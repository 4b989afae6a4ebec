// Where time samples land: fixed `perf script` text read against a made-up executable (a
// measurement, a kernel with a .cold part and two loops, a PLT entry, padding between functions),
// laid onto its functions and rows, and the hottest loop found from fixed costs.
#include <gtest/gtest.h>

#include <elf.h>

#include <string>
#include <vector>

#include "callgrind_file.h"
#include "code_costs.h"
#include "counted_code.h"
#include "kernel_functions.h"
#include "perf_samples.h"
#include "time_profile.h"

namespace {

const std::string tree_sort = "tree_sort(int, int const*, unsigned int)";

// PLT entry at 0x1030; measure_ctsort at 0x1100; tree_sort at 0x1200 (an inner loop 0x1202-0x1204
// inside an outer loop 0x1200-0x120b), padding to 0x1300, its .cold part; measure_cmin; find_min.
ProgramCode made_up_code() {
    const std::string text =
        "0000000000001030 <operator new(unsigned long)@plt>:\n"
        "    1030:\tjmp    *0x2fe2(%rip)        # 4018 <operator new(unsigned long)@GLIBCXX_3.4>\n"
        "0000000000001100 <measure_ctsort(int*, int*)>:\n"
        "    1100:\tcpuid\n"
        "    1102:\trdtsc\n"
        "    1104:\tcall   1200 <" +
        tree_sort +
        ">\n"
        "    1109:\tjmp    1100 <measure_ctsort(int*, int*)>\n"
        "0000000000001200 <" +
        tree_sort +
        ">:\n"
        "    1200:\tmov    %edi,%eax\n"
        "    1202:\tcmp    %ecx,%ebx\n"
        "    1204:\tjg     1202 <" +
        tree_sort +
        "+0x2>\n"
        "    1206:\tcall   1030 <operator new(unsigned long)@plt>\n"
        "    120b:\tjne    1200 <" +
        tree_sort +
        ">\n"
        "    120d:\tje     1300 <" +
        tree_sort +
        " [clone .cold]>\n"
        "    120f:\tret\n"
        "0000000000001300 <" +
        tree_sort +
        " [clone .cold]>:\n"
        "    1300:\tmov    %rbx,%rdi\n"
        "    1303:\tud2\n"
        "0000000000001400 <measure_cmin(int const*)>:\n"
        "    1400:\tcpuid\n"
        "    1402:\tcall   1500 <find_min(int const*, unsigned int)>\n"
        "    1407:\tret\n"
        "0000000000001500 <find_min(int const*, unsigned int)>:\n"
        "    1500:\tmov    (%rdi),%eax\n"
        "    1502:\tret\n";
    ProgramCode code;
    code.path = "/opt/build/ccbench";
    code.functions = parse_disassembly(text);
    code.sizes = {0x10, 0x10, 0x10, 0x5, 0x8, 0x3};
    return code;
}

// .plt.sec and .text, loaded at their offsets in the file.
std::vector<ElfSection> made_up_sections() {
    ElfSection plt;
    plt.name = ".plt.sec";
    plt.type = SHT_PROGBITS;
    plt.flags = SHF_ALLOC | SHF_EXECINSTR;
    plt.address = 0x1030;
    plt.offset = 0x1030;
    plt.size = 0x10;
    ElfSection text = plt;
    text.name = ".text";
    text.address = 0x1100;
    text.offset = 0x1100;
    text.size = 0x500;
    return {plt, text};
}

// The executable's code at 0x555555555000 (file offset 0x1000); another file's code, the kernel
// and libc elsewhere. One sample per line, in the order taken.
const std::string perf_script_text =
    "PERF_RECORD_MMAP -1/0: [0xffffffff81000000(0x1321268) @ 0xffffffff81000000]: x "
    "[kernel.kallsyms]_text\n"
    " ffffffff81656d55 tlb_gather_mmu ([kernel.kallsyms])\n"
    "PERF_RECORD_MMAP2 7/7: [0x555555554000(0x1000) @ 0 fe:00 12 0]: r--p /opt/build/ccbench\n"
    "PERF_RECORD_MMAP2 7/7: [0x555555555000(0x1000) @ 0x1000 fe:00 12 0]: r-xp /opt/build/ccbench\n"
    "PERF_RECORD_MMAP2 7/7: [0x7f0000001000(0x1000) @ 0x1000 fe:00 13 0]: r-xp "
    "/opt/build/ccbench-old\n"
    "PERF_RECORD_MMAP2 7/7: [0x7f52b9764000(0x156000) @ 0x26000 fe:00 14 0]: r-xp "
    "/usr/lib/libc.so.6\n"
    "     555555555100 measure_ctsort (/opt/build/ccbench)\n"
    "     555555555202 tree_sort (/opt/build/ccbench)\n"
    "     555555555202 tree_sort (/opt/build/ccbench)\n"
    "     555555555203 tree_sort (/opt/build/ccbench)\n"
    "     555555555030 operator new@plt (/opt/build/ccbench)\n"
    "     7f52b9770000 malloc (/usr/lib/libc.so.6)\n"
    "     555555555300 tree_sort.cold (/opt/build/ccbench)\n"
    "     555555555250 [unknown] (/opt/build/ccbench)\n"
    "     555555555102 measure_ctsort (/opt/build/ccbench)\n"
    "     7f52b9780000 __memmove_avx_unaligned_erms (/usr/lib/libc.so.6)\n"
    "not a sample line\n"
    "     555555555400 measure_cmin (/opt/build/ccbench)\n"
    "     555555555500 find_min (/opt/build/ccbench)\n"
    "     7f0000001100 tree_sort (/opt/build/ccbench-old)\n"
    "     555555555fff [unknown] (/opt/build/ccbench)\n";

std::size_t label_index(const std::string& label) {
    for (std::size_t i = 0; i < label_count; ++i) {
        if (report_labels[i] == label) {
            return i;
        }
    }
    return label_count;
}

TEST(PerfScript, TurnsEachSampleIntoAnAddressOfTheFileOrAPlaceElsewhere) {
    const std::vector<TimeSample> samples =
        parse_perf_script(perf_script_text, "/opt/build/ccbench", made_up_sections());
    ASSERT_EQ(samples.size(), 15u);
    const std::vector<std::uint64_t> addresses = {0x1100, 0x1202, 0x1202, 0x1203, 0x1030};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        EXPECT_TRUE(samples[i + 1].in_executable) << i;
        EXPECT_EQ(samples[i + 1].address, addresses[i]) << i;
    }
    EXPECT_FALSE(samples[0].in_executable);
    EXPECT_EQ(samples[0].place, "[kernel.kallsyms] tlb_gather_mmu");
    EXPECT_EQ(samples[6].place, "libc.so.6 malloc");
    EXPECT_EQ(samples[8].address, 0x1250u);
    // Another file of a similar name is elsewhere; the executable's mapping past its sections is
    // in the executable, at no address of it.
    EXPECT_FALSE(samples[13].in_executable);
    EXPECT_EQ(samples[13].place, "ccbench-old tree_sort");
    EXPECT_TRUE(samples[14].in_executable);
    EXPECT_EQ(samples[14].address, 0u);
}

TEST(TimeProfile, LaysSamplesOntoFunctionsPartsAndThePlt) {
    const ProgramCode code = made_up_code();
    SampledRuns runs;
    runs.runs = 1;
    runs.samples = {parse_perf_script(perf_script_text, code.path, made_up_sections())};
    const TimeProfile profile = profile_time(code, runs);
    EXPECT_EQ(profile.samples.total, 15u);
    EXPECT_EQ(profile.samples.outside_executable, 4u);
    // Padding between functions and the mapping past the sections.
    EXPECT_EQ(profile.samples.outside_functions, 2u);
    EXPECT_EQ(profile.samples.by_function,
              (std::vector<std::uint64_t>{1, 2, 3, 1, 1,
                                          1}));  // PLT, measure, tree_sort, .cold, ...
    // A sample inside an instruction counts for the instruction.
    EXPECT_EQ(instruction_cost(profile.samples, 0x1202), 3u);
    EXPECT_EQ(instruction_cost(profile.samples, 0x1300), 1u);

    const RowTime& ctsort = profile.rows[label_index("ctsort")];
    EXPECT_EQ(ctsort.measurement, 2u);  // the counter readings, apart
    EXPECT_EQ(ctsort.kernel, 4u);       // tree_sort and its .cold part
    // Between its measurement's samples: the PLT, libc, the padding. The copy between two
    // measurements belongs to neither, nor do the kernel's samples before the first.
    EXPECT_EQ(ctsort.elsewhere, 3u);
    ASSERT_EQ(ctsort.places.size(), 3u);
    for (const PlaceSamples& place : ctsort.places) {
        EXPECT_EQ(place.samples, 1u);
        EXPECT_TRUE(place.place == "libc.so.6 malloc" ||
                    place.place == "operator new(unsigned long)@plt" ||
                    (place.kind == PlaceKind::outside_functions && place.place.empty()))
            << place.place;
    }
    for (const std::string label : {"cmin(0)", "cmin(R)"}) {
        const RowTime& cmin = profile.rows[label_index(label)];
        EXPECT_EQ(cmin.measurement, 1u) << label;
        EXPECT_EQ(cmin.kernel, 1u) << label;
        EXPECT_EQ(cmin.elsewhere, 0u) << label;
    }
    EXPECT_EQ(profile.rows[label_index("inc")].kernel, 0u);
}

// The made-up executable counted where valgrind loads it, 0x108000 up: the measurement, tree_sort
// and its .cold part, the PLT entry, padding between functions, and libc.
const std::string callgrind_text =
    "# callgrind format\n"
    "version: 1\n"
    "creator: callgrind-3.19.0\n"
    "cmd: /opt/build/ccbench\n"
    "part: 1\n"
    "positions: instr line\n"
    "events: Ir\n"
    "ob=(1) /opt/build/ccbench\n"
    "fl=(1) ???\n"
    "fn=(1) measure_ctsort(int*, int*)\n"
    "0x109100 0 2\n"
    "0x109102 0 2\n"
    "0x109104 0 2\n"
    "fn=(2) tree_sort(int, int const*, unsigned int)\n"
    "0x109200 0 10\n"
    "0x109202 0 300\n"
    "0x109204 0 300\n"
    "0x109206 0 10\n"
    "fn=(3) tree_sort(int, int const*, unsigned int) [clone .cold]\n"
    "0x109300 0 1\n"
    "fn=(4) 0x0000000000109250\n"
    "0x109250 0 4\n"
    "fn=(5) operator new(unsigned long)@plt\n"
    "0x109030 0 10\n"
    "ob=(2) /usr/lib/libc.so.6\n"
    "fl=(2) ???\n"
    "fn=(6) malloc\n"
    "0x4838000 0 50\n"
    "totals: 691\n";

TEST(CallgrindCounts, AreLaidOntoTheCodeWhereverValgrindLoadedIt) {
    const ProgramCode code = made_up_code();
    const Result<CallgrindProfile> profile = parse_callgrind(callgrind_text);
    ASSERT_TRUE(profile) << profile.error();
    const Result<CodeCosts> counted = counted_costs(code, *profile);
    ASSERT_TRUE(counted) << counted.error();
    const CodeCosts& costs = *counted;
    EXPECT_EQ(costs.total, 691u);
    EXPECT_EQ(costs.outside_executable, 50u);
    EXPECT_EQ(costs.outside_functions, 4u);  // the padding
    EXPECT_EQ(costs.by_function, (std::vector<std::uint64_t>{10, 6, 620, 1, 0, 0}));
    EXPECT_EQ(instruction_cost(costs, 0x1204), 300u);
    Loop loop;
    ASSERT_TRUE(hottest_loop(code, {2, 3}, costs, loop));
    EXPECT_EQ(loop.start, 0x1202u);
    EXPECT_EQ(loop.end, 0x1204u);
}

TEST(CallgrindCounts, OfAnotherProgramFitNoObject) {
    const ProgramCode code = made_up_code();
    const Result<CallgrindProfile> profile = parse_callgrind(
        "version: 1\npositions: instr line\nevents: Ir\nob=(1) /bin/true\n"
        "fn=(1) main\n0x401001 0 5\n0x401003 0 5\n0x401009 0 5\n");
    ASSERT_TRUE(profile) << profile.error();
    const Result<CodeCosts> counted = counted_costs(code, *profile);
    ASSERT_FALSE(counted);
    EXPECT_EQ(counted.error(), "no object of the profile matches the code of /opt/build/ccbench");
}

struct LoopCase {
    const char* name;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> costs;  // address, cost
    bool found;
    std::uint64_t start;
    std::uint64_t end;
};

class HottestLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(HottestLoop, IsTheInnermostLoopHoldingHalfOfTheOneAroundIt) {
    const ProgramCode code = made_up_code();
    CodeCosts costs = empty_costs(code);
    for (const auto& [address, cost] : GetParam().costs) {
        add_cost(code, address, cost, costs);
    }
    Loop loop;
    // tree_sort with its .cold part.
    ASSERT_EQ(hottest_loop(code, {2, 3}, costs, loop), GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(loop.function, 2u);
        EXPECT_EQ(loop.start, GetParam().start);
        EXPECT_EQ(loop.end, GetParam().end);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Costs, HottestLoop,
    ::testing::Values(LoopCase{"InnerHoldsMost", {{0x1202, 3}, {0x1206, 1}}, true, 0x1202, 0x1204},
                      LoopCase{"InnerHoldsHalf", {{0x1202, 2}, {0x1206, 2}}, true, 0x1202, 0x1204},
                      LoopCase{"InnerHoldsLess", {{0x1202, 1}, {0x1206, 3}}, true, 0x1200, 0x120b},
                      LoopCase{"OnlyOutsideLoops", {{0x120f, 5}, {0x1300, 5}}, false, 0, 0},
                      LoopCase{"NoCosts", {}, false, 0, 0}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

TEST(PerfRefusal, OnlyAboveTwoForAUserOtherThanRoot) {
    EXPECT_TRUE(perf_permitted("2\n", false));
    EXPECT_TRUE(perf_permitted("-1", false));
    EXPECT_TRUE(perf_permitted("3", true));
    EXPECT_TRUE(perf_permitted("", false));
    const Status refused = perf_permitted("3", false);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("/proc/sys/kernel/perf_event_paranoid is 3"), std::string::npos);
}

}  // namespace
