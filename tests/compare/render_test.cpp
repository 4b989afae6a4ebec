// The renderings of one comparison made up here: the text exactly as printed, and the JSON and
// CSV as another program reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "comparison.h"
#include "csv_output.h"
#include "json.h"
#include "json_check.h"
#include "json_output.h"
#include "table.h"

namespace {

constexpr std::size_t runs = 6;
constexpr double cost = 16000;

Program program(const std::string& path, double scale, const std::string& compiler,
                const std::string& command_line) {
    Program result;
    result.path = path;
    result.measured_at = "2026-01-02T03:04:05Z";
    result.processor = "Test processor";
    result.build.compiler = {compiler};
    result.build.command_lines = {command_line};
    for (std::size_t round = 0; round < runs; ++round) {
        Figures figures{};
        for (std::size_t label = 0; label < label_count; ++label) {
            // "inc" is lost in the reading's cost; the others cost far more.
            const double kernel = label == 0 ? -3 : 10000.0 * static_cast<double>(label) * scale;
            figures[label] =
                static_cast<std::uint32_t>(std::lround(cost + kernel + static_cast<double>(round)));
        }
        result.runs.push_back(figures);
    }
    result.reading_cost.batches.assign(2 * runs + 1, cost);
    return result;
}

Comparison example() {
    Session session;
    session.created = "2026-01-02T03:04:05Z";
    session.environment.processor = "Test processor";
    session.environment.virtual_machine = true;
    session.environment.hypervisor = "KVMKVMKVM";
    session.environment.governors = {"powersave"};
    session.runs = runs;
    session.timeout_seconds = 120;
    session.reading_cost.batches.assign(2 * runs + 1, cost);
    return compare(session,
                   {program("build/first/ccbench", 1, "GCC: (Debian 12.2.0-14) 12.2.0",
                            "GNU C++17 12.2.0 -mtune=generic -march=x86-64 -O3"),
                    program("build/second/ccbench", 0.5, "Debian clang version 14.0.6",
                            "/usr/bin/clang --driver-mode=g++ -O3 -D NDEBUG -c a.cpp -o a.o")});
}

TEST(RenderText, PrintsTheHeaderTheNotesAndBothTables) {
    EXPECT_EQ(render_text(example()), R"text(ccbench-compare 2026-01-02T03:04:05Z: 6 runs of each executable, in alternating rounds
processor  Test processor
first      baseline  build/first/ccbench
           compiler  GCC: (Debian 12.2.0-14) 12.2.0
           flags     -mtune=generic -march=x86-64 -O3
second     candidate build/second/ccbench
           compiler  Debian clang version 14.0.6
           flags     --driver-mode=g++ -O3 -DNDEBUG
notes:
  - a virtual machine (hypervisor "KVMKVMKVM"): a trapped CPUID makes each counter reading slow and
    uneven, and other guests share the processor
  - frequency governor "powersave", not "performance": the cores' clock can change during a run
    while the counter's rate stays fixed
  - one counter reading costs about 16000 ticks (interval 16000 to 16000, from 13 batches of 10000
    readings); every figure includes it once, and it is more than half the baseline's figure in inc,
    vinc: there the ratios say more about the reading than about the kernel (see the net figures)

figures: ticks per call, median and range of 6 runs
         first (baseline)       second               second / first
label    median        min-max  median      min-max  ratio       per round [96%]  p (Holm)  verdict
inc       16000    15997-16002   16000  15997-16002  1.000  1.000 [1.000, 1.000]      1.00  no clear difference
vinc      26002    26000-26005   21002  21000-21005  0.808  0.808 [0.808, 0.808]     0.023  faster
copy      36002    36000-36005   26002  26000-26005  0.722  0.722 [0.722, 0.722]     0.023  faster
cmin(0)   46002    46000-46005   31002  31000-31005  0.674  0.674 [0.674, 0.674]     0.023  faster
cmin(R)   56002    56000-56005   36002  36000-36005  0.643  0.643 [0.643, 0.643]     0.023  faster
cisort    66002    66000-66005   41002  41000-41005  0.621  0.621 [0.621, 0.621]     0.023  faster
cqsort    76002    76000-76005   46002  46000-46005  0.605  0.605 [0.605, 0.605]     0.023  faster
qsort     86002    86000-86005   51002  51000-51005  0.593  0.593 [0.593, 0.593]     0.023  faster
ctsort    96002    96000-96005   56002  56000-56005  0.583  0.583 [0.583, 0.583]     0.023  faster
cpi      106002  106000-106005   61002  61000-61005  0.575  0.575 [0.575, 0.575]     0.023  faster
flops    116002  116000-116005   66002  66000-66005  0.569  0.569 [0.569, 0.569]     0.023  faster
geomean                                              0.662  0.662 [0.662, 0.662]

ratio: the candidate's median over the baseline's (below 1: the candidate takes fewer ticks). per
round: the median of the ratios of the runs made in the same round, with its distribution-free
interval. p (Holm): two-sided Mann-Whitney U test of the runs, adjusted by Holm's method over the 11
rows; the verdict is faster or slower when it is below 0.05, which keeps the chance of any false
verdict in a table at 5%.

net of the counter reading (an estimate): each median minus the median cost of one reading, 16000
ticks [16000, 16000]; intervals hold with at least 94%
         first (baseline)          second                 second / first
label       net          interval    net        interval  net ratio
inc          ~0           [-3, 2]     ~0         [-3, 2]  -
vinc      10002    [10000, 10005]   5002    [5000, 5005]  0.500
copy      20002    [20000, 20005]  10002  [10000, 10005]  0.500
cmin(0)   30002    [30000, 30005]  15002  [15000, 15005]  0.500
cmin(R)   40002    [40000, 40005]  20002  [20000, 20005]  0.500
cisort    50002    [50000, 50005]  25002  [25000, 25005]  0.500
cqsort    60002    [60000, 60005]  30002  [30000, 30005]  0.500
qsort     70002    [70000, 70005]  35002  [35000, 35005]  0.500
ctsort    80002    [80000, 80005]  40002  [40000, 40005]  0.500
cpi       90002    [90000, 90005]  45002  [45000, 45005]  0.500
flops    100002  [100000, 100005]  50002  [50000, 50005]  0.500
geomean                                                   0.500 (10 of 11 labels)

~0: the net figure is not clearly above zero (its interval reaches 0), so the kernel is lost in the
reading's noise and no ratio is given.
)text");
}

TEST(RenderCsv, HasOneRowPerLabelAndExecutable) {
    const std::string csv = render_csv(example());
    const std::string start =
        "label,role,path,runs,median,min,max,net_median,net_low,net_high,net_above_zero,ratio,"
        "paired_ratio,paired_low,paired_high,net_ratio,p_value,adjusted_p_value,verdict,"
        "layout_spread\n"
        "inc,baseline,build/first/ccbench,6,15999.5,15997,16002,-0.5,-3,2,false,,,,,,,,,\n"
        "inc,candidate,build/second/ccbench,6,15999.5,15997,16002,-0.5,-3,2,false,1,1,1,1,,1,1,"
        "no clear difference,\n"
        "vinc,baseline,build/first/ccbench,6,26002.5,26000,26005,10002.5,10000,10005,true,,,,,,,,,\n"
        "vinc,candidate,build/second/ccbench,6,21002.5,21000,21005,5002.5,5000,5005,true,";
    EXPECT_EQ(csv.substr(0, start.size()), start);
    std::size_t lines = 0;
    for (const char c : csv) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, 1 + 2 * label_count);
}

TEST(RenderCsv, QuotesFieldsThatNeedIt) {
    Comparison comparison = example();
    comparison.executables[0].program.path = "odd, \"name\"";
    const std::string csv = render_csv(comparison);
    EXPECT_NE(csv.find("\ninc,baseline,\"odd, \"\"name\"\"\",6,"), std::string::npos) << csv;
}

TEST(RenderJson, HoldsEveryRunAndResult) {
    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(render_json(example()), root, error)) << error;
    EXPECT_EQ(root.find("schema")->string, "ccbench-compare/1");
    EXPECT_EQ(root.find("created")->string, "2026-01-02T03:04:05Z");
    EXPECT_TRUE(root.find("virtual_machine")->boolean);
    EXPECT_EQ(root.find("governors")->array.at(0).string, "powersave");
    EXPECT_EQ(root.find("reading_cost")->find("estimate")->find("value")->number, cost);
    const JsonValue& baseline = root.find("executables")->array.at(0);
    EXPECT_EQ(baseline.find("role")->string, "baseline");
    EXPECT_EQ(baseline.find("loaded_from")->type, JsonValue::Type::null);
    EXPECT_EQ(baseline.find("flags")->string, "-mtune=generic -march=x86-64 -O3");
    EXPECT_EQ(baseline.find("runs")->array.at(5).array.at(1).number, 26005);
    const JsonValue& inc = baseline.find("figures")->array.at(0);
    EXPECT_EQ(inc.find("label")->string, "inc");
    EXPECT_FALSE(inc.find("net_above_zero")->boolean);
    EXPECT_EQ(inc.find("net")->find("low")->number, -3);
    const JsonValue& compared = root.find("comparisons")->array.at(0);
    EXPECT_EQ(compared.find("candidate")->number, 1);
    const JsonValue& rows = *compared.find("rows");
    EXPECT_EQ(rows.array.at(0).find("net_ratio")->type, JsonValue::Type::null);
    EXPECT_EQ(rows.array.at(1).find("verdict")->string, "faster");
    EXPECT_NEAR(rows.array.at(1).find("net_ratio")->number, 5002.5 / 10002.5, 1e-9);
    EXPECT_TRUE(rows.array.at(1).find("exact")->boolean);
    EXPECT_NEAR(rows.array.at(1).find("p_value")->number, 2.0 / 924, 1e-9);
    EXPECT_EQ(compared.find("geometric_mean")->find("net_labels")->number, 10);
    EXPECT_EQ(root.find("notes")->array.size(), 3u);
}

}  // namespace
