#include "fixed_comparison.h"

#include <array>
#include <cmath>
#include <string>

// Nine rounds that all go one way give the paired test's p = 2 / 2^9 = 0.0039, 0.042 after
// Holm's correction: a clear verdict. Rounds that go both ways give none. A figure within a few ticks of the reading's cost
// has a net interval that reaches 0: drawn raw. The net ratio is of the builds' quiet levels, the
// mean of the lowest three of nine runs less the reading cost: (21000 - 30 - 1000) / (11000 - 30 -
// 1000) = 2.003 for "vinc".
const std::vector<KernelCase> kernel_cases = {
    {"inc", 11000, 10, 6000, 10, Side::left, "faster", "net", "0.498"},
    {"vinc", 11000, 10, 21000, 10, Side::right, "slower", "net", "2.003"},
    {"copy", 10000, 100, 10100, -100, Side::right, "no clear difference", "net", "1.011"},
    {"cmin(0)", 1000, 3, 1500, 3, Side::right, "slower", "raw", "1.500 raw"},
    {"cmin(R)", 3000, 3, 1000, 3, Side::left, "faster", "raw", "0.333 raw"},
    {"cisort", 1000, 3, 1030, 30, Side::right, "no clear difference", "raw", "1.030 raw"},
    {"cqsort", 11000, 10, 9000, 10, Side::left, "faster", "net", "0.799"},
    {"qsort", 11000, 10, 11000, 10, Side::on_the_line, "no clear difference", "net", "1.000"},
    {"ctsort", 11000, 10, 13500, 10, Side::right, "slower", "net", "1.251"},
    {"cpi", 11000, 200, 10600, -200, Side::left, "no clear difference", "net", "0.957"},
    {"flops", 11000, 10, 31000, 10, Side::right, "slower", "net", "3.006"},
};

const std::string hostile_name = "a<&\"'>";
const std::string hostile_compiler = "GCC: <script>alert(\"&\")</script> \x01 \xFF end";
const std::string hostile_processor = "Processor <&> \"x\"";

namespace {

constexpr std::size_t runs = 9;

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
            const double figure = candidate ? kernel.candidate + kernel.candidate_step * offset
                                            : kernel.baseline + kernel.baseline_step * offset;
            figures[label] = static_cast<std::uint32_t>(std::lround(figure * scale));
        }
        result.runs.push_back(figures);
    }
    result.reading_cost.batches.assign(2 * runs + 1, fixed_reading_cost);
    return result;
}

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
            const std::size_t owner = p == 2 && label == 3 ? 1 : holds[p];
            executable.label_identity[label] = owner;
            executable.labels[label].bytes = owner == 0 ? 100 + label : 50 + label;
            executable.labels[label].functions = {"kernel" + std::to_string(label)};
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
    programs.resize(count, programs.back());
    Comparison comparison = compare(fixed_session(), programs);
    for (std::size_t index = 0; index < count; ++index) {
        comparison.executables[index].code = several_codes(count)[index];
    }
    return comparison;
}

Comparison fixed_comparison(bool third) {
    const Session session = fixed_session();
    std::vector<Program> programs = {
        program("build/" + hostile_name + "/ccbench", hostile_compiler, false, 1),
        program("build/second/ccbench", "Debian clang version 14.0.6", true, 1)};
    if (third) {
        programs.push_back(
            program("build/third/ccbench", "Debian clang version 14.0.6", true, 0.75));
    }
    return compare(session, programs);
}
