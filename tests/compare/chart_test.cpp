// The chart of a comparison made from fixed figures: what each bar shows, read back from the SVG
// by an XML parser, alone and inside the page, and of the same builds measured apart; the whiskers
// and the axis it is drawn on.
#include "count_ratios.h"
#include "count_text.h"
#include "svg_output.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fixed_comparison.h"
#include "html_output.h"
#include "markup_check.h"
#include "output_file.h"
#include "process.h"
#include "test_files.h"

namespace {

// fixed_comparison's builds measured apart: its baseline as if loaded from a saved comparison, so
// that nothing pairs the builds.
Comparison measured_apart() {
    const Comparison fixed = fixed_comparison();
    std::vector<Program> programs;
    for (const Executable& executable : fixed.executables) {
        programs.push_back(executable.program);
    }
    programs[0].loaded_from = "saved.json";
    return compare(fixed.session, programs);
}

// The chart on its own and inside the page, written once for every test here.
class Documents : public ::testing::Environment {
public:
    void SetUp() override {
        folder = new_test_folder();
        ASSERT_FALSE(folder.empty());
        const Comparison comparison = fixed_comparison();
        ASSERT_EQ(write_output_file(svg(), render_svg(comparison)).error(), "");
        ASSERT_EQ(write_output_file(html(), render_html(comparison)).error(), "");
        ASSERT_EQ(write_output_file(several(), render_svg(fixed_comparison(true))).error(), "");
        ASSERT_EQ(write_output_file(apart(), render_svg(measured_apart())).error(), "");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static std::string svg() { return folder + "/chart.svg"; }
    static std::string html() { return folder + "/page.html"; }
    static std::string several() { return folder + "/several.svg"; }
    static std::string apart() { return folder + "/apart.svg"; }

    static std::string folder;
};

std::string Documents::folder;

const ::testing::Environment* const documents = ::testing::AddGlobalTestEnvironment(new Documents);

double number(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' ? value : std::nan("");
}

// The group of one label's bar, by the label it shows.
std::string bar_of(const std::string& label) {
    return "//" + element("g") + "[" + element("text") + "[@class='label']='" + label + "']";
}

// The x of the line at 1 and of a tick's label.
double unity_x(const std::string& file) {
    return number(xpath(file, "string(//" + element("line") + "[@class='unity']/@x1)"));
}
double tick_x(const std::string& file, const std::string& tick) {
    return number(
        xpath(file, "string(//" + element("text") + "[@class='tick'][.='" + tick + "']/@x)"));
}

// The left and the right end of a label's bar.
std::pair<double, double> bar_ends(const std::string& file, const std::string& label) {
    const std::string rect = bar_of(label) + "/" + element("rect");
    const double x = number(xpath(file, "string(" + rect + "/@x)"));
    const double width = number(xpath(file, "string(" + rect + "/@width)"));
    return {x, x + width};
}

// A bar's class for its verdict: "faster", "slower" or "unclear".
std::string verdict_mark(const std::string& verdict) {
    return verdict == "faster" || verdict == "slower" ? verdict : "unclear";
}

// Coordinates are written to a tenth of a pixel.
constexpr double rounding = 0.11;

TEST(Chart, IsWellFormedAloneAndInsideThePage) {
    EXPECT_EQ(xml_problems(Documents::svg()), "");
    EXPECT_EQ(xml_problems(Documents::html()), "");
    EXPECT_EQ(xml_problems(Documents::several()), "");
    EXPECT_EQ(xml_problems(Documents::apart()), "");
    // One chart in the page, with the chart's own root.
    EXPECT_EQ(xpath(Documents::html(), "count(//" + element("svg") + ")"), "1");
    EXPECT_EQ(xpath(Documents::svg(), "name(/*)"), "svg");
    EXPECT_EQ(xpath(Documents::svg(), "namespace-uri(/*)"), "http://www.w3.org/2000/svg");
}

TEST(Chart, EscapesEveryStringFromTheExecutables) {
    const std::string svg = file_text(Documents::svg());
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("\x01"), std::string::npos);
    EXPECT_EQ(xpath(Documents::svg(), "string(/" + element("svg") + "/" + element("title") + ")"),
              "ccbench: second over " + hostile_name + ", ticks per call");
    // The ratios beside the bars are each row's one ratio, the tables' too: so is their heading.
    EXPECT_EQ(xpath(Documents::svg(), "string(//" + element("text") + "[@class='heading'][1])"),
              "ratio");
    // The compiler as the parser reads it: the markup as text, the bytes XML cannot hold replaced.
    EXPECT_EQ(xpath(Documents::svg(),
                    "string(//" + element("text") + "[starts-with(., 'compiler GCC')])"),
              "compiler GCC: <script>alert(\"&\")</script> \xEF\xBF\xBD \xEF\xBF\xBD end");
    EXPECT_NE(xpath(Documents::svg(),
                    "string(//" + element("text") + "[starts-with(., '" + "2026-01-02')])")
                  .find(hostile_processor),
              std::string::npos);
}

class BarOfLabel : public ::testing::TestWithParam<std::tuple<const char*, KernelCase>> {
protected:
    std::string file() const {
        return std::get<0>(GetParam()) == std::string("svg") ? Documents::svg() : Documents::html();
    }
    const KernelCase& kernel() const { return std::get<1>(GetParam()); }
};

// One bar per label, on the side of 1 its ratio lies, with its verdict and its kind both drawn
// and written beside it: the builds paired, each bar the verdict's estimate.
TEST_P(BarOfLabel, ShowsTheLabelsRatioDirectionAndVerdict) {
    const std::string file = this->file();
    const KernelCase& kernel = this->kernel();
    const std::string bar = bar_of(kernel.label);
    ASSERT_EQ(xpath(file, "count(" + bar + ")"), "1");
    ASSERT_EQ(xpath(file, "count(" + bar + "/" + element("rect") + ")"), "1");

    const double unity = unity_x(file);
    const auto [left, right] = bar_ends(file, kernel.label);
    switch (kernel.side) {
        case Side::left:
            EXPECT_NEAR(right, unity, rounding);
            EXPECT_LT(left, unity - 1);
            break;
        case Side::right:
            EXPECT_NEAR(left, unity, rounding);
            EXPECT_GT(right, unity + 1);
            break;
        case Side::on_the_line:
            EXPECT_NEAR(left, unity, rounding);
            EXPECT_NEAR(right, unity + 1, rounding);
            break;
    }

    const std::string verdict = kernel.verdict;
    const std::string mark = verdict_mark(verdict);
    EXPECT_EQ(xpath(file, "string(" + bar + "/@class)"), "bar " + mark + " estimate");
    EXPECT_EQ(xpath(file, "string(" + bar + "/" + element("text") + "[@class='verdict'])"),
              verdict);
    EXPECT_EQ(xpath(file, "string(" + bar + "/" + element("text") + "[@class='ratio'])"),
              kernel.ratio);
    // Drawn so that neither colour nor its absence carries the meaning alone: a clear verdict
    // in its colour, no clear difference hatched; never dashed, which marks a ratio of medians.
    const std::string rect = bar + "/" + element("rect");
    const std::string fill = xpath(file, "string(" + rect + "/@fill)");
    if (mark == "unclear") {
        EXPECT_EQ(fill, "url(#ccbench-hatch)");
    } else {
        EXPECT_EQ(fill, mark == "faster" ? "#0072B2" : "#E69F00");
    }
    EXPECT_EQ(xpath(file, "count(" + rect + "/@stroke-dasharray)"), "0");
    // The tooltip says it in words.
    const std::string title = xpath(file, "string(" + bar + "/" + element("title") + ")");
    EXPECT_NE(title.find(std::string(": ratio ") + kernel.ratio + ", whiskers "), std::string::npos)
        << title;
    EXPECT_NE(title.find(", " + verdict + " (p (Bonferroni) "), std::string::npos) << title;
}

INSTANTIATE_TEST_SUITE_P(
    Labels, BarOfLabel,
    ::testing::Combine(::testing::Values("svg", "html"), ::testing::ValuesIn(kernel_cases)),
    [](const ::testing::TestParamInfo<std::tuple<const char*, KernelCase>>& info) {
        std::string name = std::string(std::get<0>(info.param)) + "_";
        for (const char* c = std::get<1>(info.param).label; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

// Measured apart, every bar is the ratio of the medians, drawn as an outline only (dashed) and
// marked "medians" beside it and in its tooltip, so that it never passes for a paired estimate;
// the chart's description counts them.
TEST(Chart, DrawsTheRatiosOfTheMediansOutlinedWhereTheBuildsWereMeasuredApart) {
    const std::string file = Documents::apart();
    // The medians' ratios, in label order; the verdicts are those of kernel_cases.
    const char* const ratios[] = {"0.545", "1.909", "1.010", "1.500", "0.333", "1.030",
                                  "0.818", "1.000", "1.227", "0.964", "2.818"};
    for (std::size_t label = 0; label < label_count; ++label) {
        const KernelCase& kernel = kernel_cases[label];
        const std::string bar = bar_of(kernel.label);
        const std::string mark = verdict_mark(kernel.verdict);
        EXPECT_EQ(xpath(file, "string(" + bar + "/@class)"), "bar " + mark + " medians");
        EXPECT_EQ(xpath(file, "string(" + bar + "/" + element("text") + "[@class='ratio'])"),
                  std::string(ratios[label]) + " medians");
        const std::string rect = bar + "/" + element("rect");
        EXPECT_EQ(xpath(file, "string(" + rect + "/@fill)"),
                  mark == "unclear" ? "url(#ccbench-hatch)" : "#FFFFFF")
            << kernel.label;
        EXPECT_EQ(xpath(file, "string(" + rect + "/@stroke-dasharray)"), "5 3") << kernel.label;
        const std::string title = xpath(file, "string(" + bar + "/" + element("title") + ")");
        EXPECT_NE(title.find(std::string(": ratio of the medians ") + ratios[label] +
                             ", whiskers "),
                  std::string::npos)
            << title;
        EXPECT_NE(title.find("; the builds were measured apart, so no paired estimate"),
                  std::string::npos)
            << title;
    }
    EXPECT_EQ(xpath(file, "string(//" + element("desc") + ")"),
              "11 bars: 3 faster, 4 slower, 4 no clear difference; 11 of them ratios of the "
              "medians");
    EXPECT_EQ(xpath(Documents::svg(), "string(//" + element("desc") + ")"),
              "11 bars: 3 faster, 4 slower, 4 no clear difference; 0 of them ratios of the "
              "medians");
}

// The legend says what the bars and the whiskers drawn are: the verdict's estimate and its
// interval where the builds are paired, the medians and their intervals where they were measured
// apart, and only that.
TEST(Chart, LegendSaysWhatItsBarsAndWhiskersAre) {
    const auto legend = [](const std::string& file) {
        return xpath(file, "normalize-space(//" + element("g") + "[@class='legend'])");
    };
    const std::string medians_whiskers =
        "from the candidate's low end over the baseline's high end to its high end over the "
        "baseline's low end, of the two medians' intervals";
    const std::string paired = legend(Documents::svg());
    for (const std::string& said :
         {std::string("bars: each row's ratio, the verdict's estimate: the ratio of the builds' "
                      "low-third means over the rounds faster:"),
          std::string("whiskers: the estimate's interval, as the tables give it (at least 99%); "
                      "an arrow: the whisker goes on beyond the axis")}) {
        EXPECT_NE(paired.find(said), std::string::npos) << said << "\n" << paired;
    }
    EXPECT_EQ(paired.find(medians_whiskers), std::string::npos) << paired;
    const std::string apart = legend(Documents::apart());
    for (const std::string& said :
         {std::string("bars: each row's ratio, the candidate's median over the baseline's faster:"),
          "whiskers: " + medians_whiskers +
              " (both hold with at least 92%); an arrow: the whisker goes on beyond the axis"}) {
        EXPECT_NE(apart.find(said), std::string::npos) << said << "\n" << apart;
    }
    EXPECT_EQ(apart.find("estimate's interval"), std::string::npos) << apart;
}

TEST(Chart, HasThePatternItsBarsReferTo) {
    EXPECT_EQ(xpath(Documents::svg(), "count(//" + element("pattern") + "[@id='ccbench-hatch'])"),
              "1");
}

// Twice as slow lies as far right of 1 as twice as fast lies left of it, where the ticks say.
TEST(Chart, DrawsTheRatiosOnALogarithmicAxisCentredAtOne) {
    const std::string file = Documents::svg();
    const double unity = unity_x(file);
    EXPECT_NEAR(tick_x(file, "1"), unity, rounding);
    EXPECT_NEAR(unity - tick_x(file, "0.5"), tick_x(file, "2") - unity, 2 * rounding);
    // Where a ratio lies on the axis of the ticks: as far from 1 as its logarithm.
    const double per_log = (tick_x(file, "2") - unity) / std::log(2.0);
    const auto at = [&](const char* label) {
        const Comparison comparison = fixed_comparison();
        const std::size_t row = static_cast<std::size_t>(
            std::find(report_labels.begin(), report_labels.end(), std::string(label)) -
            report_labels.begin());
        return unity +
               per_log *
                   std::log(
                       comparison.executables[1].against_baseline->rows[row].paired_ratio->value);
    };
    EXPECT_NEAR(bar_ends(file, "vinc").second, at("vinc"), 2 * rounding);
    EXPECT_NEAR(bar_ends(file, "inc").first, at("inc"), 2 * rounding);
    EXPECT_NEAR(bar_ends(file, "flops").second, at("flops"), 2 * rounding);
    EXPECT_NEAR(bar_ends(file, "cmin(R)").first, at("cmin(R)"), 2 * rounding);
    // Measured apart, cmin(R)'s bar is the medians' 1000 / 3000: it ends at the tick of a third.
    EXPECT_NEAR(bar_ends(Documents::apart(), "cmin(R)").first, tick_x(Documents::apart(), "0.33"),
                2 * rounding);
    // Every bar inside the axis.
    const double axis_left =
        number(xpath(file, "string(//" + element("line") + "[@class='axis']/@x1)"));
    const double axis_right =
        number(xpath(file, "string(//" + element("line") + "[@class='axis']/@x2)"));
    for (const KernelCase& kernel : kernel_cases) {
        const auto [left, right] = bar_ends(file, kernel.label);
        EXPECT_GE(left, axis_left) << kernel.label;
        EXPECT_LE(right, axis_right) << kernel.label;
    }
}

// With several candidates, each label's bars stand together, each named by its candidate.
TEST(Chart, GroupsTheCandidatesOfEachLabel) {
    const std::string file = Documents::several();
    EXPECT_EQ(xpath(file, "count(//" + element("g") + "[starts-with(@class, 'bar ')])"),
              std::to_string(2 * label_count));
    for (const KernelCase& kernel : kernel_cases) {
        const std::string label =
            "//" + element("text") + "[@class='label'][.='" + kernel.label + "']";
        ASSERT_EQ(xpath(file, "count(" + label + ")"), "1") << kernel.label;
        // The label's group, then the third's bar right after it.
        const std::string group = label + "/..";
        EXPECT_EQ(xpath(file, "string(" + group + "/" + element("text") + "[@class='candidate'])"),
                  "second");
        EXPECT_EQ(xpath(file, "string(" + group + "/following-sibling::" + element("g") + "[1]/" +
                                  element("text") + "[@class='candidate'])"),
                  "third");
    }
}

TEST(ChartBars, AreEachRowsOneRatioWithTheIntervalOfTheTables) {
    const Comparison comparison = fixed_comparison();
    const std::vector<ChartBar> bars = chart_bars(comparison);
    ASSERT_EQ(bars.size(), label_count);
    for (const ChartBar& bar : bars) {
        const RowComparison& row = comparison.executables[1].against_baseline->rows[bar.label];
        ASSERT_TRUE(row.paired_ratio) << report_labels[bar.label];
        EXPECT_TRUE(bar.drawn);
        EXPECT_TRUE(bar.estimate);
        EXPECT_DOUBLE_EQ(bar.ratio, row.paired_ratio->value);
        EXPECT_DOUBLE_EQ(bar.low, row.paired_ratio->low);
        EXPECT_DOUBLE_EQ(bar.high, row.paired_ratio->high);
        EXPECT_DOUBLE_EQ(bar.confidence, row.paired_ratio->confidence);
        EXPECT_EQ(bar.verdict, row.verdict);
        EXPECT_EQ(bar.candidate, 1u);
    }
}

// Builds measured apart (a saved baseline) have no paired estimate: the bar is the ratio of the
// medians, its whisker what the two medians' intervals allow.
TEST(ChartBars, OfBuildsMeasuredApartAreTheRatioOfTheMedians) {
    const Comparison comparison = measured_apart();
    const std::vector<ChartBar> bars = chart_bars(comparison);
    // inc: runs 10960 to 11040 against 5960 to 6040; the median intervals of nine runs are the
    // 2nd to the 8th, [10970, 11030] and [5970, 6030].
    const ChartBar& inc = bars[0];
    EXPECT_TRUE(inc.drawn);
    EXPECT_FALSE(inc.estimate);
    EXPECT_DOUBLE_EQ(inc.ratio, *comparison.executables[1].against_baseline->rows[0].ratio);
    EXPECT_DOUBLE_EQ(inc.low, 5970.0 / 11030);
    EXPECT_DOUBLE_EQ(inc.high, 6030.0 / 10970);
    EXPECT_GT(inc.confidence, 0.85);
    EXPECT_LT(inc.confidence, 0.95);
    for (const ChartBar& bar : bars) {
        EXPECT_LE(bar.low, bar.ratio) << report_labels[bar.label];
        EXPECT_GE(bar.high, bar.ratio) << report_labels[bar.label];
    }
}

// A baseline median of 0 gives no ratio: the label keeps its row, with no bar and "none".
TEST(ChartBars, ALabelWithoutARatioHasNoBar) {
    Comparison comparison = fixed_comparison();
    std::vector<Program> programs;
    for (const Executable& executable : comparison.executables) {
        programs.push_back(executable.program);
    }
    for (Figures& run : programs[0].runs) {
        run[2] = 0;
    }
    comparison = compare(comparison.session, programs);
    EXPECT_FALSE(chart_bars(comparison)[2].drawn);
    const std::string path = Documents::folder + "/no-ratio.svg";
    ASSERT_EQ(write_output_file(path, render_svg(comparison)).error(), "");
    EXPECT_EQ(xml_problems(path), "");
    EXPECT_EQ(xpath(path, "count(" + bar_of("copy") + ")"), "1");
    EXPECT_EQ(xpath(path, "count(" + bar_of("copy") + "/" + element("rect") + ")"), "0");
    EXPECT_EQ(xpath(path, "string(" + bar_of("copy") + "/" + element("text") + "[@class='ratio'])"),
              "none");
}

struct AxisCase {
    const char* name;
    std::vector<double> ratios;
    double limit;
};

class Axis : public ::testing::TestWithParam<AxisCase> {};

constexpr double half_width = 200;
constexpr double tick_gap = 40;

// The narrowest round limit that holds every bar with a tenth to spare, never inside 0.8 to 1.25;
// ticks from the end inwards, never closer than the gap, nor to 1.
TEST_P(Axis, HoldsEveryBarWithRoundTicks) {
    std::vector<ChartBar> bars;
    for (const double ratio : GetParam().ratios) {
        ChartBar bar;
        bar.drawn = true;
        bar.ratio = bar.low = bar.high = ratio;
        bars.push_back(bar);
    }
    const ChartAxis axis = chart_axis(bars, half_width, tick_gap);
    EXPECT_DOUBLE_EQ(axis.limit, GetParam().limit);
    ASSERT_FALSE(axis.ticks.empty());
    EXPECT_DOUBLE_EQ(axis.ticks.back(), axis.limit);
    double last = 0;
    for (const double tick : axis.ticks) {
        const double position = std::log(tick) / std::log(axis.limit) * half_width;
        EXPECT_GE(position - last, tick_gap) << tick;
        last = position;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, Axis,
    ::testing::Values(AxisCase{"NoBars", {}, 1.25}, AxisCase{"AllEven", {1, 1, 1}, 1.25},
                      AxisCase{"SmallSpread", {0.95, 1.1}, 1.25},
                      AxisCase{"JustBeyondTheSmallest", {1.2}, 1.5},
                      AxisCase{"FasterCountsAsFarAsSlower", {0.8}, 1.5},
                      AxisCase{"TwiceAsFast", {0.5, 1.3}, 3}, AxisCase{"ThreeTimes", {3}, 4},
                      AxisCase{"Extreme", {1000, 0.9}, 2000},
                      AxisCase{"LargestPossible", {4294967295.0}, 5e9}),
    [](const ::testing::TestParamInfo<AxisCase>& info) { return info.param.name; });

// Counted, each bar gets a diamond at its count ratio on the same axis, and the legend says what
// the diamonds are; uncounted, there are none.
TEST(Chart, MarksEachBarWithItsCountRatio) {
    Comparison comparison = fixed_comparison();
    for (std::size_t index = 0; index < 2; ++index) {
        InstructionCounts& counts = comparison.executables[index].findings.counts;
        counts.counted = true;
        for (LabelCount& count : counts.labels) {
            count.calls = 10;
            count.instructions = 1000;
        }
    }
    comparison.executables[1].findings.counts.labels[0].instructions = 500;   // inc: 0.5
    comparison.executables[1].findings.counts.labels[1].instructions = 2000;  // vinc: 2
    attach_count_ratios(comparison);
    const std::string file = Documents::folder + "/counted.svg";
    ASSERT_EQ(write_output_file(file, render_svg(comparison)).error(), "");
    const auto mark_x = [&](const std::string& label) {
        return number(xpath(file, "substring-before(substring-after(string(" + bar_of(label) + "/" +
                                      element("path") + "[@class='count']/@d), 'M'), ' ')"));
    };
    EXPECT_NEAR(mark_x("inc"), tick_x(file, "0.5"), 2 * rounding);
    EXPECT_NEAR(mark_x("vinc"), tick_x(file, "2"), 2 * rounding);
    EXPECT_NEAR(mark_x("copy"), unity_x(file), 2 * rounding);
    EXPECT_EQ(xpath(file, "count(//" + element("path") + "[@class='count'])"),
              std::to_string(kernel_cases.size()));
    EXPECT_NE(xpath(file, "string(" + bar_of("vinc") + "/" + element("title") + ")")
                  .find("count ratio 2.000"),
              std::string::npos);
    EXPECT_NE(xpath(file,
                    "count(//" + element("text") + "[starts-with(., 'diamonds: the count')])"),
              "0");
    EXPECT_EQ(xpath(Documents::svg(), "count(//" + element("path") + "[@class='count'])"), "0");
}

}  // namespace
