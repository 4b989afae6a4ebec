#include "fixed_comparison.h"

#include <array>
#include <cmath>
#include <string>

#include "count_ratios.h"

// Nine rounds that all go one way give the paired test's p = 2 / 2^9 = 0.0039, 0.042 after
// Bonferroni's correction over the 11 rows: a clear verdict. Rounds that go both ways give none,
// their interval holding 1. Each bar is the paired estimate, the ratio of the builds' low-third
// means (of the lowest three of nine runs' logs): about (21000 - 30) / (11000 - 30) = 1.912 for
// "vinc". A figure within a few ticks of the reading's cost has a net interval that reaches 0, yet
// a ratio all the same.
const std::vector<KernelCase> kernel_cases = {
    {"inc", 11000, 10, 6000, 10, Side::left, "faster", "0.544"},
    {"vinc", 11000, 10, 21000, 10, Side::right, "slower", "1.912"},
    {"copy", 10000, 100, 10100, -100, Side::right, "no clear difference", "1.010"},
    {"cmin(0)", 1000, 3, 1500, 3, Side::right, "slower", "1.505"},
    {"cmin(R)", 3000, 3, 1000, 3, Side::left, "faster", "0.331"},
    {"cisort", 1000, 3, 1030, 30, Side::left, "no clear difference", "0.948"},
    {"cqsort", 11000, 10, 9000, 10, Side::left, "faster", "0.818"},
    {"qsort", 11000, 10, 11000, 10, Side::on_the_line, "no clear difference", "1.000"},
    {"ctsort", 11000, 10, 13500, 10, Side::right, "slower", "1.228"},
    {"cpi", 11000, 200, 10600, -200, Side::left, "no clear difference", "0.962"},
    {"flops", 11000, 10, 31000, 10, Side::right, "slower", "2.823"},
};

// It becomes one folder of a path, so it must hold no slash.
const std::string hostile_name = "a<&\"'>";
// The spaces after \x01 and \xFF end the escapes: a hex escape takes every hex digit that follows,
// so "\xFFend" would take in the e as well.
const std::string hostile_compiler = "GCC: <script>alert(\"&\")</script> \x01 \xFF end";
const std::string hostile_processor = "Processor <&> \"x\"";

namespace {

// The offset in program counts from round 4, the middle of these nine. With another number of
// rounds the medians would leave the figures in kernel_cases, and the expected verdicts and ratios
// there would no longer hold.
constexpr std::size_t runs = 9;

// Takes the candidate's or the baseline's columns of kernel_cases and multiplies every figure by
// scale, after the step has been added.
Program program(const std::string& path, const std::string& compiler, bool candidate,
                double scale) {
    Program result;
    result.path = path;
    result.measured_at = "2026-01-02T03:04:05Z";
    result.processor = hostile_processor;
    result.build.compiler = {compiler};
    result.build.command_lines = {"GNU C++17 12.2.0 -O3 -DNAME=\"<&>\""};
    for (std::size_t round = 0; round < runs; ++round) {
        Figures figures{};
        for (std::size_t label = 0; label < label_count; ++label) {
            const KernelCase& kernel = kernel_cases[label];
            const double offset = static_cast<double>(round) - 4;
            // Opposite steps make the rounds disagree. For "copy" the baseline runs from 9600 to
            // 10400 while the candidate runs from 10500 down to 9700, so the candidate is slower
            // in round 0 and faster in round 8.
            const double figure = candidate ? kernel.candidate + kernel.candidate_step * offset
                                            : kernel.baseline + kernel.baseline_step * offset;
            // Rounded, not cut: at scale 0.75 the candidate's 21010 for "vinc" in round 5 is
            // 15757.5 and becomes 15758.
            figures[label] = static_cast<std::uint32_t>(std::lround(figure * scale));
        }
        result.runs.push_back(figures);
    }
    result.reading_cost.batches.assign(2 * runs + 1, fixed_reading_cost);
    return result;
}

// The session's runs and reading cost match those program gives each executable; full_comparison
// has to replace both for its fifteen rounds.
Session fixed_session() {
    Session session;
    session.created = "2026-01-02T03:04:05Z";
    session.environment.processor = hostile_processor;
    session.runs = runs;
    session.timeout_seconds = 120;
    session.reading_cost.batches.assign(2 * runs + 1, fixed_reading_cost);
    return session;
}

// The code of several_builds: which earlier build each one's code for a label is, if any.
std::vector<ExecutableCode> several_codes(std::size_t count) {
    // Per executable: whose code it holds in every label (itself, or an earlier one).
    const std::size_t holds[] = {0, 1, 2, 0, 1};
    std::vector<ExecutableCode> codes;
    for (std::size_t p = 0; p < count; ++p) {
        ExecutableCode executable;
        for (std::size_t label = 0; label < label_count; ++label) {
            // The third build has its own code except in label 3, "cmin(0)", where it holds the
            // second's. Builds four and five repeat the first and second in every label. The table
            // has five entries, so count must not exceed 5.
            const std::size_t owner = p == 2 && label == 3 ? 1 : holds[p];
            executable.label_identity[label] = owner;
            executable.labels[label].bytes = owner == 0 ? 100 + label : 50 + label;
            executable.labels[label].functions = {"kernel" + std::to_string(label)};
            // True only against the baseline: the fourth build gets it in every label, the fifth
            // in none, although its code equals the second's.
            executable.same_labels[label] = p > 0 && owner == 0;
        }
        codes.push_back(executable);
    }
    return codes;
}

}  // namespace

Comparison several_builds(std::size_t count) {
    std::vector<Program> programs = {
        program("build/" + hostile_name + "/ccbench", hostile_compiler, false, 1),
        program("build/second/ccbench", "Debian clang version 14.0.6", true, 1),
        program("build/third/ccbench", "Debian clang version 14.0.6", true, 0.75),
        program("build/fourth/ccbench", "GCC: (Debian 12.2.0-14+deb12u1) 12.2.0", false, 1),
        program("build/fifth/ccbench", "GCC: (Debian 12.2.0-14+deb12u1) 12.2.0", false, 1.5)};
    // Cuts the list to the first count builds; the fill value is needed only for a count above
    // five.
    programs.resize(count, programs.back());
    Comparison comparison = compare(fixed_session(), programs);
    for (std::size_t index = 0; index < count; ++index) {
        comparison.executables[index].code = several_codes(count)[index];
    }
    return comparison;
}

namespace {

// One row of full_comparison: the baseline's usual figure, the candidate's over it, and how far
// the candidate's rounds stray from that ratio either way (alternately), so that a row with no
// clear difference has rounds that go both ways.
struct FullRow {
    double baseline;
    double ratio;
    double stray;
    // Per call, the baseline's first and the candidate's second, as in bytes; full_program
    // multiplies them by its 1000 calls.
    double instructions[2];
    std::uint64_t bytes[2];
};

// Rows with a stray of 0 keep one ratio in every round. The ratios apply before the reading cost
// is taken off, so net ratios lie further from 1: for label 8, (2689528 - 12293) / (994648 -
// 12293) is 2.725, not 2.704.
const FullRow full_rows[label_count] = {
    {44226, 1.000, 0.05, {70013, 70012}, {53, 44}},
    {89513, 1.026, 0.06, {140012, 140012}, {62, 58}},
    {14535, 0.981, 0.08, {10262, 4890}, {146, 359}},
    {22638, 0.796, 0, {18476, 13903}, {226, 416}},
    {23042, 0.783, 0, {18476, 13903}, {226, 416}},
    {560313, 0.896, 0.2, {4206589, 4725243}, {125, 91}},
    {23164, 0.942, 0, {65901, 50643}, {455, 384}},
    {56278, 0.996, 0.04, {218615, 218615}, {38, 38}},
    {994648, 2.704, 0, {2333915, 2603238}, {3082, 398}},
    {395404, 0.991, 0.03, {355698, 413924}, {2949, 3655}},
    {61063, 1.178, 0, {118015, 124070}, {685, 689}},
};

Program full_program(const std::string& path, std::size_t which) {
    constexpr std::size_t rounds = 15;
    constexpr std::size_t layouts = 5;
    Program result;
    result.path = path;
    result.measured_at = "2026-01-02T03:04:05Z";
    result.processor = "AMD EPYC";
    result.build.compiler = {which == 0 ? "GCC: (Debian 12.2.0-14+deb12u1) 12.2.0"
                                        : "Debian clang version 14.0.6"};
    result.build.command_lines = {"GNU C++17 12.2.0 -O3"};
    for (std::size_t layout = 0; layout < layouts; ++layout) {
        result.layouts.push_back(
            {layout == 0 ? path : path + ".layout" + std::to_string(layout), 64 * layout});
    }
    for (std::size_t round = 0; round < rounds; ++round) {
        const std::size_t layout = (round * 3 + which) % layouts;
        // A slow layout, a slow stretch of the machine and one disturbed run.
        const double machine = 1 + 0.004 * (static_cast<double>(round) - 7) +
                               (layout == 2 ? 0.06 : 0) + (round == 11 ? 0.45 : 0);
        Figures figures{};
        for (std::size_t label = 0; label < label_count; ++label) {
            const FullRow& row = full_rows[label];
            const double stray = round % 2 == 0 ? 1 + row.stray : 1 / (1 + row.stray);
            const double figure = row.baseline * machine * (which == 0 ? 1 : row.ratio * stray);
            figures[label] = static_cast<std::uint32_t>(std::lround(figure));
        }
        result.runs.push_back(figures);
        result.run_layouts.push_back(layout);
    }
    result.reading_cost.batches.assign(2 * rounds + 1, 12293);
    return result;
}

InstructionCounts full_counts(std::size_t which) {
    InstructionCounts counts;
    counts.counted = true;
    for (std::size_t label = 0; label < label_count; ++label) {
        counts.labels[label].calls = 1000;
        counts.labels[label].instructions =
            static_cast<std::uint64_t>(full_rows[label].instructions[which] * 1000);
    }
    return counts;
}

}  // namespace

Comparison full_comparison() {
    Session session = fixed_session();
    session.runs = 15;
    session.environment.processor = "AMD EPYC";
    session.reading_cost.batches.assign(2 * session.runs + 1, 12293);
    session.layout_seed = 5256519285810702;
    Comparison comparison =
        compare(session, {full_program("first/ccbench", 0), full_program("second/ccbench", 1)});
    for (std::size_t which = 0; which < 2; ++which) {
        comparison.executables[which].findings.counts = full_counts(which);
    }
    attach_count_ratios(comparison);
    for (std::size_t which = 0; which < 2; ++which) {
        ExecutableCode code;
        for (std::size_t label = 0; label < label_count; ++label) {
            code.labels[label].bytes = full_rows[label].bytes[which];
            code.labels[label].functions = {"kernel" + std::to_string(label)};
            code.same_labels[label] = which == 1 && label == 7;
            code.label_identity[label] = which == 1 && label == 7 ? 0 : which;
        }
        comparison.executables[which].code = code;
    }
    return comparison;
}

Comparison fixed_comparison(bool third) {
    const Session session = fixed_session();
    std::vector<Program> programs = {program("build/" + hostile_name + "/ccbench", hostile_compiler,
                                             false, 1),
                                     program("build/second/ccbench", "Debian clang version 14.0.6",
                                             true, 1)};
    if (third) {
        programs.push_back(
            program("build/third/ccbench", "Debian clang version 14.0.6", true, 0.75));
    }
    return compare(session, programs);
}
