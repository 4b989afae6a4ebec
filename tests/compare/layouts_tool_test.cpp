// The layout variants of the project's two builds as ccbench-compare finds and checks them, and
// the tool drawing each round's layout: made-up builds whose "variants" are the fake programs,
// one printing twice the figures, so that every run shows which layout ran.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code_summary.h"
#include "json.h"
#include "json_check.h"
#include "kernel_functions.h"
#include "layout_check.h"
#include "process.h"
#include "program_code.h"
#include "stopping_rule.h"
#include "test_files.h"
#include "tool_run.h"

namespace {

std::vector<std::uint64_t> offsets_of(const std::vector<CodeLayout>& layouts) {
    std::vector<std::uint64_t> offsets;
    for (const CodeLayout& layout : layouts) {
        offsets.push_back(layout.offset);
    }
    return offsets;
}

// 0, then LAYOUT_OFFSETS ("16,32,48,320").
std::vector<std::uint64_t> built_offsets() {
    std::vector<std::uint64_t> offsets = {0};
    std::istringstream list(LAYOUT_OFFSETS);
    for (std::string offset; std::getline(list, offset, ',');) {
        offsets.push_back(std::stoull(offset));
    }
    return offsets;
}

class RealLayouts : public ::testing::TestWithParam<const char*> {};

TEST_P(RealLayouts, AreFoundBesideTheBuildWithTheirOffsets) {
    EXPECT_EQ(offsets_of(find_layouts(GetParam())), built_offsets());
}

// The tool's own check: each variant's code for every kernel function and every row is the
// build's, byte for byte apart from addresses.
TEST_P(RealLayouts, HoldTheBuildsCodeApartFromAddresses) {
    const Result<ProgramCode> build = read_program_code(GetParam());
    ASSERT_TRUE(build) << build.error();
    const std::vector<CodeLayout> layouts = find_layouts(GetParam());
    for (std::size_t i = 1; i < layouts.size(); ++i) {
        const Result<ProgramCode> variant = read_program_code(layouts[i].path);
        ASSERT_TRUE(variant) << variant.error();
        const std::vector<ExecutableCode> code = summarise_code({build, variant});
        for (std::size_t f = 0; f < kernel_functions.size(); ++f) {
            EXPECT_EQ(code[1].same_functions[f], !code[0].functions[f].parts.empty())
                << kernel_functions[f] << " in " << layouts[i].path;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            EXPECT_TRUE(code[1].same_labels[label])
                << report_labels[label] << " in " << layouts[i].path;
        }
    }
    std::vector<LeftOutLayout> notes;
    EXPECT_EQ(checked_layouts(GetParam(), 1000, notes).size(), layouts.size());
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(checked_layouts(GetParam(), 2, notes).size(), 3u);
    EXPECT_EQ(checked_layouts(GetParam(), 0, notes).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Builds, RealLayouts, ::testing::Values(FIRST_PROGRAM, SECOND_PROGRAM),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? "First" : "Second";
                         });

// A build "base" whose layouts at 16 and 32 are fakes, the one at 16 twice as slow, with a stale
// variant at 48 (a real build: other code); and a build "other" without layouts.
class DrawnLayouts : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_NE(folder_, "");
        place(FAKE_PROGRAM, "base/ccbench");
        place(FAKE_SLOWER_PROGRAM, "base/layouts/16/ccbench");
        place(FAKE_PROGRAM, "base/layouts/32/ccbench");
        place(FIRST_PROGRAM, "base/layouts/48/ccbench");
        place(FAKE_PROGRAM, "other/ccbench");
    }

    void TearDown() override { run_process({"/bin/rm", "-rf", folder_}); }

    void place(const std::string& program, const std::string& as) {
        const std::string path = folder_ + "/" + as;
        ASSERT_EQ(run_process({"/bin/mkdir", "-p", path.substr(0, path.rfind('/'))}).exit_status,
                  0);
        ASSERT_EQ(run_process({"/bin/cp", program, path}).exit_status, 0);
    }

    ProcessResult compare(std::vector<std::string> arguments) {
        return run_compare(std::move(arguments));
    }

    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
};

TEST_F(DrawnLayouts, EachRoundRunsALayoutDrawnFromTheSeed) {
    const ProcessResult result = compare({"--runs", "9", "--seed", "5", "--json", path("a.json"),
                                          path("base/ccbench"), path("other/ccbench")});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const JsonValue saved = json_in(path("a.json"));
    EXPECT_EQ(saved.find("layout_seed")->number, 5);
    EXPECT_EQ(saved.find("runs")->number, 9);  // three turns of the baseline's three layouts
    const JsonValue& base = saved.find("executables")->array[0];
    ASSERT_EQ(base.find("layouts")->array.size(), 3u);
    EXPECT_EQ(base.find("layouts")->array[1].find("path")->string, path("base/layouts/16/ccbench"));
    EXPECT_EQ(base.find("layouts")->array[2].find("offset")->number, 32);
    const std::vector<double> order = numbers(*base.find("run_layouts"));
    ASSERT_EQ(order.size(), 9u);
    for (std::size_t run = 0; run < 9; ++run) {
        // The run of the slower variant printed twice the figures: the layout recorded ran.
        const double inc = base.find("runs")->array[run].array[0].number;
        EXPECT_EQ(inc > 150000, order[run] == 1) << "run " << run << ": " << inc;
    }
    const JsonValue& placement = *base.find("figures")->array[0].find("placement");
    EXPECT_NEAR(placement.find("spread")->number, 2, 0.05);
    const JsonValue& other = saved.find("executables")->array[1];
    EXPECT_EQ(numbers(*other.find("run_layouts")), std::vector<double>(9, 0));
    EXPECT_EQ(other.find("figures")->array[0].find("placement")->find("spread")->type,
              JsonValue::Type::null);
    // The stale variant is never run, and said so.
    const std::string notes = notes_in(saved);
    EXPECT_NE(notes.find(path("base/layouts/48/ccbench") +
                         " is left out of the layouts: its code "
                         "for call_direct is not the build's; a variant of an older build? "
                         "rebuild it\n"),
              std::string::npos)
        << notes;
    EXPECT_NE(result.out.find("layouts: each round ran one of each build's layouts"),
              std::string::npos);

    // The same seed draws the same layouts.
    ASSERT_EQ(compare({"--runs", "9", "--seed", "5", "--json", path("b.json"), path("base/ccbench"),
                       path("other/ccbench")})
                  .exit_status,
              0);
    EXPECT_EQ(numbers(*json_in(path("b.json")).find("executables")->array[0].find("run_layouts")),
              order);
}

// Without --runs the rounds go on until the stopping rule stops, and it first looks only after
// three turns of the most layouts a build has: 15 rounds for five layouts, where it would look
// at 12. The fakes' figures agree within a percent, so every row settles at that first look.
TEST_F(DrawnLayouts, TheStoppingRuleLooksAfterThreeTurnsOfTheLayouts) {
    place(FAKE_PROGRAM, "five/ccbench");
    for (const char* offset : {"16", "32", "48", "320"}) {
        place(FAKE_PROGRAM, std::string("five/layouts/") + offset + "/ccbench");
    }
    const ProcessResult result =
        compare({"--json", path("a.json"), path("five/ccbench"), path("other/ccbench")});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const JsonValue saved = json_in(path("a.json"));
    EXPECT_EQ(saved.find("runs")->number, 15);
    const JsonValue& five = saved.find("executables")->array[0];
    ASSERT_EQ(five.find("layouts")->array.size(), 5u);
    std::vector<int> per_layout(5, 0);
    for (const double layout : numbers(*five.find("run_layouts"))) {
        ++per_layout.at(static_cast<std::size_t>(layout));
    }
    EXPECT_EQ(per_layout, std::vector<int>(5, 3));
    // Without layouts the same builds stop at the rule's own first look.
    ASSERT_EQ(compare({"--layouts", "0", "--json", path("b.json"), path("five/ccbench"),
                       path("other/ccbench")})
                  .exit_status,
              0);
    EXPECT_EQ(json_in(path("b.json")).find("runs")->number, verdict_rounds(early_looks_share));
}

TEST_F(DrawnLayouts, LayoutsZeroRunsTheExecutablesAsGiven) {
    const ProcessResult result = compare({"--runs", "9", "--layouts", "0", "--json", path("a.json"),
                                          path("base/ccbench"), path("other/ccbench")});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const JsonValue saved = json_in(path("a.json"));
    EXPECT_EQ(saved.find("runs")->number, 9);
    const JsonValue& base = saved.find("executables")->array[0];
    EXPECT_EQ(base.find("layouts")->array.size(), 1u);
    EXPECT_EQ(numbers(*base.find("run_layouts")), std::vector<double>(9, 0));
    for (const JsonValue& run : base.find("runs")->array) {
        EXPECT_LT(run.array[0].number, 150000);
    }
    EXPECT_EQ(result.out.find(" layouts "), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("layouts: each round"), std::string::npos);
}

// A layout variant is an executable of the comparison too: one replaced during the rounds (here
// by the other build's every run, with an identical copy) stops the comparison, naming it.
TEST_F(DrawnLayouts, AVariantReplacedDuringTheRoundsStopsTheComparison) {
    const std::string variant = path("base/layouts/16/ccbench");
    const std::string replacing = path("replacing/ccbench");
    ASSERT_EQ(run_process({"/bin/mkdir", "-p", path("replacing")}).exit_status, 0);
    std::ofstream(replacing) << "#!/bin/sh\n/bin/cp -p '" << variant << "' '" << variant
                             << ".new' && /bin/mv '" << variant << ".new' '" << variant
                             << "'\nexec '" << FAKE_PROGRAM << "'\n";
    chmod(replacing.c_str(), 0755);
    const ProcessResult result = compare({"--runs", "9", path("base/ccbench"), replacing});
    EXPECT_EQ(result.exit_status, 1) << describe(result);
    EXPECT_EQ(result.out, "");
    const std::string message = "ccbench-compare: " + variant + ", ";
    ASSERT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(": the executable changed during the comparison: another file took "
                              "its name (a rebuild, a copy or a move onto it); its runs would mix "
                              "two programs, so the comparison stops\n",
                              result.err.find(message)),
              std::string::npos)
        << result.err;
}

TEST_F(DrawnLayouts, ALoadedBaselineKeepsTheLayoutOfEachRun) {
    ASSERT_EQ(compare({"--runs", "9", "--seed", "9", "--json", path("a.json"), path("base/ccbench"),
                       path("other/ccbench")})
                  .exit_status,
              0);
    const ProcessResult result = compare(
        {"--runs", "6", "--json", path("b.json"), "--load", path("a.json"), path("other/ccbench")});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const JsonValue first = json_in(path("a.json"));
    const JsonValue second = json_in(path("b.json"));
    const JsonValue& saved = first.find("executables")->array[0];
    const JsonValue& loaded = second.find("executables")->array[0];
    EXPECT_EQ(numbers(*loaded.find("run_layouts")), numbers(*saved.find("run_layouts")));
    EXPECT_EQ(loaded.find("layouts")->array.size(), 3u);
    EXPECT_NEAR(loaded.find("figures")->array[0].find("placement")->find("spread")->number, 2,
                0.05);

    // A run whose layout is not one of the file's is refused.
    std::string text = file_text(path("a.json"));
    const std::size_t at = text.find("\"run_layouts\": [");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 16, 1, "7");
    std::ofstream(path("c.json")) << text;
    const ProcessResult bad = compare({"--load", path("c.json"), path("other/ccbench")});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_EQ(bad.err, "ccbench-compare: " + path("c.json") +
                           ": its baseline's layouts are not a list of paths and offsets with one "
                           "layout per run\n");
}

}  // namespace
