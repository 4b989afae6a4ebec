// The renderings of one comparison made up here: the text exactly as printed, and the JSON and
// CSV as another program reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "block_figures.h"
#include "comparison.h"
#include "count_ratios.h"
#include "count_text.h"
#include "csv_output.h"
#include "gate.h"
#include "gate_notes.h"
#include "hot_loop_text.h"
#include "html_output.h"
#include "json.h"
#include "json_check.h"
#include "json_output.h"
#include "loop_figures.h"
#include "markdown_output.h"
#include "markup_check.h"
#include "runner_comparison.h"
#include "saved_comparison.h"
#include "svg_output.h"
#include "terminal_output.h"
#include "test_files.h"
#include "verdict_names.h"

namespace {

// Together with the round number added in program(), nine rounds fix the statistics expected
// below: 2^9 = 512 ways to swap the two builds' runs, 18 reading-cost batches, and a median that
// falls on the fifth run. Changing this means working out the expected p-values, intervals and the
// printed text again.
constexpr std::size_t runs = 9;
// The ticks of one counter reading, the same in every batch, so subtracting it turns a figure back
// into the kernel's own ticks. In the first table's vinc row the median 26004 becomes the net
// 10004.
constexpr double cost = 16000;

// Builds one executable's record with invented runs that hold no randomness, so the renderings can
// be compared to the last digit. `scale` stretches the kernel's ticks in every row except the
// first, which is the same for both builds.
Program program(const std::string& path, double scale, const std::string& compiler,
                const std::string& command_line) {
    Program result;
    result.path = path;
    result.measured_at = "2026-01-02T03:04:05Z";
    result.processor = "Test processor";
    result.build.compiler = {compiler};
    result.build.command_lines = {command_line};
    // The round is the only variation within a row: it adds 0 to 8 ticks, the same for both
    // programs. With scales 1 and 0.5 the second program is therefore faster in each round of
    // every row but inc.
    for (std::size_t round = 0; round < runs; ++round) {
        Figures figures{};
        for (std::size_t label = 0; label < label_count; ++label) {
            // "inc" is lost in the reading's cost; the others cost far more.
            const double kernel = label == 0 ? -3 : 10000.0 * static_cast<double>(label) * scale;
            // For label 1 at scale 1 the runs are 26000 to 26008, at scale 0.5 they are 21000 to
            // 21008. For label 0 they are 15997 to 16005, so its net figures run from -3 to 5
            // around a median of 1 and cannot be told from zero. The smallest sum is still
            // positive, so it fits the unsigned type.
            figures[label] =
                static_cast<std::uint32_t>(std::lround(cost + kernel + static_cast<double>(round)));
        }
        result.runs.push_back(figures);
        // One cost for each run, in the same order as the runs, because a run's net figure
        // subtracts the batch measured right before it.
        result.run_reading_costs.push_back(cost);
    }
    // Two batches a round, one for each of the two executables' runs. This gives the 18 batches
    // named in the printed note.
    result.reading_cost.batches.assign(2 * runs, cost);
    return result;
}

// The comparison that the tests below render, or alter first. The baseline has scale 1 and the
// candidate 0.5, so every net ratio is about one half, while the plain ratios lie nearer to 1
// because each figure includes the 16000 ticks of the reading.
Comparison example() {
    Session session;
    session.created = "2026-01-02T03:04:05Z";
    session.environment.processor = "Test processor";
    // The virtual machine and the governor below each lead to one printed note. The third note
    // comes from the reading cost, which is more than half the baseline's figure in inc and vinc:
    // 16000 of 26004 is 62%, but for copy 16000 of 36004 is only 44%.
    session.environment.virtual_machine = true;
    session.environment.hypervisor = "KVMKVMKVM";
    session.environment.governors = {"powersave"};
    session.runs = runs;
    session.timeout_seconds = 120;
    session.reading_cost.batches.assign(2 * runs, cost);
    // The order matters: the first program is the baseline, the second the candidate. The two
    // command lines come in different shapes, and the expected flags leave out the compiler's name
    // and version, the source and the output file, and join "-D NDEBUG" into "-DNDEBUG".
    return compare(session,
                   {program("build/first/ccbench", 1, "GCC: (Debian 12.2.0-14) 12.2.0",
                            "GNU C++17 12.2.0 -mtune=generic -march=x86-64 -O3"),
                    program("build/second/ccbench", 0.5, "Debian clang version 14.0.6",
                            "/usr/bin/clang --driver-mode=g++ -O3 -D NDEBUG -c a.cpp -o a.o")});
}

TEST(RenderText, PrintsTheHeaderTheNotesAndBothTables) {
    EXPECT_EQ(
        render_text(example()),
        R"text(ccbench-compare 2026-01-02T03:04:05Z: 9 rounds of each executable, in turn, after a warm-up run of each
verdicts: second against first, each clear row's ratio of ticks, second's over first's (below 1:
second is faster), with its 99.6% interval (all 11 hold together with at least 95%); every row is in
the tables below
label           ratio [99.6%]  verdict
vinc     0.808 [0.808, 0.808]  faster
copy     0.722 [0.722, 0.722]  faster
cmin(0)  0.674 [0.674, 0.674]  faster
cmin(R)  0.643 [0.643, 0.643]  faster
cisort   0.621 [0.621, 0.621]  faster
cqsort   0.605 [0.605, 0.605]  faster
qsort    0.593 [0.593, 0.593]  faster
ctsort   0.583 [0.583, 0.583]  faster
cpi      0.575 [0.575, 0.576]  faster
flops    0.569 [0.569, 0.569]  faster

second against first: no clear difference in inc

processor  Test processor
rounds     ended: the rounds asked for with --runs; 0 s of runs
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
  - one counter reading costs about 16000 ticks (the median of 18 batches of 10000 readings, one
    right before each run; 16000 to 16000 over the rounds); every figure includes it once, and each
    run's net figures subtract the batch measured right before it; it is more than half the
    baseline's figure in inc, vinc: there the ratios say more about the reading than about the
    kernel (see the net figures)

figures: ticks per call, median and range of 9 runs
         first (baseline)       second               second / first (paired, low-third swap test)
label    median        min-max  median      min-max         ratio [99.6%]  p (Bonferroni)  verdict
inc       16001    15997-16005   16001  15997-16005  1.000 [1.000, 1.000]            1.00  no clear difference
vinc      26004    26000-26008   21004  21000-21008  0.808 [0.808, 0.808]           0.042  faster
copy      36004    36000-36008   26004  26000-26008  0.722 [0.722, 0.722]           0.042  faster
cmin(0)   46004    46000-46008   31004  31000-31008  0.674 [0.674, 0.674]           0.042  faster
cmin(R)   56004    56000-56008   36004  36000-36008  0.643 [0.643, 0.643]           0.042  faster
cisort    66004    66000-66008   41004  41000-41008  0.621 [0.621, 0.621]           0.042  faster
cqsort    76004    76000-76008   46004  46000-46008  0.605 [0.605, 0.605]           0.042  faster
qsort     86004    86000-86008   51004  51000-51008  0.593 [0.593, 0.593]           0.042  faster
ctsort    96004    96000-96008   56004  56000-56008  0.583 [0.583, 0.583]           0.042  faster
cpi      106004  106000-106008   61004  61000-61008  0.575 [0.575, 0.576]           0.042  faster
flops    116004  116000-116008   66004  66000-66008  0.569 [0.569, 0.569]           0.042  faster
geomean                                              0.662 [0.662, 0.662]

ratio: the candidate's ticks over the baseline's (below 1: the candidate takes fewer), the one ratio
of each row, the verdict's estimate, with its interval. In rounds: each round runs both builds, one
after the other; the estimate is the ratio of the builds' low-third means (each the mean of the
lowest third of its runs' log figures: noise only ever adds ticks here, so the low end of the runs
is where the kernel shows), the interval the ratios the swap test does not reject, 99.6% for each
row so that all 11 hold together with at least 95%. low-third swap: where the builds do not differ,
either run of a round could have been either build's; p is the share of swaps of runs within rounds
(every swap up to 13 rounds, else 10000 drawn at random) whose difference of low-third means is at
least the measured one. p (Bonferroni): the row's p-value times the 11 rows. verdict: faster or
slower when p is below 0.05 (so the row's interval lies clear of 1) and the ratio differs from 1 by
more than the 1% floor, which keeps the chance of any false verdict in a table at 5%; no clear
difference otherwise, and the interval then bounds the difference that could have been missed.

net of the counter reading: each run's figure minus the cost of one reading measured right before
it, the median of the runs with its interval (at least 96%); net ratio: of the builds' quiet net
figures, each build's low-third level less that of the reading-cost batches (16000 ticks), with the
interval of the swap test at 99.6%
         first (baseline)          second                 second / first
label       net          interval    net        interval  net ratio
inc          ~0           [-2, 4]     ~0         [-2, 4]  -
vinc      10004    [10001, 10007]   5004    [5001, 5007]  0.500 [0.500, 0.501]
copy      20004    [20001, 20007]  10004  [10001, 10007]  0.500 [0.500, 0.500]
cmin(0)   30004    [30001, 30007]  15004  [15001, 15007]  0.500 [0.500, 0.500]
cmin(R)   40004    [40001, 40007]  20004  [20001, 20007]  0.500 [0.500, 0.500]
cisort    50004    [50001, 50007]  25004  [25001, 25007]  0.500 [0.500, 0.500]
cqsort    60004    [60001, 60007]  30004  [30001, 30007]  0.500 [0.500, 0.500]
qsort     70004    [70001, 70007]  35004  [35001, 35007]  0.500 [0.500, 0.500]
ctsort    80004    [80001, 80007]  40004  [40001, 40007]  0.500 [0.500, 0.500]
cpi       90004    [90001, 90007]  45004  [45001, 45007]  0.500 [0.500, 0.500]
flops    100004  [100001, 100007]  50004  [50001, 50007]  0.500 [0.500, 0.500]
geomean                                                   0.500 (10 of 11 labels)

~0: the net figure is not clearly above zero (its interval reaches 0), so the kernel is lost in the
reading's noise and no ratio is given.
)text");
}

// The comparisons of the summary's cases: example()'s builds, or others of the same session.
Comparison of_programs(std::vector<Program> programs) {
    return compare(example().session, std::move(programs));
}

Program build_of(const std::string& name, double scale) {
    return program("build/" + name + "/ccbench", scale, "GCC", "GNU C++17 12.2.0 -O3");
}

struct SummaryCase {
    const char* name;
    std::function<Comparison()> comparison;
    // The text between the header line and the header's entries, exactly.
    std::string summary;
};

class Summary : public ::testing::TestWithParam<SummaryCase> {};

// What a comparison found comes first, right under the header line: each candidate's clear rows
// with the verdict's estimate and its verdict, then its rows without a clear difference, then the
// gate's outcome where there is a gate; the Markdown's the same, before everything it folds.
TEST_P(Summary, OpensTheTextWithTheClearRowsTheOthersAndTheGate) {
    const Comparison comparison = GetParam().comparison();
    const std::string text = render_text(comparison);
    const std::size_t start = text.find('\n') + 1;
    const std::size_t end = text.find("\nprocessor ") + 1;
    ASSERT_LT(start, end) << text;
    EXPECT_EQ(text.substr(start, end - start), GetParam().summary);
    const std::string markdown = render_markdown(comparison);
    const std::size_t folded = markdown.find("<details>");
    ASSERT_NE(folded, std::string::npos);
    const std::string opening = markdown.substr(0, folded);
    if (comparison.gate) {
        EXPECT_NE(opening.find(markdown_text(gate_outcome_text(*comparison.gate, comparison))),
                  std::string::npos)
            << opening;
    }
    for (const Executable& candidate : comparison.executables) {
        if (candidate.against_baseline) {
            EXPECT_NE(opening.find(markdown_text(candidate.name + " against " +
                                                 comparison.baseline().name + ": ")),
                      std::string::npos)
                << opening;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Comparisons, Summary,
    ::testing::Values(
        // The same figures: no row clear, so no table, and the line says so.
        SummaryCase{
            "NothingClear",
            [] {
                return of_programs({build_of("first", 1), build_of("second", 1)});
            },
            R"text(verdicts: second against first, each clear row's ratio of ticks, second's over first's (below 1:
second is faster), with its 99.6% interval (all 11 hold together with at least 95%); every row is in
the tables below
second against first: no clear difference in any row

)text"},
        // The baseline the faster: the gate fails in the rows slower by more than 1.5, each with
        // the estimate the table gives it.
        SummaryCase{
            "AGateThatFailed",
            [] {
                Comparison comparison =
                    of_programs({build_of("second", 0.5), build_of("first", 1)});
                comparison.gate = apply_gate(comparison, 1.5);
                return comparison;
            },
            R"text(verdicts: first against second, each clear row's ratio of ticks, first's over second's (below 1:
first is faster), with its 99.6% interval (all 11 hold together with at least 95%); every row is in
the tables below
label           ratio [99.6%]  verdict
vinc     1.238 [1.238, 1.238]  slower
copy     1.385 [1.384, 1.385]  slower
cmin(0)  1.484 [1.484, 1.484]  slower
cmin(R)  1.556 [1.555, 1.556]  slower
cisort   1.610 [1.610, 1.610]  slower
cqsort   1.652 [1.652, 1.652]  slower
qsort    1.686 [1.686, 1.686]  slower
ctsort   1.714 [1.714, 1.714]  slower
cpi      1.738 [1.738, 1.738]  slower
flops    1.758 [1.758, 1.758]  slower

first against second: no clear difference in inc
--fail-if-slower 1.500: failed, 7 rows are clearly slower than the baseline (second) by more than
that: first in cmin(R) (ratio 1.556), cisort (ratio 1.610), cqsort (ratio 1.652), qsort (ratio
1.686), ctsort (ratio 1.714), cpi (ratio 1.738), flops (ratio 1.758)

)text"},
        // A gate passes where nothing is clear, and says so under the line that says that.
        SummaryCase{
            "AGateThatPassed",
            [] {
                Comparison comparison = of_programs({build_of("first", 1), build_of("second", 1)});
                comparison.gate = apply_gate(comparison, 1.05);
                return comparison;
            },
            R"text(verdicts: second against first, each clear row's ratio of ticks, second's over first's (below 1:
second is faster), with its 99.6% interval (all 11 hold together with at least 95%); every row is in
the tables below
second against first: no clear difference in any row
--fail-if-slower 1.050: passed, no row is clearly slower than the baseline (first) by more than that

)text"},
        // Each candidate's rows, named by their candidate, then a line for each candidate.
        SummaryCase{
            "SeveralCandidates",
            [] {
                return of_programs(
                    {build_of("first", 1), build_of("second", 0.5), build_of("third", 1.2)});
            },
            R"text(verdicts: each clear row's ratio of ticks, the candidate's over first's (below 1: the candidate is
faster), with its 99.6% interval (all 11 of a candidate hold together with at least 95%); every row
is in the tables below
candidate  label           ratio [99.6%]  verdict
second     vinc     0.808 [0.808, 0.808]  faster
second     copy     0.722 [0.722, 0.722]  faster
second     cmin(0)  0.674 [0.674, 0.674]  faster
second     cmin(R)  0.643 [0.643, 0.643]  faster
second     cisort   0.621 [0.621, 0.621]  faster
second     cqsort   0.605 [0.605, 0.605]  faster
second     qsort    0.593 [0.593, 0.593]  faster
second     ctsort   0.583 [0.583, 0.583]  faster
second     cpi      0.575 [0.575, 0.576]  faster
second     flops    0.569 [0.569, 0.569]  faster
third      vinc     1.077 [1.077, 1.077]  slower
third      copy     1.111 [1.111, 1.111]  slower
third      cmin(0)  1.130 [1.130, 1.131]  slower
third      cmin(R)  1.143 [1.143, 1.143]  slower
third      cisort   1.152 [1.152, 1.152]  slower
third      cqsort   1.158 [1.158, 1.158]  slower
third      qsort    1.163 [1.163, 1.163]  slower
third      ctsort   1.167 [1.167, 1.167]  slower
third      cpi      1.170 [1.170, 1.170]  slower
third      flops    1.172 [1.172, 1.172]  slower

second against first: no clear difference in inc
third against first: no clear difference in inc

)text"},
        // Builds measured apart: the ratio of the medians, with no interval and no level.
        SummaryCase{
            "ASavedBaseline",
            [] {
                Program loaded = build_of("first", 1);
                loaded.loaded_from = "saved.json";
                return of_programs({loaded, build_of("second", 0.5)});
            },
            R"text(verdicts: second against first, each clear row's ratio of ticks, second's over first's (below 1:
second is faster); every row is in the tables below
label    ratio  verdict
vinc     0.808  faster
copy     0.722  faster
cmin(0)  0.674  faster
cmin(R)  0.643  faster
cisort   0.621  faster
cqsort   0.605  faster
qsort    0.593  faster
ctsort   0.583  faster
cpi      0.575  faster
flops    0.569  faster

second against first: no clear difference in inc

)text"},
        // The kernel runner's estimates are of the kernels' own ticks: copy's half the ticks of
        // 6243 and 3122 less the span's 52 is 0.496.
        SummaryCase{
            "TheKernelRunner", [] { return runner_comparison(); },
            R"text(verdicts: second against first, each clear row's ratio of ticks, second's over first's (below 1:
second is faster), with its 99.6% interval (all 11 hold together with at least 95%); every row is in
the tables below
label          ratio [99.6%]  verdict
copy    0.496 [0.496, 0.496]  faster
ctsort  2.805 [2.805, 2.805]  slower

second against first: no clear difference in inc, vinc, cmin(0), cmin(R), cisort, cqsort, qsort,
cpi, flops

)text"}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

// Pins the header and the first rows as text. A baseline row leaves all twelve columns from
// `ratio` on empty, since it is not compared with itself; the candidate's inc row leaves
// `net_ratio` empty, since its net figure is not above zero.
TEST(RenderCsv, HasOneRowPerLabelAndExecutable) {
    const std::string csv = render_csv(example());
    const std::string start =
        "label,role,path,runs,median,min,max,net_median,net_low,net_high,net_above_zero,ratio,"
        "paired_ratio,paired_low,paired_high,net_ratio,p_value,adjusted_p_value,verdict,test,"
        "layout_spread,instructions_per_call,count_ratio\n"
        "inc,baseline,build/first/ccbench,9,16001,15997,16005,1,-2,4,false,,,,,,,,,,,,\n"
        "inc,candidate,build/second/ccbench,9,16001,15997,16005,1,-2,4,false,1,1,0.9996723737,"
        "1.000327734,,1,1,no clear difference,low-third swap,,,\n"
        "vinc,baseline,build/first/ccbench,9,26004,26000,26008,10004,10001,10007,true,,,,,,,,,,,,\n"
        "vinc,candidate,build/second/ccbench,9,21004,21000,21008,5004,5001,5007,true,";
    // Only the beginning is compared, and it stops inside the candidate's vinc row, before the
    // ratios. The count of line ends below covers the rest of the rows.
    EXPECT_EQ(csv.substr(0, start.size()), start);
    std::size_t lines = 0;
    for (const char c : csv) {
        lines += c == '\n' ? 1 : 0;
    }
    // One header line and a baseline and a candidate row for each of the 11 labels, 23 in all.
    // This also requires the last row to end with a line break.
    EXPECT_EQ(lines, 1 + 2 * label_count);
}

// In the kernel runner: the instrument and ccbench's own figure from the whole run beside the
// runner's, its runs the blocks.
TEST(RenderCsv, SaysTheKernelRunnerAndCcbenchsOwnFigure) {
    const Comparison comparison = runner_comparison();
    const std::string csv = render_csv(comparison);
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "label,role,path,runs,median,min,max,net_median,net_low,net_high,net_above_zero,"
              "ratio,paired_ratio,paired_low,paired_high,net_ratio,p_value,adjusted_p_value,"
              "verdict,test,layout_spread,instructions_per_call,count_ratio,instrument,ccbench");
    for (const Executable& executable : comparison.executables) {
        const std::string start = "\nctsort," + std::string(role_name(executable.role)) + "," +
                                  executable.path() + ",36,";
        const std::size_t at = csv.find(start);
        ASSERT_NE(at, std::string::npos) << csv;
        const std::string line = csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
        EXPECT_EQ(line.substr(line.rfind(",kernel_runner,")),
                  ",kernel_runner," + std::to_string((*executable.program.whole_run)[8]))
            << line;
        if (!executable.is_baseline()) {
            EXPECT_NE(line.find(",slower,placement sign-flip,"), std::string::npos) << line;
        }
    }
}

// What the header, the tables' legends, the notes and the chart say of a comparison of the kernel
// runner, in its blocks, placements and spans, where a comparison of whole runs speaks of runs,
// rounds and readings; and of a baseline measured in another runner.
TEST(RenderRunner, WordsBlocksPlacementsAndSpans) {
    const Comparison together = runner_comparison();
    const Comparison apart = runner_comparison(2, true);
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> says;
    } cases[] = {
        {"the table",
         render_text(together),
         {"ccbench-compare 2027-01-04T10:00:00Z: the kernels of first, second in one kernel "
          "runner, 9 placements each, beside a whole run of each executable\n",
          "\npinned     processor 3, every whole run, the kernel runner and every reading-cost "
          "batch\n",
          "\n           kernels   build/first/ccbench-kernels.a\n",
          "figures: ticks per call, median and range of 36 blocks over 9 placements in the "
          "kernel runner;\nccbench: its own figure, from a whole run\n",
          "second / first (paired, placement sign-flip test)",
          "net of the counter reading: each block's figure minus the mean of the empty spans "
          "timed right after\nit, the median of the blocks with its interval",
          "each less the median empty span of the\nbaseline's blocks (52 ticks), with the "
          "interval of the sign-flip test at 99.6%"}},
        {"the chart",
         render_svg(together),
         {"bars: each row&#39;s ratio, the verdict&#39;s estimate: the mean over the pairs of "
          "placements in the kernel runner of</text>",
          ">the log ratio of the builds&#39; medians, each less the span&#39;s own 52 ticks, "
          "taken back to a ratio</text>",
          "no clear difference: the placements do not tell the builds apart"}},
        {"a baseline of another runner",
         render_markdown(apart),
         {"the kernels of second in one kernel runner, 9 placements each, beside a whole run of "
          "each executable; first's 36 blocks loaded, measured earlier in another kernel runner",
          "its blocks were measured in another kernel runner, so its placements pair with none "
          "of the others' and no paired ratio is given",
          "second / first (unpaired, placement rank-sum test)",
          "placement rank-sum: two-sided Mann-Whitney U test of the placements, each copy's "
          "median less its median empty span"}},
    };
    for (const auto& each : cases) {
        for (const std::string& said : each.says) {
            EXPECT_NE(each.text.find(said), std::string::npos)
                << each.what << " lacks: " << said << "\n"
                << each.text;
        }
        for (const char* unsaid : {"each run's figure", "rounds", "reading-cost batches ("}) {
            EXPECT_EQ(each.text.find(unsaid), std::string::npos) << each.what << ": " << unsaid;
        }
    }
}

// The path holds both a comma and quotes. The cell must be enclosed in quotes with each inner
// quote doubled, or a reader would split it into two columns.
TEST(RenderCsv, QuotesFieldsThatNeedIt) {
    Comparison comparison = example();
    comparison.executables[0].program.path = "odd, \"name\"";
    const std::string csv = render_csv(comparison);
    EXPECT_NE(csv.find("\ninc,baseline,\"odd, \"\"name\"\"\",9,"), std::string::npos) << csv;
}

// A path from outside, as its cell: never a formula, never a raw control byte.
struct PathCell {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    std::string path;
    // The cell as it stands in the file, with its enclosing quotes where it has them.
    std::string cell;
};

// Adds nothing to the GoogleTest base; it only ties the parameter type to the test below and its
// list of cases.
class RenderCsvPath : public ::testing::TestWithParam<PathCell> {};

TEST_P(RenderCsvPath, IsAPlainTextCell) {
    Comparison comparison = example();
    comparison.executables[0].program.path = GetParam().path;
    const std::string csv = render_csv(comparison);
    // The role before the cell and the run count 9 after it are part of the search, so the cell
    // has to match from end to end: a stray quote or apostrophe on either side fails the test.
    EXPECT_NE(csv.find("\ninc,baseline," + GetParam().cell + ",9,"), std::string::npos) << csv;
}

// A path starting with =, +, - or @ gets an apostrophe in front and is quoted even without a
// comma. Control bytes become visible escapes instead. The ControlBytes case passes a length of 3
// because a plain literal would end at its zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cells, RenderCsvPath,
    ::testing::Values(
        PathCell{"Plain", "build/first/ccbench", "build/first/ccbench"},
        PathCell{"Formula", "=HYPERLINK(\"http://x\",\"y\")",
                 "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        PathCell{"Plus", "+1", "\"'+1\""}, PathCell{"Minus", "-2+3", "\"'-2+3\""},
        PathCell{"At", "@SUM(A1)", "\"'@SUM(A1)\""},
        // A leading tab or carriage return, and every control byte, is escaped: no longer first.
        PathCell{"LeadingTab", "\t=1", "\\t=1"}, PathCell{"LeadingCarriageReturn", "\r=1", "\\r=1"},
        PathCell{"ControlBytes", std::string("a\0b", 3) + "\x1b[31mc\nd", "a\\x00b\\e[31mc\\nd"},
        // Not at the start: no formula.
        PathCell{"EqualsInside", "build/a=b", "build/a=b"}),
    [](const ::testing::TestParamInfo<PathCell>& info) { return info.param.name; });

TEST(RenderJson, HoldsEveryRunAndResult) {
    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(render_json(example()), root, error)) << error;
    EXPECT_EQ(root.find("schema")->string, "ccbench-compare/3");
    EXPECT_EQ(root.find("created")->string, "2026-01-02T03:04:05Z");
    EXPECT_TRUE(root.find("virtual_machine")->boolean);
    EXPECT_EQ(root.find("governors")->array.at(0).string, "powersave");
    EXPECT_EQ(root.find("reading_cost")->find("estimate")->find("value")->number, cost);
    const JsonValue& baseline = root.find("executables")->array.at(0);
    EXPECT_EQ(baseline.find("role")->string, "baseline");
    EXPECT_EQ(baseline.find("loaded_from")->type, JsonValue::Type::null);
    EXPECT_EQ(baseline.find("flags")->string, "-mtune=generic -march=x86-64 -O3");
    EXPECT_EQ(baseline.find("runs")->array.at(5).array.at(1).number, 26005);
    EXPECT_EQ(root.find("looks")->number, 1);
    EXPECT_EQ(root.find("level")->number, 0.05);
    EXPECT_EQ(root.find("budget")->type, JsonValue::Type::null);  // a fixed number of rounds
    EXPECT_EQ(root.find("stopped")->string, "fixed_runs");
    EXPECT_EQ(root.find("floor")->number, 0.01);
    EXPECT_EQ(root.find("processor_pinned")->type, JsonValue::Type::null);
    EXPECT_EQ(root.find("processor_claim")->type, JsonValue::Type::null);
    const JsonValue& inc = baseline.find("figures")->array.at(0);
    EXPECT_EQ(inc.find("label")->string, "inc");
    EXPECT_FALSE(inc.find("net_above_zero")->boolean);
    EXPECT_EQ(inc.find("net")->find("low")->number, -2);
    const JsonValue& compared = root.find("comparisons")->array.at(0);
    EXPECT_EQ(compared.find("candidate")->number, 1);
    const JsonValue& rows = *compared.find("rows");
    EXPECT_EQ(rows.array.at(0).find("net_ratio")->type, JsonValue::Type::null);
    EXPECT_EQ(rows.array.at(1).find("verdict")->string, "faster");
    // The quiet levels, the low thirds: (21001 - 16000) / (26001 - 16000).
    EXPECT_NEAR(rows.array.at(1).find("net_ratio")->number, 5001.0 / 10001.0, 1e-6);
    EXPECT_TRUE(rows.array.at(1).find("exact")->boolean);
    EXPECT_NEAR(rows.array.at(1).find("p_value")->number, 2.0 / 48620, 1e-9);  // rank-sum, 9 and 9
    EXPECT_EQ(rows.array.at(1).find("verdict_test")->string, "low-third swap");
    const JsonValue& paired = *rows.array.at(1).find("paired_test");
    EXPECT_NEAR(paired.find("p_value")->number, 2.0 / 512, 1e-12);  // every round faster
    EXPECT_NEAR(paired.find("log_ratio")->number, std::log(21001.0 / 26001.0), 1e-9);
    EXPECT_EQ(paired.find("swaps")->number, 512);
    EXPECT_TRUE(paired.find("exact")->boolean);
    EXPECT_NEAR(rows.array.at(1).find("paired_ratio")->find("confidence")->number, 1 - 2.0 / 512,
                1e-12);
    EXPECT_NEAR(rows.array.at(1).find("paired_net_ratio")->find("value")->number, 0.5, 1e-3);
    EXPECT_EQ(baseline.find("run_reading_costs")->array.size(), runs);
    EXPECT_NEAR(rows.array.at(1).find("adjusted_p_value")->number, 22.0 / 512, 1e-12);
    EXPECT_EQ(compared.find("geometric_mean")->find("net_labels")->number, 10);
    EXPECT_EQ(root.find("notes")->array.size(), 3u);
}

// Counts for both: the candidate runs half the baseline's instructions in every row but copy,
// where it runs the same, and ctsort, where it runs 0.9 times as many.
Comparison counted_example() {
    Comparison comparison = example();
    for (std::size_t index = 0; index < 2; ++index) {
        InstructionCounts& counts = comparison.executables[index].findings.counts;
        counts.counted = true;
        for (std::size_t label = 0; label < label_count; ++label) {
            counts.labels[label].calls = 1000;
            const std::uint64_t baseline = 1000 * 100 * (label + 1);
            counts.labels[label].instructions = index == 0 || label == 2 ? baseline
                                                : label == 8             ? baseline / 10 * 9
                                                                         : baseline / 2;
        }
    }
    attach_count_ratios(comparison);
    return comparison;
}

// Each row's reading of its count with its net ticks (all net figures but inc's lie clearly above
// zero).
const char* const COUNT_NOTES = R"text(counts with ticks:
  - inc: 0.50x the instructions, yet no clear tick difference: the difference in work does not show
  - vinc: 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions
  - copy: same count, 0.50x the net ticks: the same work, so the tick difference lies in how it runs
    (latency, where the code lies) or in noise
  - cmin(0): 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions
  - cmin(R): 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions
  - cisort: 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions
  - cqsort: 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions
  - qsort: 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions
  - ctsort: 0.90x the instructions, 0.50x the net ticks: the difference is mostly latency
  - cpi: 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions
  - flops: 0.50x the instructions, 0.50x the net ticks: the difference is mostly the number of
    instructions)text";

// Picks table rows out of a rendering by their first characters. The callers pass a label with a
// space after it, so "vinc " finds the rows of both tables but not the notes, whose lines are
// indented. A line shorter than `start` does not match.
std::vector<std::string> lines_starting(const std::string& text, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& line : lines_of(text)) {
        if (line.compare(0, start.size(), start) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// The baseline of a comparison as --load reads it back from the JSON `json`.
Result<LoadedProgram> loaded_from(const std::string& json) {
    const std::string folder = new_test_folder();
    if (folder.empty()) {
        return failure("no temporary folder");
    }
    const std::string path = folder + "/saved.json";
    const bool written = static_cast<bool>(std::ofstream(path, std::ios::binary) << json);
    Result<LoadedProgram> loaded = written ? load_saved_baseline(path) : failure("not written");
    std::filesystem::remove_all(folder);
    return loaded;
}

// The baseline of the comparison as --load reads it back from the comparison's JSON.
Result<LoadedProgram> saved_and_loaded(const Comparison& comparison) {
    return loaded_from(render_json(comparison));
}

// A processor whose claim could not be taken: the header's row, the note with why, and the JSON's
// claim; one claimed by this comparison alone says nothing more.
TEST(RenderJson, SaysWhetherTheProcessorWasClaimed) {
    for (const ProcessorClaim claim : {ProcessorClaim::own, ProcessorClaim::unclaimed}) {
        Comparison comparison = example();
        comparison.session.processor_pinned = 2;
        comparison.session.processor_claim = claim;
        comparison.session.claim_problem = "/tmp/a.lock: Read-only file system";
        const bool own = claim == ProcessorClaim::own;
        const std::string note =
            "processor 2 could not be claimed (/tmp/a.lock: Read-only file system): another "
            "comparison may run on it too, unseen";
        EXPECT_NE(render_text(comparison)
                      .find(
                          std::string(
                              "\npinned     processor 2, every run and every reading-cost batch") +
                          (own ? "" : "; not claimed (see the notes)") + "\n"),
                  std::string::npos)
            << render_text(comparison);
        JsonValue root;
        std::string error;
        ASSERT_TRUE(read_json(render_json(comparison), root, error)) << error;
        EXPECT_EQ(root.find("processor_claim")->string, own ? "own" : "unclaimed");
        bool noted = false;
        for (const JsonValue& each : root.find("notes")->array) {
            noted = noted || each.string == note;
        }
        EXPECT_EQ(noted, !own);
    }
}

// A comparison with a planted difference (the verdict benchmark's) says so in the header, first
// among the notes and in the JSON, so that it never passes for a real one; others say nothing.
TEST(RenderJson, SaysWhatWasPlanted) {
    Comparison comparison = example();
    RunnerSession& runner = comparison.session.runner.emplace();
    runner.placements = 16;
    runner.sweeps = 4;
    runner.planned_seconds = 60;
    runner.seconds = 61.25;
    comparison.session.run_seconds = 75;
    const std::string plain = render_text(comparison);
    EXPECT_EQ(plain.find("planted"), std::string::npos) << plain;
    JsonValue root;
    std::string error;
    ASSERT_TRUE(read_json(render_json(comparison), root, error)) << error;
    EXPECT_EQ(root.find("planted")->type, JsonValue::Type::null);

    runner.planted = {{9, 1.02}, {3, 1.005}};
    const std::string said =
        "planted for the verdict benchmark: cpi 1.02x, cmin(0) 1.005x in second's calls";
    const std::string text = render_text(comparison);
    EXPECT_NE(text.find("\nplanted    " + said + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("; 61.2 s in the kernel runner of 60.0 s planned, 1 min 15 s with a whole "
                        "run of each executable"),
              std::string::npos)
        << text;
    ASSERT_TRUE(read_json(render_json(comparison), root, error)) << error;
    const JsonValue& planted = *root.find("planted");
    ASSERT_EQ(planted.array.size(), 2u);
    EXPECT_EQ(planted.array[0].find("label")->string, "cpi");
    EXPECT_DOUBLE_EQ(planted.array[0].find("factor")->number, 1.02);
    EXPECT_EQ(planted.array[1].find("label")->string, "cmin(0)");
    EXPECT_EQ(root.find("notes")->array.front().string,
              said + ": its differences there are made, not measured");
}

TEST(RenderText, ShowsTheCountsBesideTheTicks) {
    const std::string text = render_text(counted_example());
    // The tables' rows, not the summary's above them.
    const std::string tables = text.substr(text.find("\nfigures:"));
    EXPECT_EQ(lines_starting(tables, "label "),
              (std::vector<std::string>{
                  "label    median        min-max  instrs  median      min-max  instrs  count  "
                  "       ratio [99.6%]  p (Bonferroni)  verdict",
                  "label       net          interval    net        interval  net ratio"}));
    EXPECT_EQ(
        lines_starting(tables, "vinc "),
        (std::vector<std::string>{
            "vinc      26004    26000-26008     200   21004  21000-21008     100  0.500  "
            "0.808 [0.808, 0.808]           0.042  faster",
            "vinc      10004    [10001, 10007]   5004    [5001, 5007]  0.500 [0.500, 0.501]"}));
    const std::size_t start = text.find("counts with ticks:\n");
    ASSERT_NE(start, std::string::npos) << text;
    EXPECT_EQ(text.substr(start, text.find("\n\n", start) - start), COUNT_NOTES);
}

TEST(RenderJson, HoldsTheCountsAndLoadRestoresThem) {
    const Comparison comparison = counted_example();
    const Result<LoadedProgram> loaded = saved_and_loaded(comparison);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->findings.counts.counted);
    EXPECT_FALSE(loaded->findings.counts.simulated);
    for (std::size_t label = 0; label < label_count; ++label) {
        EXPECT_EQ(loaded->findings.counts.labels[label].calls, 1000u);
        EXPECT_EQ(loaded->findings.counts.labels[label].instructions,
                  comparison.baseline().findings.counts.labels[label].instructions);
    }
    const Result<JsonValue> root = parse_json(render_json(comparison));
    ASSERT_TRUE(root) << root.error();
    const JsonValue& row = root->find("comparisons")->array.at(0).find("rows")->array.at(1);
    EXPECT_EQ(row.find("count_ratio")->number, 0.5);
    EXPECT_EQ(row.find("count_reading")->string, "mostly_instructions");
    EXPECT_EQ(row.find("count_note"), nullptr);
    // Files of the schemas before, whose rows held the reading's sentence (1) and which had no
    // instrument (1 and 2), load the same.
    for (const char* earlier_schema : {"\"ccbench-compare/2\"", "\"ccbench-compare/1\""}) {
        std::string earlier = render_json(comparison);
        const std::string schema = "\"ccbench-compare/3\"";
        ASSERT_NE(earlier.find(schema), std::string::npos);
        earlier.replace(earlier.find(schema), schema.size(), earlier_schema);
        const std::string instrument = "\"instrument\": \"whole_runs\",\n";
        ASSERT_NE(earlier.find(instrument), std::string::npos);
        earlier.erase(earlier.find(instrument), instrument.size());
        const Result<LoadedProgram> earlier_loaded = loaded_from(earlier);
        ASSERT_TRUE(earlier_loaded) << earlier_loaded.error();
        EXPECT_EQ(earlier_loaded->findings.counts.labels[1].instructions,
                  comparison.baseline().findings.counts.labels[1].instructions);
        EXPECT_FALSE(earlier_loaded->program.runner);
    }
}

// The hottest loops in the JSON with their ratios, and restored with a saved baseline: one row
// modelled and measured, one whose loop calls a function, one without a loop.
TEST(RenderJson, HoldsTheHotLoopsAndLoadRestoresThem) {
    Comparison comparison = example();
    for (std::size_t index = 0; index < 2; ++index) {
        HotLoops loops;
        loops.processor = "znver3";
        loops.processor_reason = "llvm-mca does not know this processor";
        for (HotLoopFigures& loop : loops.rows) {
            loop.problem = "no samples landed in it";
        }
        HotLoopFigures& tree = loops.rows[8];
        tree = HotLoopFigures();
        tree.function = "tree_sort";
        tree.start = index == 0 ? 0xad : 0xd0;
        tree.end = index == 0 ? 0xc4 : 0xee;
        tree.model.cycles_per_iteration = index == 0 ? 5.0 : 14.0;
        tree.model.throughput_bound = 1.5;
        tree.model.bound = LoopBound::dependency;
        tree.model.bound_percent = 98.5;
        tree.model.chain = {"+0xbd mov    0x10(%rdx),%rdx", "+0xad mov    (%rdx),%ecx"};
        tree.measured.iterations_per_call = 500;
        tree.measured.time_share = 0.75;
        tree.measured.ticks_per_call = index == 0 ? 1000 : 2700;
        tree.measured.ticks_per_iteration = tree.measured.ticks_per_call * 0.75 / 500;
        tree.measured.ticks_source = "the median of the comparison's net figures";
        HotLoopFigures& calls = loops.rows[0];
        calls = HotLoopFigures();
        calls.function = "call_direct";
        calls.start = 0x18;
        calls.end = 0x25;
        calls.model.problem = "it calls increment (at +0x18)";
        calls.measured.problem = "not counted (--no-count)";
        comparison.executables[index].findings.hot_loops = loops;
    }
    const Result<LoadedProgram> loaded = saved_and_loaded(comparison);
    ASSERT_TRUE(loaded) << loaded.error();
    ASSERT_TRUE(loaded->findings.hot_loops);
    const HotLoops& saved = *comparison.baseline().findings.hot_loops;
    EXPECT_EQ(loaded->findings.hot_loops->processor, "znver3");
    EXPECT_EQ(loaded->findings.hot_loops->processor_reason, saved.processor_reason);
    for (std::size_t label = 0; label < label_count; ++label) {
        const HotLoopFigures& back = loaded->findings.hot_loops->rows[label];
        const HotLoopFigures& given = saved.rows[label];
        EXPECT_EQ(back.problem, given.problem);
        EXPECT_EQ(back.function, given.function);
        EXPECT_EQ(back.start, given.start);
        EXPECT_EQ(back.end, given.end);
        EXPECT_EQ(back.model.problem, given.model.problem);
        EXPECT_EQ(back.model.cycles_per_iteration, given.model.cycles_per_iteration);
        EXPECT_EQ(back.model.bound, given.model.bound);
        EXPECT_EQ(back.model.chain, given.model.chain);
        EXPECT_EQ(back.measured.problem, given.measured.problem);
        EXPECT_EQ(back.measured.ticks_per_iteration, given.measured.ticks_per_iteration);
        EXPECT_EQ(back.measured.ticks_source, given.measured.ticks_source);
    }
    const Result<JsonValue> root = parse_json(render_json(comparison));
    ASSERT_TRUE(root) << root.error();
    const JsonValue& rows = *root->find("comparisons")->array.at(0).find("rows");
    const JsonValue& tree = *rows.array.at(8).find("loop_ratios");
    EXPECT_EQ(tree.find("modelled")->number, 2.8);
    EXPECT_EQ(tree.find("measured")->number, 2.7);
    EXPECT_EQ(tree.find("agreement")->string, "explained");
    EXPECT_EQ(tree.find("bound")->string, "dependency");
    const JsonValue& calls = *rows.array.at(0).find("loop_ratios");
    EXPECT_EQ(calls.find("problem")->string, "the baseline's loop was not modelled");
    EXPECT_EQ(calls.find("modelled")->type, JsonValue::Type::null);
    // Without sampled runs, none.
    EXPECT_EQ(parse_json(render_json(example()))
                  ->find("executables")
                  ->array.at(0)
                  .find("hot_loops")
                  ->type,
              JsonValue::Type::null);
}

// A saved baseline whose hot loops are not as written is refused, saying so.
TEST(RenderJson, RefusesHotLoopsThatAreNotOnePerLabel) {
    Comparison comparison = example();
    comparison.executables[0].findings.hot_loops = HotLoops();
    std::string json = render_json(comparison);
    const std::string bound = "\"bound\": \"unknown\"";
    ASSERT_NE(json.find(bound), std::string::npos);
    json.replace(json.find(bound), bound.size(), "\"bound\": \"sideways\"");
    const std::string folder = new_test_folder();
    ASSERT_NE(folder, "");
    const std::string path = folder + "/saved.json";
    ASSERT_TRUE(std::ofstream(path, std::ios::binary) << json);
    const Result<LoadedProgram> loaded = load_saved_baseline(path);
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), std::string(path) +
                                  ": the hot loops of its baseline are not one per "
                                  "label, each with its place, its model and its "
                                  "measured figures");
}

// A comparison whose every per-label array is written: both builds' code, counts, hot loops and
// figures, the candidate's rows.
Comparison every_array() {
    Comparison comparison = counted_example();
    for (Executable& executable : comparison.executables) {
        ExecutableCode code;
        for (LabelCode& label : code.labels) {
            label.bytes = 40;
            label.functions = {"kernel"};
        }
        executable.code = code;
        HotLoops loops;
        for (HotLoopFigures& loop : loops.rows) {
            loop.problem = "no loop with samples";
        }
        executable.findings.hot_loops = loops;
    }
    return comparison;
}

struct MisplacedLabel {
    const char* name;
    // Of the arrays in the file's order, the one whose first two entries' labels change places;
    // with `unlabelled`, whose first entry loses its label instead.
    std::size_t array;
    bool unlabelled;
    const char* message;
};

class LabelsOutOfPlace : public ::testing::TestWithParam<MisplacedLabel> {};

TEST_P(LabelsOutOfPlace, RefuseTheFileNamingTheEntry) {
    std::string json = render_json(every_array());
    const std::string inc = "\"label\": \"inc\"";
    const std::string vinc = "\"label\": \"vinc\"";
    std::size_t at = json.find(inc);
    for (std::size_t array = 0; array < GetParam().array && at != std::string::npos; ++array) {
        at = json.find(inc, at + 1);
    }
    ASSERT_NE(at, std::string::npos);
    if (GetParam().unlabelled) {
        json.erase(at, inc.size() + 1);  // with its comma
    } else {
        const std::size_t next = json.find(vinc, at);
        ASSERT_NE(next, std::string::npos);
        json.replace(next, vinc.size(), inc);
        json.replace(at, inc.size(), vinc);
    }
    const Result<LoadedProgram> loaded = loaded_from(json);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().substr(loaded.error().find(": ") + 2), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Arrays, LabelsOutOfPlace,
    ::testing::Values(
        MisplacedLabel{"BaselineCode", 0, false,
                       "its entry executables[0].code.labels[0] is labelled \"vinc\" where "
                       "\"inc\" belongs"},
        MisplacedLabel{"BaselineCounts", 1, false,
                       "its entry executables[0].counts.labels[0] is labelled \"vinc\" where "
                       "\"inc\" belongs"},
        MisplacedLabel{"BaselineHotLoops", 2, false,
                       "its entry executables[0].hot_loops.labels[0] is labelled \"vinc\" where "
                       "\"inc\" belongs"},
        MisplacedLabel{"BaselineFigures", 3, false,
                       "its entry executables[0].figures[0] is labelled \"vinc\" where \"inc\" "
                       "belongs"},
        MisplacedLabel{"CandidateCounts", 5, false,
                       "its entry executables[1].counts.labels[0] is labelled \"vinc\" where "
                       "\"inc\" belongs"},
        MisplacedLabel{"CandidateFigures", 7, false,
                       "its entry executables[1].figures[0] is labelled \"vinc\" where \"inc\" "
                       "belongs"},
        MisplacedLabel{"Rows", 8, false,
                       "its entry comparisons[0].rows[0] is labelled \"vinc\" where \"inc\" "
                       "belongs"},
        MisplacedLabel{"UnlabelledHotLoop", 2, true,
                       "its entry executables[0].hot_loops.labels[0] has no label; \"inc\" "
                       "belongs there"}),
    [](const auto& info) { return std::string(info.param.name); });

// An executable with every part --json writes and --load reads back, in one of three forms: 0 has
// layouts, paddings, a digest, simulated counts and hot loops of every kind (modelled with a
// chain, with units, without a bottleneck; not modelled for a call and for llvm-mca's figures;
// not measured; not found); 1 counts without the simulation and loops without llvm-mca; 2 a
// damaged build record, counts that failed, no loops.
LoadedProgram every_part(std::size_t form) {
    LoadedProgram part;
    Program& result = part.program;
    result = program("build/form" + std::to_string(form) + "/ccbench",
                     1 + 0.25 * static_cast<double>(form), "GCC: (Debian 12.2.0-14) 12.2.0",
                     "GNU C++17 12.2.0 -O" + std::to_string(form));
    for (std::size_t batch = 0; batch < result.reading_cost.batches.size(); ++batch) {
        result.reading_cost.batches[batch] = cost + 0.25 * static_cast<double>(batch);
    }
    result.reading_cost.pairs_per_batch = 5000;
    for (std::size_t run = 0; run < result.runs.size(); ++run) {
        result.run_reading_costs[run] = cost - 0.5 * static_cast<double>(run);
    }
    InstructionCounts& counts = part.findings.counts;
    if (form == 2) {
        result.build.problem = "not an ELF file";
        counts.problem = "valgrind was not found on PATH";
        return part;
    }
    counts.counted = true;
    counts.simulated = form == 0;
    for (std::size_t label = 0; label < label_count; ++label) {
        counts.labels[label] = {1000 + label, 77777 * (label + 1), form == 0 ? 3 * label : 0,
                                form == 0 ? 5 * label : 0, form == 0 ? label : 0};
    }
    HotLoops loops;
    if (form == 1) {
        loops.processor_reason = "llvm-mca was not found on PATH";
        for (HotLoopFigures& loop : loops.rows) {
            loop.function = "kernel";
            loop.start = 0x10;
            loop.end = 0x24;
            loop.model.problem = loops.processor_reason;
            loop.measured.problem = "not counted (--no-count)";
        }
        part.findings.hot_loops = loops;
        return part;
    }
    result.sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    result.layouts = {{result.path, 0, {}}, {result.path + ".layout1", 16, {}}};
    for (std::size_t run = 0; run < result.runs.size(); ++run) {
        result.run_layouts.push_back(run % 2);
        result.run_paddings.push_back(64 * run);
    }
    loops.processor = "znver3";
    loops.processor_reason = "the host processor as llvm-mca detects it";
    for (std::size_t label = 0; label < label_count; ++label) {
        HotLoopFigures& loop = loops.rows[label];
        if (label > 5) {
            loop.problem = "no loop with samples";
            continue;
        }
        loop.function = label == 5 ? "tree_sort.cold" : "kernel";
        loop.start = 0x40 + label;
        loop.end = 0x60 + label;
        loop.measured = {"", 500, 0.75, 1000, 1.5, "the median of the comparison's net figures"};
        ModelledLoop& model = loop.model;
        model = {"", 5.006, 1.5, LoopBound::none, 0, {}, {}};
        if (label == 0) {
            model = {
                "it calls increment (at +0x18): llvm-mca models a call as a fixed latency, "
                "not the function called"};
        } else if (label == 1) {
            model.bound = LoopBound::dependency;
            model.bound_percent = 98.68;
            model.chain = {"+0xbd mov 0x10(%rdx),%rdx", "+0xad mov (%rdx),%ecx"};
        } else if (label == 2) {
            model.bound = LoopBound::resource;
            model.bound_percent = 33.11;
            model.resources = {"Zn3ALU0", "Zn3ALU1"};
            loop.measured = {"callgrind counted no pass through its branch back"};
        } else if (label == 3) {
            // As the modeller leaves a loop whose figures are no cost: the reason, no figures.
            ModelledLoop absurd = model;
            absurd.cycles_per_iteration = INFINITY;
            model = {model_fault_text(model_fault(absurd, 8), absurd, 8)};
        }
    }
    part.findings.hot_loops = loops;
    return part;
}

void expect_same_loops(const HotLoops& back, const HotLoops& given) {
    EXPECT_EQ(back.processor, given.processor);
    EXPECT_EQ(back.processor_reason, given.processor_reason);
    for (std::size_t label = 0; label < label_count; ++label) {
        SCOPED_TRACE(report_labels[label]);
        const HotLoopFigures& loop = back.rows[label];
        const HotLoopFigures& saved = given.rows[label];
        EXPECT_EQ(loop.problem, saved.problem);
        EXPECT_EQ(loop.function, saved.function);
        EXPECT_EQ(loop.start, saved.start);
        EXPECT_EQ(loop.end, saved.end);
        EXPECT_EQ(loop.model.problem, saved.model.problem);
        EXPECT_EQ(loop.model.cycles_per_iteration, saved.model.cycles_per_iteration);
        EXPECT_EQ(loop.model.throughput_bound, saved.model.throughput_bound);
        EXPECT_EQ(loop.model.bound, saved.model.bound);
        EXPECT_EQ(loop.model.bound_percent, saved.model.bound_percent);
        EXPECT_EQ(loop.model.chain, saved.model.chain);
        EXPECT_EQ(loop.model.resources, saved.model.resources);
        EXPECT_EQ(loop.measured.problem, saved.measured.problem);
        EXPECT_EQ(loop.measured.iterations_per_call, saved.measured.iterations_per_call);
        EXPECT_EQ(loop.measured.time_share, saved.measured.time_share);
        EXPECT_EQ(loop.measured.ticks_per_call, saved.measured.ticks_per_call);
        EXPECT_EQ(loop.measured.ticks_per_iteration, saved.measured.ticks_per_iteration);
        EXPECT_EQ(loop.measured.ticks_source, saved.measured.ticks_source);
    }
}

// What --load restores of `given`, as `back` holds it.
void expect_same_baseline(const LoadedProgram& loaded, const Program& given,
                          const ProgramFindings& found) {
    const Program& back = loaded.program;
    EXPECT_EQ(back.path, given.path);
    EXPECT_EQ(back.sha256, given.sha256);
    EXPECT_EQ(back.build.compiler, given.build.compiler);
    EXPECT_EQ(back.build.command_lines, given.build.command_lines);
    EXPECT_EQ(back.build.problem, given.build.problem);
    EXPECT_EQ(back.measured_at, given.measured_at);
    EXPECT_EQ(back.processor, given.processor);
    EXPECT_EQ(back.runs, given.runs);
    EXPECT_EQ(back.run_reading_costs, given.run_reading_costs);
    ASSERT_EQ(back.layouts.size(), given.layouts.size());
    for (std::size_t layout = 0; layout < given.layouts.size(); ++layout) {
        EXPECT_EQ(back.layouts[layout].path, given.layouts[layout].path);
        EXPECT_EQ(back.layouts[layout].offset, given.layouts[layout].offset);
    }
    EXPECT_EQ(back.run_layouts, given.run_layouts);
    EXPECT_EQ(back.run_paddings, given.run_paddings);
    EXPECT_EQ(back.reading_cost.pairs_per_batch, given.reading_cost.pairs_per_batch);
    EXPECT_EQ(back.reading_cost.batches, given.reading_cost.batches);
    const ProgramFindings& again = loaded.findings;
    EXPECT_EQ(again.counts.counted, found.counts.counted);
    EXPECT_EQ(again.counts.simulated, found.counts.simulated);
    EXPECT_EQ(again.counts.problem, found.counts.problem);
    for (std::size_t label = 0; label < label_count; ++label) {
        const LabelCount& count = again.counts.labels[label];
        const LabelCount& saved = found.counts.labels[label];
        EXPECT_EQ(std::vector<std::uint64_t>({count.calls, count.instructions, count.branch_misses,
                                              count.l1_misses, count.ll_misses}),
                  std::vector<std::uint64_t>({saved.calls, saved.instructions, saved.branch_misses,
                                              saved.l1_misses, saved.ll_misses}))
            << report_labels[label];
    }
    ASSERT_EQ(again.hot_loops.has_value(), found.hot_loops.has_value());
    if (found.hot_loops) {
        expect_same_loops(*again.hot_loops, *found.hot_loops);
    }
}

// What --load restores of a build measured in the kernel runner: its archive, its copies (in a
// runner of their own session, so without their build's number there), its blocks and ccbench's
// own figures.
void expect_same_runner(const Program& back, const Program& given) {
    ASSERT_EQ(back.runner.has_value(), given.runner.has_value());
    EXPECT_EQ(back.whole_run, given.whole_run);
    if (!given.runner) {
        return;
    }
    const KernelArchive& archive = back.runner->archive;
    const KernelArchive& saved = given.runner->archive;
    EXPECT_EQ(std::vector<std::string>({archive.path, archive.sha256, archive.compiler,
                                        archive.compiler_id, archive.compiler_version,
                                        archive.compiler_path, archive.build_type, archive.flags,
                                        archive.executable_sha256}),
              std::vector<std::string>({saved.path, saved.sha256, saved.compiler, saved.compiler_id,
                                        saved.compiler_version, saved.compiler_path,
                                        saved.build_type, saved.flags, saved.executable_sha256}));
    ASSERT_EQ(back.runner->copies.size(), given.runner->copies.size());
    for (std::size_t copy = 0; copy < given.runner->copies.size(); ++copy) {
        const RunnerCopy& one = back.runner->copies[copy];
        const RunnerCopy& other = given.runner->copies[copy];
        EXPECT_EQ(std::vector<std::uint64_t>({one.copy, one.offset, one.address}),
                  std::vector<std::uint64_t>({other.copy, other.offset, other.address}));
    }
    ASSERT_EQ(back.runner->blocks.size(), given.runner->blocks.size());
    for (std::size_t index = 0; index < given.runner->blocks.size(); ++index) {
        const MeasuredBlock& one = back.runner->blocks[index];
        const MeasuredBlock& other = given.runner->blocks[index];
        EXPECT_EQ(std::vector<std::uint64_t>({one.slot, one.label, one.copy, one.calls, one.ticks,
                                              one.empty_spans, one.empty_ticks, one.started,
                                              one.kept_calls, one.kept_ticks}),
                  std::vector<std::uint64_t>({other.slot, other.label, other.copy, other.calls,
                                              other.ticks, other.empty_spans, other.empty_ticks,
                                              other.started, other.kept_calls, other.kept_ticks}))
            << "block " << index;
    }
}

// Each form as the baseline of three builds, the others its candidates, their code read:
// everything --json writes, --load reads back as it was; and so for three builds measured in the
// kernel runner, each as the baseline.
TEST(RenderJson, EveryPartWrittenReadsBack) {
    for (std::size_t first = 0; first < 3; ++first) {
        SCOPED_TRACE("form " + std::to_string(first) + " as the baseline");
        std::vector<Program> programs;
        std::vector<ProgramFindings> findings;
        for (std::size_t form = 0; form < 3; ++form) {
            LoadedProgram part = every_part((first + form) % 3);
            programs.push_back(part.program);
            findings.push_back(part.findings);
        }
        Comparison comparison = compare(example().session, programs);
        for (std::size_t i = 0; i < findings.size(); ++i) {
            comparison.executables[i].findings = findings[i];
        }
        attach_count_ratios(comparison);
        for (Executable& executable : comparison.executables) {
            executable.code = every_array().executables[0].code;
        }
        const Result<LoadedProgram> loaded = saved_and_loaded(comparison);
        ASSERT_TRUE(loaded) << loaded.error();
        expect_same_baseline(*loaded, programs[0], findings[0]);
        expect_same_runner(loaded->program, programs[0]);
    }
    const Comparison measured = runner_comparison(3);
    for (std::size_t first = 0; first < 3; ++first) {
        SCOPED_TRACE("build " + std::to_string(first) + " of the kernel runner as the baseline");
        std::vector<Program> programs;
        for (std::size_t build = 0; build < 3; ++build) {
            programs.push_back(measured.executables[(first + build) % 3].program);
        }
        Comparison comparison = compare(measured.session, programs);
        for (std::size_t build = 0; build < 3; ++build) {
            comparison.executables[build].findings =
                measured.executables[(first + build) % 3].findings;
        }
        const Result<LoadedProgram> loaded = saved_and_loaded(comparison);
        ASSERT_TRUE(loaded) << loaded.error();
        expect_same_baseline(*loaded, programs[0], comparison.baseline().findings);
        expect_same_runner(loaded->program, programs[0]);
    }
    // The session's side of the runner, as another reader takes it.
    const Result<JsonValue> root = parse_json(render_json(measured));
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(root->find("instrument")->string, "kernel_runner");
    const JsonValue& runner = *root->find("runner");
    const RunnerSession& session = *measured.session.runner;
    EXPECT_EQ(runner.find("sha256")->string, session.sha256);
    for (const auto& [name, value] :
         std::vector<std::pair<const char*, double>>{{"placements", 9},
                                                     {"sweeps", 4},
                                                     {"ticks_per_second", 2.45e9},
                                                     {"planned_seconds", 60},
                                                     {"deadline_seconds", 75},
                                                     {"block_seconds", session.block_seconds},
                                                     {"slots_planned", 396},
                                                     {"slots_run", 396},
                                                     {"seconds", 61.25}}) {
        EXPECT_NEAR(runner.find(name)->number, value, 1e-9 * value) << name;
    }
    EXPECT_FALSE(runner.find("stopped_at_deadline")->boolean);
    EXPECT_EQ(root->find("runner_fallbacks")->array.size(), 0u);
}

// A saved baseline of the kernel runner whose blocks do not hold together, or that an earlier
// ccbench-compare wrote without them: refused, naming what is wrong.
struct DamagedRunner {
    const char* name;
    const char* from;  // replaced, once, in the JSON of runner_comparison()
    const char* to;
    const char* message;
};

class RunnerBaselineRefused : public ::testing::TestWithParam<DamagedRunner> {};

TEST_P(RunnerBaselineRefused, NamesWhatIsWrong) {
    std::string json = render_json(runner_comparison());
    const std::size_t at = json.find(GetParam().from);
    ASSERT_NE(at, std::string::npos);
    json.replace(at, std::string(GetParam().from).size(), GetParam().to);
    const Result<LoadedProgram> loaded = loaded_from(json);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().substr(loaded.error().find(": ") + 2), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RunnerBaselineRefused,
    ::testing::Values(
        DamagedRunner{"BlockTicks", "\"kept_ticks\": 200000}", "\"kept_ticks\": 210000}",
                      "its baseline is damaged: its runs are not what its blocks in the kernel "
                      "runner give"},
        DamagedRunner{"BlockLabel", "\"slot\": 0, \"label\": \"inc\"",
                      "\"slot\": 0, \"label\": \"dec\"",
                      "block 0 of its baseline in the kernel runner is not its slot, label, copy, "
                      "calls, ticks, empty spans and start, each a whole number, with its kept "
                      "calls (at least one) and their ticks or neither"},
        // The first block timed 101 calls, 3200000 ticks, and kept 100 of 200000 ticks.
        DamagedRunner{"MoreKeptCallsThanCalls", "\"kept_calls\": 100,", "\"kept_calls\": 102,",
                      "its baseline is damaged: its block 0 keeps more calls or ticks than it "
                      "timed"},
        DamagedRunner{"MoreKeptTicksThanTicks", "\"kept_ticks\": 200000}",
                      "\"kept_ticks\": 3200001}",
                      "its baseline is damaged: its block 0 keeps more calls or ticks than it "
                      "timed"},
        DamagedRunner{"NoCallKept", "\"kept_calls\": 100,", "\"kept_calls\": 0,",
                      "block 0 of its baseline in the kernel runner is not its slot, label, copy, "
                      "calls, ticks, empty spans and start, each a whole number, with its kept "
                      "calls (at least one) and their ticks or neither"},
        DamagedRunner{"KeptCallsWithoutTheirTicks", ", \"kept_ticks\": 200000}", "}",
                      "block 0 of its baseline in the kernel runner is not its slot, label, copy, "
                      "calls, ticks, empty spans and start, each a whole number, with its kept "
                      "calls (at least one) and their ticks or neither"},
        DamagedRunner{"BlockOfNoCopy", "\"copy\": 0,", "\"copy\": 9,",
                      "its baseline is damaged: its block 0 is not of one of its copies and "
                      "labels with a timed call"},
        DamagedRunner{"CopyOffset", "{\"offset\": 0,", "{\"offset\": 4096,",
                      "its baseline is damaged: its copy 0 in the kernel runner is not in its "
                      "place, at an offset within a page that its layout has"},
        DamagedRunner{"NoBlocks", "\"runner\": {\n        \"archive\"",
                      "\"runner\": null, \"was\": {\n        \"archive\"",
                      "its baseline has no blocks of the kernel runner in a comparison measured "
                      "there"},
        DamagedRunner{"WholeRunsWithBlocks", "\"instrument\": \"kernel_runner\"",
                      "\"instrument\": \"whole_runs\"",
                      "its baseline has blocks of the kernel runner in a comparison of whole "
                      "runs"},
        DamagedRunner{"UnknownInstrument", "\"instrument\": \"kernel_runner\"",
                      "\"instrument\": \"stopwatch\"",
                      "its instrument is neither \"kernel_runner\" nor \"whole_runs\""},
        DamagedRunner{"ArchiveDigest", "\"sha256\": \"aaaa", "\"sha256\": \"AAAA",
                      "its baseline's kernel archive is not a path, its SHA-256, its compiler, "
                      "build type and flags, and its executable's SHA-256"},
        DamagedRunner{"EarlierSchemaOfTheRunner", "\"ccbench-compare/3\"", "\"ccbench-compare/2\"",
                      "it was measured in the kernel runner by a ccbench-compare that did not "
                      "save the runner's blocks, so its placements cannot be compared; measure "
                      "its baseline again"}),
    [](const auto& info) { return std::string(info.param.name); });

// A build measured before the driver told the interrupted calls apart: its blocks keep none, so
// their figures are of all their calls; its JSON says no kept calls, and --load reads it as it
// was.
TEST(RenderJson, BlocksWithoutKeptCallsAreWrittenAndReadAsAllTheirCalls) {
    Comparison measured = runner_comparison();
    std::vector<Program> programs;
    for (const Executable& executable : measured.executables) {
        Program program = executable.program;
        for (MeasuredBlock& block : program.runner->blocks) {
            block.kept_calls = 0;
            block.kept_ticks = 0;
        }
        const RunnerFigures figures =
            block_figures(program.runner->copies.size(), program.runner->blocks);
        program.runs = figures.runs;
        programs.push_back(program);
    }
    // The first block (copy 0's first of inc) has its interrupted call's three million ticks in
    // its figure now.
    const MeasuredBlock& first = programs[0].runner->blocks.front();
    ASSERT_EQ(first.copy, 0u);
    ASSERT_EQ(first.calls, 101u);
    EXPECT_EQ(programs[0].runs[0][first.label], std::lround(3200000.0 / 101));
    const Comparison comparison = compare(measured.session, programs);
    const std::string json = render_json(comparison);
    EXPECT_EQ(json.find("kept_"), std::string::npos);
    const Result<LoadedProgram> loaded = loaded_from(json);
    ASSERT_TRUE(loaded) << loaded.error();
    // Nothing was counted, which the file says by holding no counts.
    ProgramFindings uncounted;
    uncounted.counts.problem = "its saved comparison holds no counts";
    expect_same_baseline(*loaded, programs[0], uncounted);
    expect_same_runner(loaded->program, programs[0]);
}

// --count=full for the baseline (per call 1.5 mispredictions, 0.25 first-level and 0.125 last-level
// misses in each row), the candidate counted without the simulation: the misses are labelled as
// callgrind's model wherever they show, and a saved baseline keeps them.
Comparison simulated_example() {
    Comparison comparison = counted_example();
    InstructionCounts& counts = comparison.executables[0].findings.counts;
    counts.simulated = true;
    for (LabelCount& count : counts.labels) {
        count.branch_misses = 1500;
        count.l1_misses = 250;
        count.ll_misses = 125;
    }
    return comparison;
}

TEST(RenderText, LabelsTheSimulatedMissesAsCallgrindsModel) {
    const Comparison comparison = simulated_example();
    const std::string text = render_text(comparison);
    const std::size_t start = text.find("simulated by callgrind");
    ASSERT_NE(start, std::string::npos) << text;
    EXPECT_EQ(text.substr(start, text.find("cmin(0)", start) - start),
              "simulated by callgrind, per call: mispredicted branches, first-level (L1) and "
              "last-level (LL) cache\nmisses of callgrind's model of a processor, not measured "
              "on this one; - where an executable was\ncounted without the simulation.\n"
              "         first (baseline)    second\n"
              "label    branch    L1    LL  branch  L1  LL\n"
              "inc        1.50  0.25  0.12       -   -   -\n"
              "vinc       1.50  0.25  0.12       -   -   -\n"
              "copy       1.50  0.25  0.12       -   -   -\n");
    EXPECT_EQ(render_text(counted_example()).find("simulated"), std::string::npos);
    for (const std::string& page : {render_html(comparison), render_markdown(comparison)}) {
        EXPECT_NE(page.find("Simulated by callgrind"), std::string::npos);
        EXPECT_NE(page.find("model of a processor, not measured on this one"), std::string::npos);
    }
    const Result<LoadedProgram> loaded = saved_and_loaded(comparison);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->findings.counts.simulated);
    EXPECT_EQ(loaded->findings.counts.labels[10].branch_misses, 1500u);
    EXPECT_EQ(loaded->findings.counts.labels[10].l1_misses, 250u);
    EXPECT_EQ(loaded->findings.counts.labels[10].ll_misses, 125u);
}

// Each combination of a row's figures: what they say together (decided by the analysis) and how
// the notes word it.
struct ReadingCase {
    const char* what;
    CountWithTicks reading;
    CountMeaning meaning;
    const char* note;
};

TEST(RenderText, ReadsTheCountWithTheTicks) {
    using V = Verdict;
    using M = CountMeaning;
    const ReadingCase cases[] = {
        {"same code and count, a clear verdict",
         {0.83, false, V::faster, 1.0, true, true},
         M::not_the_compiler,
         "same code, same count: the tick difference is not the compiler's"},
        {"same code and count, no verdict",
         {1.02, false, V::no_clear_difference, 1.0, true, true},
         M::same_code_no_tick_difference,
         "same code, same count, no clear tick difference"},
        {"same count, other code, no verdict",
         {1.02, false, V::no_clear_difference, 1.0, true, false},
         M::same_count_no_tick_difference,
         "same count, no clear tick difference"},
        {"count within 2%, a clear verdict",
         {0.83, false, V::faster, 0.99998, false, false},
         M::same_work_tick_difference,
         "1.00x the instructions, 0.83x the ticks: the same work, so the tick difference lies in "
         "how it runs (latency, where the code lies) or in noise"},
        {"same count, other code, a clear verdict",
         {1.2, false, V::slower, 1.0, true, false},
         M::same_count_tick_difference,
         "same count, 1.20x the ticks: the same work, so the tick difference lies in how it runs "
         "(latency, where the code lies) or in noise"},
        {"count far below the net ticks",
         {2.2, true, V::slower, 1.12, false, false},
         M::mostly_latency,
         "1.12x the instructions, 2.20x the net ticks: the difference is mostly latency"},
        {"count far below the ticks",
         {2.2, false, V::slower, 1.12, false, false},
         M::mostly_latency,
         "1.12x the instructions, 2.20x the ticks: the difference is mostly latency"},
        {"count close to the ticks",
         {1.34, false, V::slower, 1.3, false, false},
         M::mostly_instructions,
         "1.30x the instructions, 1.34x the ticks: the difference is mostly the number of "
         "instructions"},
        {"count beyond the ticks",
         {0.9, false, V::faster, 0.48, false, false},
         M::ticks_less_than_work,
         "0.48x the instructions, 0.90x the ticks: the ticks differ less than the work, which "
         "overlaps with the rest"},
        {"count against the ticks",
         {0.72, false, V::faster, 1.6, false, false},
         M::latency_against_work,
         "1.60x the instructions, 0.72x the ticks: more instructions in fewer ticks, so the "
         "difference is latency, not work"},
        {"fewer instructions, more ticks",
         {1.3, false, V::slower, 0.8, false, false},
         M::latency_against_work,
         "0.80x the instructions, 1.30x the ticks: fewer instructions in more ticks, so the "
         "difference is latency, not work"},
        {"other count, no verdict",
         {1.0, false, V::no_clear_difference, 0.75, false, false},
         M::work_difference_unseen,
         "0.75x the instructions, yet no clear tick difference: the difference in work does not "
         "show"},
        {"count within 2%, no verdict",
         {1.0, false, V::no_clear_difference, 1.01, false, false},
         M::same_work_no_tick_difference,
         "1.01x the instructions: the same work, and no clear tick difference"},
    };
    for (const ReadingCase& test : cases) {
        CountWithTicks reading = test.reading;
        reading.meaning = count_meaning(reading);
        EXPECT_EQ(reading.meaning, test.meaning) << test.what;
        EXPECT_EQ(count_note(reading), test.note) << test.what;
    }
}

}  // namespace

// Undecided for too few runs, no row can be clearly slower; undecided across two states of the
// machine, rows may well be, and the outcome does not say there are none.
TEST(GateOutcome, SaysNoRowIsSlowerOnlyWhereNoneCanBe) {
    Comparison comparison;
    comparison.executables.resize(2);
    comparison.executables[0].name = "A";
    comparison.executables[1].name = "B";
    GateResult gate;
    gate.largest_ratio = 1.05;
    gate.outcome = GateOutcome::undecided;
    gate.unjudged = {1};
    EXPECT_EQ(gate_outcome_text(gate, comparison),
              "--fail-if-slower 1.050: undecided, not passed: no row is clearly slower than the "
              "baseline (A) by more than that, but with so few runs no row of B can show a clear "
              "difference, so the gate could not have failed");
    gate.unjudged.clear();
    gate.across_states = {1};
    EXPECT_EQ(gate_outcome_text(gate, comparison),
              "--fail-if-slower 1.050: undecided, not passed: B ran apart from the baseline with "
              "the machine in another state (the counter reading cost differs as two states of "
              "the processor do), so its differences cannot be told from the machine's and the "
              "gate does not judge it");
}
