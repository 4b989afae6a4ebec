// The kernel runner's counts and samples turned back into a build's own: a runner's addresses
// mapped to its copies' functions and to each build's executable (table-driven), fixed perf text of
// the sample mode read and laid onto a made-up build's rows, a count mode profile made here read
// into each label's count and each instruction's, the count cache entry and the sample mode's
// output checked whole, the words of the progress and of the plan; and the real builds' runner, a
// copy counted into the cache and sampled under perf.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "callgrind_file.h"
#include "count_runs.h"
#include "elf_file.h"
#include "header.h"
#include "kernel_archive.h"
#include "kernel_functions.h"
#include "kernel_runner.h"
#include "perf_samples.h"
#include "process.h"
#include "progress_text.h"
#include "runner_code.h"
#include "test_files.h"
#include "time_profile.h"

namespace {

ElfSymbol function_symbol(const std::string& name, std::uint64_t address, std::uint64_t size) {
    ElfSymbol symbol;
    symbol.name = name;
    symbol.value = address;
    symbol.size = size;
    symbol.type = STT_FUNC;
    symbol.section = 14;
    return symbol;
}

const std::string find_min = "_Z8find_minPKij";
const std::string tree_sort = "_Z9tree_sortiPKij";
const std::string cold = "_Z9tree_sortiPKij.cold";
const std::string timing = "_ZN12_GLOBAL__N_114time_cmin_zeroEPK13RunnerBuffersjmPm";

// Copy 0 is build 0's, copy 1 build 1's; each has its timing code (the copy entry's) too.
std::vector<RunnerCopy> made_up_copies() {
    RunnerCopy first{0, 0, 0x200, 0x400800, {}};
    first.functions = {{cold, 0x400800, 0x8},
                       {tree_sort, 0x401200, 0x20},
                       {"_ZN8TreeNodeD1Ev", 0x401400, 0x10},
                       {"_ZN8TreeNodeD2Ev", 0x401400, 0x10},
                       {find_min, 0x401500, 0x10},
                       {timing, 0x401600, 0x40}};
    RunnerCopy second{1, 0, 0x600, 0x402200, {}};
    second.functions = {{tree_sort, 0x402200, 0x40},
                        {find_min, 0x402500, 0x20},
                        {timing, 0x402600, 0x40}};
    return {first, second};
}

std::vector<ElfSymbol> first_symbols() {
    return {function_symbol(tree_sort, 0x1200, 0x20), function_symbol(cold, 0x1300, 0x8),
            function_symbol("_ZN8TreeNodeD1Ev", 0x1400, 0x10),
            function_symbol("_ZN8TreeNodeD2Ev", 0x1400, 0x10),
            function_symbol(find_min, 0x1500, 0x10)};
}

std::vector<ElfSymbol> second_symbols() {
    return {function_symbol(tree_sort, 0x2200, 0x40), function_symbol(find_min, 0x2500, 0x20),
            // Two locals of one name: neither can be told for the other.
            function_symbol("_Z6helperv", 0x2700, 0x10),
            function_symbol("_Z6helperv", 0x2800, 0x10)};
}

// --- Where a runner's address lies, and the build's address of it.

struct AddressCase {
    const char* name;
    std::uint64_t address;  // in the runner
    bool in_copy;
    std::size_t copy;
    std::string function;
    std::uint64_t offset;
    bool in_build;
    std::uint64_t build_address;
};

class RunnerAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RunnerAddress, IsTheSameOffsetIntoTheBuildsFunction) {
    const AddressCase& expected = GetParam();
    const std::vector<RunnerCopy> copies = made_up_copies();
    const CopyFunctions located(copies);
    const std::optional<CopyPlace> place = located.locate(expected.address);
    ASSERT_EQ(place.has_value(), expected.in_copy);
    if (!place) {
        return;
    }
    EXPECT_EQ(place->copy, expected.copy);
    EXPECT_EQ(place->function, expected.function);
    EXPECT_EQ(place->offset, expected.offset);
    const BuildFunctions build(copies[place->copy].build == 0 ? first_symbols() : second_symbols());
    const std::optional<std::uint64_t> address = build.address(place->function, place->offset);
    ASSERT_EQ(address.has_value(), expected.in_build);
    if (address) {
        EXPECT_EQ(*address, expected.build_address);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RunnerAddress,
    ::testing::Values(
        AddressCase{"FunctionStart", 0x401500, true, 0, find_min, 0, true, 0x1500},
        AddressCase{"InsideAFunction", 0x40120f, true, 0, tree_sort, 0xf, true, 0x120f},
        AddressCase{"ColdPart", 0x400807, true, 0, cold, 7, true, 0x1307},
        AddressCase{"PastColdPart", 0x400808, false, 0, "", 0, false, 0},
        AddressCase{"AliasesAreOne", 0x401408, true, 0, "_ZN8TreeNodeD1Ev", 8, true, 0x1408},
        AddressCase{"SecondBuildsCopy", 0x40251f, true, 1, find_min, 0x1f, true, 0x251f},
        AddressCase{"BetweenFunctions", 0x402530, false, 0, "", 0, false, 0},
        AddressCase{"TimingCodeNoBuildHolds", 0x401610, true, 0, timing, 0x10, false, 0},
        AddressCase{"BelowEveryCopy", 0x3ff000, false, 0, "", 0, false, 0}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(BuildFunctions, GiveNoAddressPastAFunctionOrForANameTwoFunctionsHave) {
    const BuildFunctions build(second_symbols());
    EXPECT_EQ(build.address(tree_sort, 0x3f), std::optional<std::uint64_t>(0x223f));
    EXPECT_FALSE(build.address(tree_sort, 0x40));
    EXPECT_FALSE(build.address("_Z6helperv", 0));
    EXPECT_FALSE(build.address("_Z7missingv", 0));
}

// --- The sample mode's samples.

const std::string runner_path = "/cache/kernel-runners/runner-abc";

std::vector<ElfSection> runner_sections() {
    ElfSection text;
    text.name = ".text";
    text.type = SHT_PROGBITS;
    text.flags = SHF_ALLOC | SHF_EXECINSTR;
    text.address = 0x400800;
    text.offset = 0x800;
    text.size = 0x3000;
    return {text};
}

// The runner loaded where its program headers say (no PIE), libc elsewhere; the stretches below.
const std::string runner_perf_text =
    "     0.000000000: PERF_RECORD_MMAP2 9/9: [0x400000(0x4000) @ 0 fe:00 21 0]: r-xp " +
    runner_path +
    "\n"
    "     0.000000000: PERF_RECORD_MMAP2 9/9: [0x7f52b9764000(0x156000) @ 0x26000 fe:00 14 0]: "
    "r-xp /usr/lib/libc.so.6\n"
    "   99.900000000:      401504 ccbench_b0c0__Z8find_minPKij (" +
    runner_path +
    ")\n"
    "  100.100000000:      401504 ccbench_b0c0__Z8find_minPKij (" +
    runner_path +
    ")\n"
    "  100.200000000:      401610 ccbench_b0c0__ZN12_GLOBAL__N_114time_cmin_zeroEPK13Runne (" +
    runner_path +
    ")\n"
    "  100.300000000:  7f52b9770000 malloc (/usr/lib/libc.so.6)\n"
    "  100.400000000:      400100 sample (" +
    runner_path +
    ")\n"
    "not a sample line\n"
    "  100.600000000:      401508 ccbench_b0c0__Z8find_minPKij (" +
    runner_path +
    ")\n"
    "  101.100000000:      402210 ccbench_b1c0__Z9tree_sortiPKij (" +
    runner_path +
    ")\n"
    "  101.200000000:      401200 ccbench_b0c0__Z9tree_sortiPKij (" +
    runner_path +
    ")\n"
    "  101.600000000:      402210 ccbench_b1c0__Z9tree_sortiPKij (" +
    runner_path + ")\n";

SampledStretch stretch(std::size_t label, std::size_t copy, double start, double end,
                       std::uint64_t calls, std::uint64_t ticks) {
    SampledStretch made;
    made.label = label;
    made.copy = copy;
    made.calls = calls;
    made.ticks = ticks;
    made.empty_spans = 256;
    made.empty_ticks = 256 * 48;
    made.start = static_cast<std::int64_t>(start * 1e9);
    made.end = static_cast<std::int64_t>(end * 1e9);
    return made;
}

constexpr std::size_t cmin_zero = 3;
constexpr std::size_t cmin_descending = 4;
constexpr std::size_t ctsort = 8;

RunnerSampling made_up_sampling() {
    RunnerSampling sampling;
    sampling.samples = parse_runner_perf_script(runner_perf_text, runner_path, runner_sections());
    sampling.stretches = {stretch(cmin_zero, 0, 100.0, 100.5, 1000, 9000000),
                          stretch(cmin_descending, 0, 100.5, 101.0, 1000, 9100000),
                          stretch(ctsort, 1, 101.0, 101.5, 10, 22000000)};
    return sampling;
}

TEST(RunnerPerfScript, GivesEachSamplesTimeAndAddressInTheRunnerOrItsPlace) {
    const std::vector<RunnerSample> samples =
        parse_runner_perf_script(runner_perf_text, runner_path, runner_sections());
    ASSERT_EQ(samples.size(), 9u);
    EXPECT_EQ(samples[0].time, 99900000000);
    EXPECT_TRUE(samples[0].in_runner);
    EXPECT_EQ(samples[0].address, 0x401504u);
    EXPECT_EQ(samples[0].place, "ccbench_b0c0__Z8find_minPKij");
    EXPECT_FALSE(samples[3].in_runner);
    EXPECT_EQ(samples[3].place, "libc.so.6 malloc");
    EXPECT_EQ(samples[8].time, 101600000000);
}

TEST(RunnerSamples, BelongToTheirStretchsRowAndBuildAtTheBuildsAddresses) {
    const RunnerSampling sampling = made_up_sampling();
    const SampledRuns first = runner_build_samples(sampling, made_up_copies(), 0, first_symbols());
    ASSERT_EQ(first.samples.size(), 1u);
    // The sample before the first stretch and those of the other build's stretch are left out;
    // build 0's kernel code in build 1's stretch is not build 1's.
    const std::vector<TimeSample>& taken = first.samples.front();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_TRUE(taken[0].in_executable);
    EXPECT_EQ(taken[0].address, 0x1504u);
    EXPECT_EQ(taken[0].row, cmin_zero);
    EXPECT_TRUE(taken[1].measurement);
    EXPECT_FALSE(taken[1].in_executable);
    EXPECT_EQ(taken[2].place, "libc.so.6 malloc");
    EXPECT_EQ(taken[3].place, "kernel runner sample");
    EXPECT_EQ(taken[4].address, 0x1508u);
    EXPECT_EQ(taken[4].row, cmin_descending);
    EXPECT_DOUBLE_EQ(first.runner_seconds, 1.0);
    EXPECT_DOUBLE_EQ(first.runner_span_ticks, 48.0);
    ASSERT_EQ(first.reports.size(), 1u);
    EXPECT_EQ(first.reports[0][cmin_zero], 9000u);
    EXPECT_EQ(first.reports[0][cmin_descending], 9100u);
    EXPECT_EQ(first.reports[0][ctsort], 0u);

    const SampledRuns second =
        runner_build_samples(sampling, made_up_copies(), 1, second_symbols());
    ASSERT_EQ(second.samples.front().size(), 2u);
    EXPECT_EQ(second.samples.front()[0].address, 0x2210u);
    EXPECT_EQ(second.samples.front()[0].row, ctsort);
    EXPECT_EQ(second.samples.front()[1].place, "kernel runner ccbench_b0c0__Z9tree_sortiPKij");
    EXPECT_EQ(second.reports[0][ctsort], 2200000u);
}

// Build 0's find_min and tree_sort where first_symbols() puts them.
ProgramCode first_code() {
    const std::string text =
        "0000000000001200 <tree_sort(int, int const*, unsigned int)>:\n"
        "    1200:\tmov    %edi,%eax\n"
        "    1202:\tret\n"
        "0000000000001500 <find_min(int const*, unsigned int)>:\n"
        "    1500:\tmov    (%rdi),%eax\n"
        "    1504:\tcmp    %eax,%ecx\n"
        "    1508:\tjne    1504 <find_min(int const*, unsigned int)+0x4>\n"
        "    150a:\tret\n";
    ProgramCode code;
    code.path = "/opt/first/ccbench";
    code.functions = parse_disassembly(text);
    code.sizes = {0x20, 0x10};
    code.symbols = first_symbols();
    return code;
}

TEST(RunnerSamples, KeepRowsThatOneMeasurementWouldShareApart) {
    const ProgramCode code = first_code();
    const TimeProfile profile =
        profile_time(code, runner_build_samples(made_up_sampling(), made_up_copies(), 0,
                                                first_symbols()));
    EXPECT_DOUBLE_EQ(profile.runner_seconds, 1.0);
    const RowTime& zero = profile.rows[cmin_zero];
    EXPECT_EQ(zero.kernel, 1u);
    EXPECT_EQ(zero.measurement, 1u);
    EXPECT_EQ(zero.elsewhere, 2u);
    EXPECT_EQ(zero.by_instruction.at(0x1504), 1u);
    const RowTime& descending = profile.rows[cmin_descending];
    EXPECT_EQ(descending.kernel, 1u);
    EXPECT_EQ(descending.measurement, 0u);
    EXPECT_EQ(descending.by_instruction.at(0x1508), 1u);
}

// --- The count mode's profile.

// Each label's kernel in the copy at 0x401000 + 0x100 * label (both cmin rows' find_min at one),
// the build's at 0x1000 + 0x100 * label; a fill the preparation runs; the copy's timing code.
struct Kernel {
    std::string symbol;
    std::uint64_t per_call;  // instructions of one call, inclusive
};

const std::vector<Kernel> kernels = {
    {"_Z11call_directP7Counterj", 70013}, {"_Z12call_virtualP7Counterj", 140012},
    {"_Z13copy_elementsPiPKij", 10262},   {"_Z8find_minPKij", 18476},
    {"_Z8find_minPKij", 18476},           {"_Z14insertion_sortPij", 4206589},
    {"_Z10quick_sortPij", 65901},         {"_Z12library_sortPij", 218584},
    {"_Z9tree_sortiPKij", 2333807},       {"_Z9pi_digitsPcj", 355686},
    {"_Z11root_searchj", 118015}};
const std::string fill = "_Z15fill_descendingPij";
constexpr std::uint64_t fill_cost = 7;

std::uint64_t kernel_address(std::size_t label) {
    return 0x401000 + 0x100 * (label == cmin_descending ? cmin_zero : label);
}

std::vector<RunnerFunction> count_copy_functions() {
    std::vector<RunnerFunction> functions;
    for (std::size_t label = 0; label < label_count; ++label) {
        if (label != cmin_descending) {
            functions.push_back({kernels[label].symbol, kernel_address(label), 0x40});
        }
    }
    functions.push_back({fill, 0x401c00, 0x20});
    functions.push_back({timing, 0x401d00, 0x40});
    return functions;
}

std::vector<ElfSymbol> count_build_symbols() {
    std::vector<ElfSymbol> symbols;
    for (const RunnerFunction& function : count_copy_functions()) {
        if (function.name != timing) {
            symbols.push_back(
                function_symbol(function.name, function.address - 0x400000, function.size));
        }
    }
    return symbols;
}

std::string hex_text(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// A profile of the count mode as callgrind writes it, every row's warm-up, preparation and
// counted calls a part: each stretch's function calls the copy's timing code once, which fills and
// calls the kernel; the kernel's own instructions at its start and 4 bytes on, and a call of the
// kernel by itself, which is no call of the row's. `calls` counted of every row but
// `short_label`'s, one fewer there; without part `dropped_part` (from 1; 0: none).
std::string count_profile_text(std::uint64_t calls, std::size_t short_label = label_count,
                               std::size_t dropped_part = 0) {
    std::string text =
        "# callgrind format\nversion: 1\ncreator: callgrind-3.19.0\ncmd:  " + runner_path +
        " count 0 1 10\n";
    std::set<int> defined;
    // Callgrind names a function once in the file, by its number after that.
    const auto name = [&](int id, const std::string& full) {
        const bool first = defined.insert(id).second;
        return "(" + std::to_string(id) + ")" + (first ? " " + full : "");
    };
    const std::string timing_name = "ccbench_b0c0_" + timing;
    const std::string fill_name = "ccbench_b0c0_" + fill;
    std::size_t part = 0;
    for (std::size_t label = 0; label < label_count; ++label) {
        const std::string kernel = "ccbench_b0c0_" + kernels[label].symbol;
        const int kernel_id = static_cast<int>(20 + kernel_address(label) / 0x100 % 0x100);
        const std::string at = hex_text(kernel_address(label));
        for (const std::string stretch : {"warm_up", "prepared", "counted"}) {
            ++part;
            if (part == dropped_part) {
                continue;
            }
            const std::uint64_t made = stretch == "prepared"  ? 0
                                       : stretch == "warm_up" ? 1
                                       : label == short_label ? calls - 1
                                                              : calls;
            const std::uint64_t work = made * kernels[label].per_call;
            text += "part: " + std::to_string(part) +
                    "\n\ndesc: Trigger: --dump-after=ccbench_row_" + stretch +
                    "\n\npositions: instr line\nevents: Ir\n\n";
            text += "ob=" + name(1, runner_path) + "\nfl=" + name(1000, "???") + "\n";
            text += "fn=" + name(10 + static_cast<int>(part % 3), "ccbench_row_" + stretch) +
                    "\n0x400f00 0 3\ncfn=" + name(2, timing_name) + "\ncalls=1 0x401d00 0\n" +
                    "0x400f04 0 " + std::to_string(2 + fill_cost + work) + "\n";
            text += "fn=" + name(2, timing_name) + "\n0x401d00 0 2\ncfn=" + name(3, fill_name) +
                    "\ncalls=1 0x401c00 0\n0x401d04 0 " + std::to_string(fill_cost) + "\n";
            if (made > 0) {
                text += "cfn=" + name(kernel_id, kernel) + "\ncalls=" + std::to_string(made) + " " +
                        at + " 0\n0x401d08 0 " + std::to_string(work) + "\n";
            }
            text += "fn=" + name(3, fill_name) + "\n0x401c00 0 " + std::to_string(fill_cost) + "\n";
            if (made > 0) {
                text += "fn=" + name(kernel_id, kernel) + "\n" + at + " 0 " +
                        std::to_string(made * 2) + "\n+4 0 " +
                        std::to_string(made * (kernels[label].per_call - 2)) +
                        "\ncfn=" + name(kernel_id, kernel) + "\ncalls=5 " + at + " 0\n* 0 100\n";
            }
            text += "totals: " + std::to_string(3 + 2 + fill_cost + work) + "\n";
        }
    }
    return text;
}

RunnerCountProfile count_profile(const std::string& text) {
    RunnerCountProfile counted;
    const Result<CallgrindProfile> profile = parse_callgrind(text, CutShort::refused);
    EXPECT_TRUE(profile.ok()) << profile.error();
    if (profile) {
        counted.profile = *profile;
    }
    counted.object = runner_path;
    counted.prefix = "ccbench_b0c0_";
    counted.functions = count_copy_functions();
    counted.warm_up_calls = count_warm_up_calls;
    counted.calls = counted_calls;
    return counted;
}

TEST(RunnerCounts, AreEachRowsCountedCallsOfItsKernelAlone) {
    const RunnerCountProfile counted = count_profile(count_profile_text(counted_calls));
    const InstructionCounts counts = runner_label_counts(counted);
    ASSERT_TRUE(counts.counted) << counts.problem;
    for (std::size_t label = 0; label < label_count; ++label) {
        SCOPED_TRACE(report_labels[label]);
        // Not the warm-up's call, nor the kernel's calls of itself.
        EXPECT_EQ(counts.labels[label].calls, counted_calls);
        EXPECT_EQ(counts.labels[label].instructions, counted_calls * kernels[label].per_call);
    }
    EXPECT_TRUE(has_every_runner_label(counted));
}

TEST(RunnerCounts, LieOnTheBuildsCodeAloneAndScaledToARunOfCcbench) {
    const RunnerCountProfile counted = count_profile(count_profile_text(counted_calls));
    ProgramCode code;
    code.path = "/opt/first/ccbench";
    code.symbols = count_build_symbols();
    for (const ElfSymbol& symbol : code.symbols) {
        Function function;
        function.name = symbol.name;
        function.address = symbol.value;
        function.instructions = {Instruction{symbol.value, "mov", "", "", "", 0, 0, "", 0, 0},
                                 Instruction{symbol.value + 4, "jne", "", "", "", 0, 0, "", 0, 0}};
        code.functions.push_back(function);
        code.sizes.push_back(symbol.size);
    }
    const Result<RunnerCodeCosts> costs = runner_code_costs(code, counted);
    ASSERT_TRUE(costs) << costs.error();
    ASSERT_EQ(costs->labels.size(), label_count);
    const std::uint64_t fill_address = 0x1c00;
    for (std::size_t label = 0; label < label_count; ++label) {
        SCOPED_TRACE(report_labels[label]);
        const std::uint64_t own = kernel_address(label) - 0x400000;
        const CodeCosts& row = costs->labels[label];
        EXPECT_EQ(instruction_cost(row, own), 2 * counted_calls);
        EXPECT_EQ(instruction_cost(row, own + 4), (kernels[label].per_call - 2) * counted_calls);
        // The preparation is the same in both stretches: none of it is the calls'.
        EXPECT_EQ(instruction_cost(row, fill_address), 0u);
    }
    // ccbench's calls of inc (10000), cmin(0) and cmin(R) (100000 each, one kernel), each row's
    // preparation once.
    const CodeCosts& whole = costs->whole;
    EXPECT_EQ(instruction_cost(whole, 0x1000), 2u * 10000);
    EXPECT_EQ(instruction_cost(whole, 0x1300), 2u * 200000);
    EXPECT_EQ(instruction_cost(whole, fill_address), fill_cost * label_count);
    // The stretch functions and the timing code are the runner's, no build's.
    EXPECT_GT(whole.outside_executable, 0u);
}

struct RefusedCount {
    const char* name;
    std::string text;
    std::vector<RunnerFunction> functions;
    std::string problem;
};

class RunnerCountRefusal : public ::testing::TestWithParam<RefusedCount> {};

TEST_P(RunnerCountRefusal, SaysWhatTheProfileLacks) {
    RunnerCountProfile counted = count_profile(GetParam().text);
    counted.functions = GetParam().functions;
    const InstructionCounts counts = runner_label_counts(counted);
    EXPECT_FALSE(counts.counted);
    EXPECT_EQ(counts.problem, GetParam().problem);
    const Status usable = has_every_runner_label(counted);
    ASSERT_FALSE(usable);
    EXPECT_EQ(usable.error(), GetParam().problem);
}

std::vector<RunnerFunction> without_root_search() {
    std::vector<RunnerFunction> functions = count_copy_functions();
    functions.erase(std::remove_if(functions.begin(), functions.end(),
                                   [](const RunnerFunction& function) {
                                       return function.name == "_Z11root_searchj";
                                   }),
                    functions.end());
    return functions;
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, RunnerCountRefusal,
    ::testing::Values(
        RefusedCount{"AStretchMissing", count_profile_text(counted_calls, label_count, 5),
                     count_copy_functions(),
                     "the profile has 32 stretches of the rows, not three per row (33)"},
        RefusedCount{"TooFewCalls", count_profile_text(counted_calls, 7), count_copy_functions(),
                     "the counted stretch of qsort made 9 calls of library_sort, not 10"},
        RefusedCount{"NoKernelInTheCopy", count_profile_text(counted_calls), without_root_search(),
                     "the copy has no function root_search, the kernel of flops"}),
    [](const ::testing::TestParamInfo<RefusedCount>& info) {
        return std::string(info.param.name);
    });

// --- The count cache's entry of a copy.

TEST(RunnerCountEntry, ReadsBackWhatWasWritten) {
    RunnerCountProfile profile = count_profile(count_profile_text(counted_calls));
    const std::string text = runner_count_text(profile, count_profile_text(counted_calls));
    const Result<RunnerCountProfile> read = parse_runner_count(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->object, runner_path);
    EXPECT_EQ(read->prefix, "ccbench_b0c0_");
    EXPECT_EQ(read->warm_up_calls, count_warm_up_calls);
    EXPECT_EQ(read->calls, counted_calls);
    ASSERT_EQ(read->functions.size(), profile.functions.size());
    for (std::size_t i = 0; i < profile.functions.size(); ++i) {
        EXPECT_EQ(read->functions[i].name, profile.functions[i].name);
        EXPECT_EQ(read->functions[i].address, profile.functions[i].address);
        EXPECT_EQ(read->functions[i].size, profile.functions[i].size);
    }
    EXPECT_EQ(read->profile.parts.size(), 3 * label_count);
    EXPECT_TRUE(has_every_runner_label(*read));
}

struct DamagedEntry {
    const char* name;
    std::string from;  // replaced in a whole entry
    std::string to;
    std::string error;
};

class RunnerCountEntryRefusal : public ::testing::TestWithParam<DamagedEntry> {};

TEST_P(RunnerCountEntryRefusal, NamesTheLineThatDoesNotFit) {
    const RunnerCountProfile profile = count_profile(count_profile_text(counted_calls));
    std::string text = runner_count_text(profile, count_profile_text(counted_calls));
    const std::size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().from.size(), GetParam().to);
    const Result<RunnerCountProfile> read = parse_runner_count(text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().substr(0, GetParam().error.size()), GetParam().error) << read.error();
}

INSTANTIATE_TEST_SUITE_P(
    Entries, RunnerCountEntryRefusal,
    ::testing::Values(
        DamagedEntry{"AnotherFormat", "ccbench-runner-count 1", "ccbench-runner-count 2",
                     "line 1 is not \"ccbench-runner-count 1\""},
        DamagedEntry{"NoPrefix", "prefix ccbench_b0c0_", "prefix ", "line 3 is not the copy's"},
        DamagedEntry{"NoCountedCall", "calls 1 10", "calls 1 0", "line 4 is not the warm-up"},
        DamagedEntry{"LeadingZero", "calls 1 10", "calls 01 10", "line 4 is not the warm-up"},
        DamagedEntry{"MoreFunctionsThanListed", "functions 12", "functions 13",
                     "line 18 is not a function's"},
        DamagedEntry{"AFunctionWithASpace", "_Z15fill_descendingPij", "fill descending",
                     "line 16 is not a function's"},
        DamagedEntry{"AnUpperCaseAddress", "401c00", "401C00", "line 16 is not a function's"},
        DamagedEntry{"ProfileCutShort", "totals: 4206601\n", "", "its profile is not whole"}),
    [](const ::testing::TestParamInfo<DamagedEntry>& info) {
        return std::string(info.param.name);
    });

// --- The sample mode's output.

std::string sample_output(std::size_t rounds, const std::vector<std::size_t>& copies) {
    std::string text;
    std::uint64_t start = 1000;
    for (std::size_t round = 0; round < rounds; ++round) {
        for (std::size_t label = 0; label < label_count; ++label) {
            for (const std::size_t copy : copies) {
                text += "sampled " + std::to_string(label) + " " + std::to_string(copy) +
                        " 64 640000 256 12288 " + std::to_string(start) + " " +
                        std::to_string(start + 100) + "\n";
                start += 100;
            }
        }
    }
    return text + "done 2200\n";
}

TEST(SampleOutput, GivesEveryStretchInTheOrderRun) {
    const Result<RunnerSampling> sampling =
        parse_sample_output(sample_output(2, {0, 16}), {0, 16}, 2);
    ASSERT_TRUE(sampling) << sampling.error();
    ASSERT_EQ(sampling->stretches.size(), 2 * label_count * 2);
    const SampledStretch& last = sampling->stretches.back();
    EXPECT_EQ(last.label, label_count - 1);
    EXPECT_EQ(last.copy, 16u);
    EXPECT_EQ(last.calls, 64u);
    EXPECT_EQ(last.ticks, 640000u);
    EXPECT_EQ(last.empty_spans, 256u);
    EXPECT_EQ(last.empty_ticks, 12288u);
    EXPECT_EQ(last.end - last.start, 100);
    EXPECT_NEAR(sampling->seconds, 44 * 100e-9, 1e-12);
}

struct BadOutput {
    const char* name;
    std::string from;
    std::string to;
    std::string error;
};

class SampleOutputRefusal : public ::testing::TestWithParam<BadOutput> {};

TEST_P(SampleOutputRefusal, NamesTheFirstLineThatDoesNotFit) {
    std::string text = sample_output(1, {0, 1});
    const std::size_t at = text.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, GetParam().from.size(), GetParam().to);
    const Result<RunnerSampling> sampling = parse_sample_output(text, {0, 1}, 1);
    ASSERT_FALSE(sampling);
    EXPECT_EQ(sampling.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SampleOutputRefusal,
    ::testing::Values(
        BadOutput{"AnotherCopy", "sampled 0 1 ", "sampled 0 2 ",
                  "the kernel runner's sampling printed \"sampled 0 2 64 640000 256 12288 1100 "
                  "1200\" where the stretch of inc of copy 1 should be (line 2)"},
        BadOutput{"EndBeforeStart", "1100 1200", "1300 1200",
                  "the kernel runner's sampling printed \"sampled 0 1 64 640000 256 12288 1300 "
                  "1200\" where the stretch of inc of copy 1 should be (line 2)"},
        BadOutput{"NoCall", "sampled 1 0 64", "sampled 1 0 0",
                  "the kernel runner's sampling printed \"sampled 1 0 0 640000 256 12288 1200 "
                  "1300\" where the stretch of vinc of copy 0 should be (line 3)"},
        BadOutput{"CutShort", "done 2200\n", "",
                  "the kernel runner's sampling printed \"nothing\" where \"done <nanoseconds>\" "
                  "should be (line 23)"},
        BadOutput{"MoreAfterTheEnd", "done 2200\n", "done 2200\nmore\n",
                  "the kernel runner's sampling printed \"more\" where the end of its output "
                  "should be (line 24)"}),
    [](const ::testing::TestParamInfo<BadOutput>& info) { return std::string(info.param.name); });

// --- What a wait and the plan say.

struct LineCase {
    const char* name;
    Wait wait;
    std::size_t done;
    std::size_t steps;
    double left;
    std::string line;
};

class ProgressLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLine, SaysTheWaitItsStepsAndTheTimeLeft) {
    EXPECT_EQ(progress_line(GetParam().wait, GetParam().done, GetParam().steps, GetParam().left),
              GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ProgressLine,
    ::testing::Values(
        LineCase{"Slots", Wait::runner_blocks, 89, 704, 3.4,
                 "ccbench-compare: kernel runner, slot 89 of 704, about 3 s left"},
        LineCase{"Counting", Wait::counting_runner, 1, 2, 0.2,
                 "ccbench-compare: counting each build's instructions with callgrind in the "
                 "kernel runner, 1 of 2, about 1 s left"},
        LineCase{"SamplingHasNoSteps", Wait::sampling_runner, 0, 0, 75,
                 "ccbench-compare: sampling each build's rows in the kernel runner under perf, "
                 "about 1 min 15 s left"},
        LineCase{"LongerThanPlanned", Wait::whole_runs, 1, 2, -3,
                 "ccbench-compare: a whole run of each executable for ccbench's own figures, 1 "
                 "of 2"},
        LineCase{"Modelling", Wait::modelling, 0, 2, 1.6,
                 "ccbench-compare: modelling each row's hottest loop with llvm-mca, 0 of 2, about "
                 "2 s left"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(RunnerPlan, SaysEverythingTheComparisonTakesBeforeItStarts) {
    RunnerSession runner;
    runner.placements = 16;
    runner.sweeps = 4;
    runner.slots_planned = 704;
    runner.block_seconds = 0.042;
    runner.planned_seconds = 60;
    runner.deadline_seconds = 75;
    runner.whole_run_seconds = 8.2;
    runner.count_seconds = 1;
    runner.sample_seconds = 9;
    EXPECT_EQ(runner_plan_text(runner),
              "16 placements of each build in the kernel runner, 4 sweeps over every row of every "
              "pair of placements, 704 slots of one block of each build, about 42 ms a block; "
              "about 1 min planned, at most 1 min 15 s; about 1 min 18 s in all, with 8 s of a "
              "whole run of each executable, 1 s of counting and 9 s of sampling");
    runner.count_seconds = 0;
    runner.sample_seconds = 0;
    EXPECT_EQ(runner_plan_text(runner).substr(runner_plan_text(runner).find("; about 1 min 8")),
              "; about 1 min 8 s in all, with 8 s of a whole run of each executable");
    // Stored builds measured again from their archives alone: no executable to run whole.
    runner.whole_run_seconds = 0;
    runner.count_seconds = 1;
    EXPECT_EQ(runner_plan_text(runner).substr(runner_plan_text(runner).find("at most")),
              "at most 1 min 15 s; about 1 min 1 s in all, with 1 s of counting");
    runner.count_seconds = 0;
    EXPECT_EQ(runner_plan_text(runner).substr(runner_plan_text(runner).find("at most")),
              "at most 1 min 15 s");
}

// --- The real builds' runner: a copy's count kept in the cache, the sample mode under perf.

struct RealRunner {
    KernelRunner runner;
    std::vector<KernelArchive> archives;
};

RealRunner real_runner() {
    RealRunner made;
    for (const std::string program : {FIRST_PROGRAM, SECOND_PROGRAM}) {
        const Result<KernelArchive> archive = find_kernel_archive(program, "");
        EXPECT_TRUE(archive.ok()) << archive.error();
        made.archives.push_back(archive.ok() ? *archive : KernelArchive{});
    }
    const Result<KernelRunner> runner = make_kernel_runner(made.archives, 1, 3, new_test_folder());
    EXPECT_TRUE(runner.ok()) << runner.error();
    if (runner) {
        made.runner = *runner;
    }
    return made;
}

TEST(RunnerCountCache, KeepsACopysCountAndCountsADamagedEntryAgain) {
    const RealRunner real = real_runner();
    ASSERT_EQ(real.runner.copies.size(), 2u);
    std::vector<RunnerCountJob> jobs;
    for (std::size_t build = 0; build < 2; ++build) {
        jobs.push_back({real.runner.path, build, real.runner.copies[build],
                        real.archives[build].sha256, real.runner.objects_sha256});
    }
    RunnerCountPlan plan;
    plan.cache_folder = new_test_folder();
    plan.parallel = 2;
    plan.usable = has_every_runner_label;
    std::size_t reported = 0;
    plan.progress = [&reported](std::size_t done) { reported = std::max(reported, done); };
    EXPECT_FALSE(runner_count_cached(jobs[0], plan.cache_folder));
    const std::vector<Result<CountedRunnerProfile>> counted = count_runner_copies(jobs, plan);
    EXPECT_EQ(reported, 2u);
    std::vector<std::string> entries;
    for (std::size_t build = 0; build < 2; ++build) {
        ASSERT_TRUE(counted[build]) << counted[build].error();
        EXPECT_FALSE(counted[build]->from_cache);
        EXPECT_TRUE(counted[build]->cache_notes.empty());
        EXPECT_TRUE(runner_count_cached(jobs[build], plan.cache_folder));
    }
    for (const auto& entry : std::filesystem::directory_iterator(plan.cache_folder)) {
        entries.push_back(entry.path().string());
    }
    ASSERT_EQ(entries.size(), 2u);
    // The first build's entry cut in half: counted again, with a note, and kept whole again.
    const std::string first_entry = [&] {
        for (const std::string& entry : entries) {
            if (file_text(entry).find("ccbench_b0c0_") != std::string::npos) {
                return entry;
            }
        }
        return std::string();
    }();
    ASSERT_FALSE(first_entry.empty());
    const std::string whole = file_text(first_entry);
    std::ofstream(first_entry, std::ios::binary | std::ios::trunc)
        << whole.substr(0, whole.size() / 2);
    const std::vector<Result<CountedRunnerProfile>> again = count_runner_copies(jobs, plan);
    ASSERT_TRUE(again[0]) << again[0].error();
    ASSERT_TRUE(again[1]) << again[1].error();
    EXPECT_FALSE(again[0]->from_cache);
    ASSERT_EQ(again[0]->cache_notes.size(), 1u);
    EXPECT_NE(again[0]->cache_notes[0].find("the cache entry " + first_entry + " cannot be used ("),
              std::string::npos)
        << again[0]->cache_notes[0];
    EXPECT_TRUE(again[1]->from_cache);
    EXPECT_EQ(file_text(first_entry).size(), whole.size());
    for (std::size_t build = 0; build < 2; ++build) {
        const InstructionCounts before = runner_label_counts(counted[build]->profile);
        const InstructionCounts after = runner_label_counts(again[build]->profile);
        ASSERT_TRUE(before.counted) << before.problem;
        for (std::size_t label = 0; label < label_count; ++label) {
            EXPECT_EQ(before.labels[label].instructions, after.labels[label].instructions)
                << report_labels[label];
        }
    }
}

TEST(RunnerSampling, OfTheRealRunnerGivesEveryRowsStretchesAndItsSamples) {
    const RealRunner real = real_runner();
    ASSERT_EQ(real.runner.copies.size(), 2u);
    const Result<RunnerSampling> sampling =
        sample_kernel_runner(real.runner.path, {0, 1}, 0.44, hang_guard_seconds);
    ASSERT_TRUE(sampling) << sampling.error();
    EXPECT_EQ(sampling->stretches.size(), sampled_rounds * label_count * 2);
    EXPECT_FALSE(sampling->samples.empty());
    for (std::size_t build = 0; build < 2; ++build) {
        const Result<ElfFile> elf = read_elf(build == 0 ? FIRST_PROGRAM : SECOND_PROGRAM);
        ASSERT_TRUE(elf) << elf.error();
        const Result<std::vector<ElfSymbol>> symbols = read_symbols(*elf);
        ASSERT_TRUE(symbols) << symbols.error();
        const SampledRuns runs =
            runner_build_samples(*sampling, real.runner.copies, build, *symbols);
        std::size_t in_build = 0;
        for (const TimeSample& sample : runs.samples.front()) {
            in_build += sample.in_executable ? 1u : 0u;
            EXPECT_LT(sample.row, label_count);
        }
        // Nearly all of a row's time is its kernel's, at the build's own addresses.
        EXPECT_GT(in_build * 2, runs.samples.front().size());
        EXPECT_GT(runs.runner_span_ticks, 0);
        for (std::size_t label = 0; label < label_count; ++label) {
            EXPECT_GT(runs.reports.front()[label], 0u) << report_labels[label];
        }
    }
}

}  // namespace
