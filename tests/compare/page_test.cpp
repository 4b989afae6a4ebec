// The page of a comparison made from fixed figures, read back by an XML parser: one file with
// nothing from elsewhere, the verdicts first, the header, the tables, the chart, and the code where
// it was read.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <string>

#include "code_comparison.h"
#include "fixed_comparison.h"
#include "html_output.h"
#include "markup_check.h"
#include "output_file.h"
#include "process.h"
#include "test_files.h"

namespace {

class Page : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The page written to a file, checked to be well-formed XML; returns its path.
    std::string page(const Comparison& comparison) {
        const std::string path = folder_ + "/page.html";
        EXPECT_EQ(write_output_file(path, render_html(comparison)).error(), "");
        EXPECT_EQ(xml_problems(path), "");
        return path;
    }

    std::string folder_;
};

// The cell in `column` (from 1) of the row of `label` in the table of class `table`.
std::string cell(const std::string& path, const std::string& table, const std::string& label,
                 int column) {
    return xpath(path, "string(//" + element("table") + "[@class='" + table + "']/" +
                           element("tbody") + "/" + element("tr") + "[" + element("td") + "[1]='" +
                           label + "']/" + element("td") + "[" + std::to_string(column) + "])");
}

TEST_F(Page, IsOneFileWithNothingFromElsewhere) {
    const std::string path = page(fixed_comparison());
    const std::string text = file_text(path);
    EXPECT_EQ(text.compare(0, 16, "<!DOCTYPE html>\n"), 0);
    EXPECT_EQ(xpath(path, "namespace-uri(/*)"), "http://www.w3.org/1999/xhtml");
    for (const char* outside : {"<script", "<link", "<img", "src=", "href=", "@import",
                                "http:", "https:", "@font-face"}) {
        // The namespaces name themselves with a URI; nothing is fetched from them.
        std::string rest = text;
        for (const char* uri : {"http://www.w3.org/1999/xhtml", "http://www.w3.org/2000/svg"}) {
            for (std::size_t at; (at = rest.find(uri)) != std::string::npos;) {
                rest.erase(at, std::string(uri).size());
            }
        }
        EXPECT_EQ(rest.find(outside), std::string::npos) << outside;
    }
    // The one url() is the chart's own hatching, inside the page.
    const std::size_t url = text.find("url(");
    ASSERT_NE(url, std::string::npos);
    EXPECT_EQ(text.compare(url, 19, "url(#ccbench-hatch)"), 0);
    EXPECT_NE(text.find("<pattern id=\"ccbench-hatch\""), std::string::npos);
}

TEST_F(Page, ShowsTheHeaderWithEveryStringEscaped) {
    const std::string path = page(fixed_comparison());
    EXPECT_EQ(file_text(path).find("<script"), std::string::npos);
    EXPECT_EQ(xpath(path, "string(//" + element("h1") + ")"),
              "ccbench-compare: second against " + hostile_name + ", 2026-01-02T03:04:05Z");
    const std::string header = "//" + element("table") + "[@class='header']//" + element("tr");
    EXPECT_EQ(xpath(path, "string(" + header + "[" + element("th") + "='processor']/" +
                              element("td") + ")"),
              hostile_processor);
    // The baseline's row, after the processor's and the rounds': its name holds a quote, which an
    // XPath literal cannot.
    EXPECT_EQ(xpath(path, "string(" + header + "[3]/" + element("th") + ")"),
              hostile_name + ", baseline");
    EXPECT_EQ(xpath(path, "string(" + header + "[3]/" + element("td") + ")"),
              "build/" + hostile_name + "/ccbench");
    EXPECT_EQ(xpath(path, "string(" + header + "[" + element("th") + "='compiler'][1]/" +
                              element("td") + ")"),
              "GCC: <script>alert(\"&\")</script> \xEF\xBF\xBD \xEF\xBF\xBD end");
    EXPECT_EQ(xpath(path, "string(" + header + "[" + element("th") + "='flags'][1]/" +
                              element("td") + ")"),
              "-O3 -DNAME=\"<&>\"");
    // The note on the reading's cost names the labels it dominates.
    EXPECT_NE(xpath(path, "string(//" + element("li") + "[contains(., 'counter reading')])")
                  .find("cmin(0), cisort"),
              std::string::npos);
}

TEST_F(Page, HoldsEveryTableRowByRow) {
    const std::string path = page(fixed_comparison());
    const std::string rows = "/" + element("tbody") + "/" + element("tr");
    EXPECT_EQ(xpath(path, "count(//" + element("table") + "[@class='figures']" + rows + ")"),
              std::to_string(label_count));
    for (const char* table : {"verdicts", "net"}) {
        EXPECT_EQ(xpath(path,
                        "count(//" + element("table") + "[@class='" + table + "']" + rows + ")"),
                  std::to_string(label_count + 1))
            << table;
    }
    // The verdicts: label, then the ratio with its interval, p, verdict.
    for (const KernelCase& kernel : kernel_cases) {
        EXPECT_EQ(cell(path, "verdicts", kernel.label, 4), kernel.verdict) << kernel.label;
        EXPECT_EQ(xpath(path, "string(//" + element("table") + "[@class='verdicts']" + rows + "[" +
                                  element("td") + "[1]='" + kernel.label + "']/" + element("td") +
                                  "[4]/@class)"),
                  kernel.verdict == std::string("no clear difference") ? "unclear"
                                                                       : kernel.verdict);
        EXPECT_EQ(cell(path, "verdicts", kernel.label, 2).substr(0, 6),
                  std::string(kernel.ratio) + " ")
            << kernel.label;
    }
    // The figures: label, then each executable's median and range.
    EXPECT_EQ(cell(path, "figures", "inc", 2), "11000");
    EXPECT_EQ(cell(path, "figures", "inc", 3), "10960-11040");
    EXPECT_EQ(cell(path, "figures", "vinc", 4), "21000");
    EXPECT_EQ(cell(path, "verdicts", "vinc", 2), "1.912 [1.901, 1.916]");
    EXPECT_EQ(cell(path, "verdicts", "vinc", 3), "0.042");
    EXPECT_EQ(cell(path, "verdicts", "geomean", 2), "1.044 [1.019, 1.047]");
    EXPECT_EQ(cell(path, "verdicts", "geomean", 3), "");
    // The net table: "~0" where the net figure reaches zero, and then no net ratio.
    EXPECT_EQ(cell(path, "net", "cmin(0)", 2), "~0");
    EXPECT_EQ(cell(path, "net", "cmin(0)", 6), "-");
    EXPECT_EQ(cell(path, "net", "vinc", 6), "2.003 [1.990, 2.008]");
    EXPECT_EQ(cell(path, "net", "geomean", 6), "1.143 (8 of 11 labels)");
    // The column groups name the executables, and the candidate against the baseline.
    EXPECT_EQ(xpath(path, "string(//" + element("table") + "[@class='figures']//" + element("th") +
                              "[@colspan='2'][1])"),
              hostile_name + " (baseline)");
    EXPECT_EQ(xpath(path, "string(//" + element("table") + "[@class='verdicts']//" + element("th") +
                              "[@colspan='3'])"),
              "second / " + hostile_name + " (paired, low-third swap test)");
    EXPECT_EQ(xpath(path, "string(//" + element("table") + "[@class='verdicts']//" + element("th") +
                              "[@scope='col'][2])"),
              "ratio [99.6%]");
}

// What it found comes first, before the header: each clear row with the verdict's estimate and
// its verdict, coloured, and then the rows without a clear difference.
TEST_F(Page, OpensWithTheClearRowsAndTheOthersNamed) {
    const std::string path = page(fixed_comparison());
    EXPECT_EQ(xpath(path, "string(//" + element("h2") + "[1])"), "Verdicts");
    // The summary's table, then the header's.
    EXPECT_EQ(xpath(path, "count(//" + element("table") + "[@class='summary']/following::" +
                              element("table") + "[@class='header'])"),
              "1");
    EXPECT_EQ(xpath(path, "count(//" + element("table") + "[@class='header']/following::" +
                              element("table") + "[@class='summary'])"),
              "0");
    const std::string rows =
        "//" + element("table") + "[@class='summary']/" + element("tbody") + "/" + element("tr");
    std::size_t clear = 0;
    for (const KernelCase& kernel : kernel_cases) {
        const std::string verdict = kernel.verdict;
        if (verdict == "no clear difference") {
            EXPECT_EQ(cell(path, "summary", kernel.label, 1), "") << kernel.label;
            continue;
        }
        ++clear;
        EXPECT_EQ(xpath(path, "string(" + rows + "[" + std::to_string(clear) + "]/" +
                                  element("td") + "[1])"),
                  kernel.label);
        EXPECT_EQ(cell(path, "summary", kernel.label, 2), cell(path, "verdicts", kernel.label, 2));
        EXPECT_EQ(cell(path, "summary", kernel.label, 3), verdict);
        EXPECT_EQ(xpath(path, "string(" + rows + "[" + element("td") + "[1]='" + kernel.label +
                                  "']/" + element("td") + "[3]/@class)"),
                  verdict);
    }
    EXPECT_EQ(xpath(path, "count(" + rows + ")"), std::to_string(clear));
    EXPECT_EQ(xpath(path, "count(" + rows + "[1]/" + element("td") + ")"), "3");
    EXPECT_EQ(cell(path, "summary", "vinc", 2), "1.912 [1.901, 1.916]");
    EXPECT_EQ(xpath(path, "string(//" + element("table") + "[@class='summary']//" + element("th") +
                              "[@scope='col'][2])"),
              "ratio [99.6%]");
    EXPECT_EQ(xpath(path, "string(//" + element("table") +
                              "[@class='summary']/../following-sibling::" + element("p") + "[1])"),
              "second against " + hostile_name +
                  ": no clear difference in copy, cisort, qsort, cpi");
}

// The legend of "~0" under the net figures only where a cell shows it.
TEST_F(Page, SaysWhatANetFigureOfZeroIsOnlyWhereOneIs) {
    const std::string legend = "count(//" + element("p") + "[starts-with(., '~0: ')])";
    EXPECT_EQ(cell(page(fixed_comparison()), "net", "cmin(0)", 2), "~0");
    EXPECT_EQ(xpath(page(fixed_comparison()), legend), "1");
    const std::string full = page(full_comparison());
    EXPECT_EQ(xpath(full, "count(//" + element("td") + "[.='~0'])"), "0");
    EXPECT_EQ(xpath(full, legend), "0");
}

// Executables that are one file: the note names each later one with the first it repeats.
TEST_F(Page, SaysWhichExecutablesAreTheSameFile) {
    const std::string note = "string(//" + element("li") + "[contains(., 'is the same file as')])";
    Comparison comparison = several_builds(5);
    EXPECT_EQ(xpath(page(comparison), note), "");  // no digests: nothing known
    const std::string digest(64, 'a');
    for (Executable& executable : comparison.executables) {
        executable.program.sha256 = std::string(64, 'b') + executable.name;
    }
    comparison.executables[0].program.sha256 = digest;
    comparison.executables[3].program.sha256 = digest;
    EXPECT_EQ(xpath(page(comparison), note),
              "fourth is the same file as " + hostile_name +
                  ", byte for byte (SHA-256 aaaaaaaaaaaaaaaa...): a difference between their "
                  "figures comes from noise or from where the code lies, not from the code");
    EXPECT_EQ(xpath(page(comparison),
                    "count(//" + element("li") + "[contains(., 'is the same file as')])"),
              "1");
}

// Two functions of two executables: one the same in both, one split into two parts in the
// baseline and with a name that markup must escape.
std::vector<ExecutableCode> example_code() {
    const auto function = [](const char* name, std::vector<PartCode> parts) {
        FunctionCode result;
        result.name = name;
        for (const PartCode& part : parts) {
            result.bytes += part.bytes;
            result.instructions += part.instructions;
            result.vector_bits = std::max(result.vector_bits, part.vector_bits);
        }
        result.parts = std::move(parts);
        return result;
    };
    ExecutableCode first;
    first.functions = {function("find_min",
                                {{"find_min(int const*, unsigned int)", "", 226, 60, 128}}),
                       function("odd<T&>", {{"odd<T&>()", "", 40, 10, 0},
                                            {"odd<T&>() [clone .cold]", ".cold", 8, 2, 0}})};
    ExecutableCode second;
    second.functions = {function("find_min",
                                 {{"find_min(int const*, unsigned int)", "", 226, 60, 128}}),
                        function("odd<T&>", {{"odd<T&>()", "", 30, 9, 0}})};
    for (std::size_t label = 0; label < label_count; ++label) {
        first.labels[label].bytes = 100 + label;
        second.labels[label].bytes = label == 3 ? 103 : 50 + label;
    }
    first.same_functions = {false, false};
    second.same_functions = {true, false};
    second.same_labels[3] = true;
    return {first, second};
}

void set_code(Comparison& comparison, const std::vector<ExecutableCode>& code) {
    for (std::size_t index = 0; index < code.size(); ++index) {
        comparison.executables[index].code = code[index];
    }
}

TEST_F(Page, ShowsTheCodeWhereItWasRead) {
    const std::string without = page(fixed_comparison());
    EXPECT_EQ(xpath(without, "count(//" + element("table") + "[@class='code'])"), "0");
    EXPECT_EQ(xpath(without, "count(//" + element("th") + "[.='bytes'])"), "0");

    Comparison comparison = fixed_comparison();
    set_code(comparison, example_code());
    const std::string with = page(comparison);
    // The code column of the verdicts: each executable's bytes for the row, "=" where the same.
    EXPECT_EQ(cell(with, "verdicts", "inc", 5), "100/50");
    EXPECT_EQ(cell(with, "verdicts", "cmin(0)", 5), "103/103=");
    EXPECT_EQ(cell(with, "verdicts", "geomean", 5), "");
    // The sizes table, as --code prints it: a row per function and per part of a split one.
    const std::string table = "//" + element("table") + "[@class='code']";
    const std::string rows = table + "/" + element("tbody") + "/" + element("tr");
    EXPECT_EQ(xpath(with, "count(" + rows + ")"), "3");
    EXPECT_EQ(cell(with, "code", "find_min", 2), "226");
    EXPECT_EQ(cell(with, "code", "find_min", 4), "128-bit");
    EXPECT_EQ(cell(with, "code", "find_min", 8), "same");
    EXPECT_EQ(xpath(with, "string(" + rows + "[2]/" + element("td") + "[1])"), "odd<T&>");
    EXPECT_EQ(xpath(with, "string(" + rows + "[2]/" + element("td") + "[8])"), "differs");
    EXPECT_EQ(xpath(with, "string(" + rows + "[3]/" + element("td") + "[1])"), ".cold part");
    EXPECT_EQ(xpath(with, "string(" + rows + "[3]/" + element("td") + "[1]/@class)"), "part");
    EXPECT_EQ(xpath(with, "string(" + rows + "[1]/" + element("td") + "[2]/@class)"), "number");
    // Each executable's columns under its name.
    EXPECT_EQ(xpath(with, "string(" + table + "//" + element("th") + "[@colspan='3'][1])"),
              hostile_name + " (baseline)");
    // A build whose code could not be read: its figures show "-", and with none read, no code.
    comparison.executables[1].code->problem = "not an ELF file";
    EXPECT_EQ(cell(page(comparison), "verdicts", "inc", 5), "100/-");
    comparison.executables[0].code->problem = "stripped";
    EXPECT_EQ(xpath(page(comparison), "count(//" + element("table") + "[@class='code'])"), "0");
}

}  // namespace
