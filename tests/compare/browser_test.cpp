// The page opened in a real browser, headless Chromium: the page of five builds, read back from the
// DOM it dumps, holds every table, the chart with a bar per label and candidate, and the legend
// naming every build, and neither the DOM nor the browser's network log shows anything the page
// asked for from outside itself; the page of two builds with everything a default comparison shows
// fits a window 1,400 pixels wide, its rows each one line high; the history's page fits a window
// 1,000 pixels wide, its tables opened, and no two numbers on a chart's axes overlap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixed_comparison.h"
#include "history.h"
#include "history_output.h"
#include "html_output.h"
#include "markup_check.h"
#include "output_file.h"
#include "process.h"
#include "test_files.h"
#include "text_layout.h"

namespace {

// Far above the second or two a page takes: only a hung browser meets it.
constexpr double browser_time_limit = hang_guard_seconds;

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The page opened by Chromium in a window `width` pixels wide, with a new empty profile and
    // nothing of its own running in the background; returns the path of the DOM it dumped, and its
    // network log in `net_log`.
    std::string open_in_browser(const std::string& page, std::string& net_log, int width = 1400) {
        const std::string profile = folder_ + "/profile";
        std::filesystem::create_directory(profile);
        net_log = folder_ + "/net-log.json";
        std::vector<std::string> command = {
            CHROMIUM_PROGRAM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--log-net-log=" + net_log,
            "--window-size=" + std::to_string(width) + ",1000",
            // A container's /dev/shm is often too small for it: its shared memory goes to /tmp.
            "--disable-dev-shm-usage"};
        // Its sandbox refuses to start as root; as anyone else it stays on.
        if (geteuid() == 0) {
            command.push_back("--no-sandbox");
        }
        command.insert(command.end(), {"--dump-dom", "file://" + page});
        const ProcessResult result = run_process(command, {}, browser_time_limit);
        EXPECT_EQ(result.exit_status, 0) << describe(result);
        const std::string dom = folder_ + "/dom.html";
        std::ofstream(dom) << result.out;
        return dom;
    }

    std::string folder_;
};

std::string count(const std::string& dom, const std::string& expression) {
    return html_xpath(dom, "count(" + expression + ")");
}

// Requests the page made, from the browser's network log: each request names who asked for it,
// and the browser's own (which the flags keep few) are "not an origin"; a page opened from a file
// has the origin "null". The log holds one event a line.
std::vector<std::string> page_requests(const std::string& net_log) {
    std::vector<std::string> requests;
    std::istringstream lines(file_text(net_log));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t at = line.find("\"initiator\":\"");
        if (at != std::string::npos && line.compare(at + 13, 14, "not an origin\"") != 0) {
            requests.push_back(line.substr(0, 300));
        }
    }
    return requests;
}

TEST_F(Browser, RendersEveryPartOfThePageOfFiveBuilds) {
    const Comparison comparison = several_builds(5);
    const std::string page = folder_ + "/page.html";
    ASSERT_EQ(write_output_file(page, render_html(comparison)).error(), "");
    std::string net_log;
    const std::string dom = open_in_browser(page, net_log);
    ASSERT_FALSE(file_text(net_log).empty()) << "no network log";

    for (const char* table : {"header", "figures", "builds"}) {
        EXPECT_EQ(count(dom, "//table[@class='" + std::string(table) + "']"), "1") << table;
    }
    // The verdicts and the net figures one table for each candidate, under its name.
    for (const char* table : {"verdicts", "net"}) {
        EXPECT_EQ(count(dom, "//table[@class='" + std::string(table) + "']"), "4") << table;
    }
    EXPECT_EQ(html_xpath(dom,
                         "string(//h3[following-sibling::div[1]/table[@class='verdicts']][3])"),
              "fourth against " + hostile_name);
    // A figures row per label; a verdicts row per label, and the geometric means.
    EXPECT_EQ(count(dom, "//table[@class='figures']/tbody/tr"), std::to_string(label_count));
    EXPECT_EQ(count(dom, "//table[@class='verdicts']/tbody/tr"),
              std::to_string(4 * (label_count + 1)));
    EXPECT_EQ(count(dom, "//table[@class='builds']/tbody/tr"), std::to_string(label_count));
    EXPECT_EQ(count(dom, "//figure/svg"), "1");
    EXPECT_EQ(count(dom, "//svg//g[contains(concat(' ', @class, ' '), ' bar ')]"),
              std::to_string(label_count * 4));
    EXPECT_EQ(count(dom, "//svg//g[@class='legend']"), "1");
    for (const Executable& executable : comparison.executables) {
        EXPECT_NE(html_xpath(dom, "string(//svg//g[@class='legend'])").find(executable.name + ": "),
                  std::string::npos)
            << executable.name;
    }

    // Nothing from elsewhere in what the browser made of the page: no element that loads
    // anything, no attribute that names a file, no style that imports one.
    EXPECT_EQ(count(dom,
                    "//script | //link | //img | //iframe | //object | //embed | //video | "
                    "//audio | //source | //image | //use | //base"),
              "0");
    EXPECT_EQ(count(dom,
                    "//@src | //@href | //@srcset | //@data | //@action | //@poster | "
                    "//@*[local-name()='href']"),
              "0");
    const std::string styles = html_xpath(dom, "string(//style)");
    EXPECT_EQ(styles.find("url("), std::string::npos);
    EXPECT_EQ(styles.find("@import"), std::string::npos);
    // Attributes may refer only to the page's own parts ("url(#ccbench-hatch)").
    EXPECT_EQ(count(dom,
                    "//@*[contains(., 'url(') and not(starts-with(substring-after(., "
                    "'url('), '#'))]"),
              "0");
    EXPECT_EQ(page_requests(net_log), std::vector<std::string>());
}

// What the browser laid out, as lines "scroll WIDTH WINDOW", "frame TABLE SCROLL CLIENT" for each
// table's frame and "row TABLE HEIGHT" for each row of the figures and verdicts: written into the
// page by a script appended to a copy of it, since the DOM alone holds no sizes.
constexpr const char* measuring_script = R"js(<script>
window.onload = function () {
  var lines = ['scroll ' + document.documentElement.scrollWidth + ' ' + window.innerWidth];
  document.querySelectorAll('div.wide').forEach(function (frame) {
    lines.push('frame ' + frame.firstElementChild.className + ' ' + frame.scrollWidth + ' ' +
               frame.clientWidth);
  });
  document.querySelectorAll('table.figures tbody tr, table.verdicts tbody tr').forEach(
    function (row) {
      lines.push('row ' + row.closest('table').className + ' ' +
                 row.getBoundingClientRect().height);
    });
  var measured = document.createElement('pre');
  measured.id = 'measured';
  measured.textContent = lines.join('\n');
  document.body.appendChild(measured);
};
</script>
)js";

TEST_F(Browser, FitsTheWindowWithRowsOfOneHeight) {
    const std::string html = render_html(full_comparison());
    const std::size_t end = html.rfind("</body>");
    ASSERT_NE(end, std::string::npos);
    const std::string page = folder_ + "/measured.html";
    ASSERT_EQ(
        write_output_file(page, html.substr(0, end) + measuring_script + html.substr(end)).error(),
        "");
    std::string net_log;
    const std::string dom = open_in_browser(page, net_log, 1400);
    std::istringstream lines(html_xpath(dom, "string(//pre[@id='measured'])"));
    std::size_t frames = 0;
    std::map<std::string, std::vector<double>> heights;
    for (std::string kind; lines >> kind;) {
        if (kind == "scroll") {
            double scroll = 0;
            double window = 0;
            lines >> scroll >> window;
            EXPECT_EQ(window, 1400);
            EXPECT_LE(scroll, window) << "the page scrolls sideways";
        } else if (kind == "frame") {
            std::string table;
            double scroll = 0;
            double client = 0;
            lines >> table >> scroll >> client;
            EXPECT_LE(scroll, client) << "the " << table << " table scrolls sideways in its frame";
            ++frames;
        } else {
            std::string table;
            double height = 0;
            lines >> table >> height;
            heights[table].push_back(height);
        }
    }
    EXPECT_GE(frames, 4U);
    // A cell that wraps makes its row two lines high.
    ASSERT_EQ(heights["figures"].size(), label_count);
    ASSERT_EQ(heights["verdicts"].size(), label_count + 1);
    for (const auto& [table, rows] : heights) {
        const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
        EXPECT_LT(*highest, 1.5 * *lowest) << table;
    }
}

// A history such as a CI job keeps: 40 comparisons of two builds, every fifth tagged with a
// commit's whole hash, the odd ones in the kernel runner on another host (two series in every
// row); each row's estimates about its own level, the first within 1.000 to 1.020, the fourth
// from 0.3 to 3 and the last 0.01 to 100, and the latest moving.
History ci_history() {
    std::vector<StoredComparison> records;
    for (int i = 0; i < 40; ++i) {
        StoredComparison comparison;
        comparison.id = 1000 + i;
        comparison.tag =
            i % 5 == 4 ? "9f3c2a7d1e5b8c0f4a6d2e9b7c1f3a5d8e0b2c4f" : "v1." + std::to_string(i);
        comparison.session.created = "2027-02-" + std::to_string(10 + i / 24) + "T" +
                                     (i % 24 < 10 ? "0" : "") + std::to_string(i % 24) + ":15:42Z";
        comparison.session.environment.host = i % 2 ? "bench-runner-2" : "ci-host-1";
        comparison.session.instrument = i % 2 ? Instrument::kernel_runner : Instrument::whole_runs;
        StoredExecutable baseline;
        baseline.name = "build/first/ccbench";
        StoredExecutable candidate;
        candidate.name = "build/second/ccbench";
        StoredCandidate against;
        against.paired = true;
        const double wave = std::sin(i * 0.7);
        for (std::size_t label = 0; label < label_count; ++label) {
            double value = 0.6 + 0.1 * static_cast<double>(label) + 0.03 * wave;
            if (label == 0) {
                value = 1.01 + 0.01 * wave;
            } else if (label == 3) {
                value = i % 2 ? 0.3 : 3.0;
            } else if (label == label_count - 1) {
                value = i % 2 ? 0.01 : 100;
            }
            if (i == 39) {
                value *= 1.2;
            }
            StoredRow& row = against.rows[label];
            row.ratio = value * 1.002;
            row.verdict_test = "signed-rank";
            row.verdict = value > 1.02 ? "slower" : value < 0.98 ? "faster" : "no clear difference";
            row.paired_ratio = Estimate{value, value * 0.998, value * 1.002, 0.99636};
        }
        against.geometric_mean.ratio = 1.0 + 0.02 * wave;
        against.geometric_mean.paired_ratio =
            Estimate{1.0 + 0.02 * wave, 0.98 + 0.02 * wave, 1.02 + 0.02 * wave, 0.9545};
        candidate.against_baseline = against;
        comparison.executables = {baseline, candidate};
        records.push_back(comparison);
    }
    return history_of("/var/lib/ccbench/history-of-the-main-branch-kept-by-the-ci-runner.db",
                      records, {});
}

// What the browser laid out on the history's page, each row's table opened: lines "scroll WIDTH
// WINDOW", "frame TABLE SCROLL CLIENT" for each table's frame, and for each chart's numbers
// "ratio CHART TOP BOTTOM" and "comparison CHART LEFT RIGHT", the box of each on the page.
constexpr const char* history_measuring_script = R"js(<script>
window.onload = function () {
  document.querySelectorAll('details').forEach(function (details) { details.open = true; });
  var lines = ['scroll ' + document.documentElement.scrollWidth + ' ' + window.innerWidth];
  document.querySelectorAll('div.wide').forEach(function (frame) {
    lines.push('frame ' + frame.firstElementChild.className + ' ' + frame.scrollWidth + ' ' +
               frame.clientWidth);
  });
  document.querySelectorAll('figure svg').forEach(function (chart, index) {
    chart.querySelectorAll('text.ratio-tick').forEach(function (label) {
      var box = label.getBoundingClientRect();
      lines.push('ratio ' + index + ' ' + box.top + ' ' + box.bottom);
    });
    chart.querySelectorAll('text.comparison-tick').forEach(function (label) {
      var box = label.getBoundingClientRect();
      lines.push('comparison ' + index + ' ' + box.left + ' ' + box.right);
    });
  });
  var measured = document.createElement('pre');
  measured.id = 'measured';
  measured.textContent = lines.join('\n');
  document.body.appendChild(measured);
};
</script>
)js";

// Opened at 1,000 pixels, every table unfolded, the history's page scrolls only down: no table
// wider than its frame, and on every chart no ratio's box reaches into the next one's, nor a
// comparison's number into the next.
TEST_F(Browser, HistoryPageFitsAThousandPixelsAndItsAxesDoNotOverlap) {
    const std::string html = render_history_html(ci_history());
    const std::size_t end = html.rfind("</body>");
    ASSERT_NE(end, std::string::npos);
    const std::string page = folder_ + "/history.html";
    ASSERT_EQ(write_output_file(page,
                                html.substr(0, end) + history_measuring_script + html.substr(end))
                  .error(),
              "");
    std::string net_log;
    const std::string dom = open_in_browser(page, net_log, 1000);
    std::istringstream lines(html_xpath(dom, "string(//pre[@id='measured'])"));
    std::size_t frames = 0;
    // Each chart's boxes, from the top down and from the left.
    std::map<int, std::vector<std::pair<double, double>>> ratios;
    std::map<int, std::vector<std::pair<double, double>>> comparisons;
    for (std::string kind; lines >> kind;) {
        if (kind == "scroll") {
            double scroll = 0;
            double window = 0;
            lines >> scroll >> window;
            EXPECT_EQ(window, 1000);
            EXPECT_LE(scroll, window) << "the page scrolls sideways";
        } else if (kind == "frame") {
            std::string table;
            double scroll = 0;
            double client = 0;
            lines >> table >> scroll >> client;
            EXPECT_LE(scroll, client) << "the " << table << " table scrolls sideways in its frame";
            ++frames;
        } else {
            int chart = 0;
            double from = 0;
            double to = 0;
            lines >> chart >> from >> to;
            (kind == "ratio" ? ratios : comparisons)[chart].emplace_back(from, to);
        }
    }
    // The summary's table, and the two series' tables of each row.
    EXPECT_EQ(frames, 1 + 2 * (label_count + 1));
    ASSERT_EQ(ratios.size(), label_count + 1);
    ASSERT_EQ(comparisons.size(), label_count + 1);
    for (auto* axis : {&ratios, &comparisons}) {
        for (auto& [chart, boxes] : *axis) {
            EXPECT_GE(boxes.size(), 3u) << "chart " << chart;
            std::sort(boxes.begin(), boxes.end());
            for (std::size_t i = 1; i < boxes.size(); ++i) {
                EXPECT_GT(boxes[i].first - boxes[i - 1].second, 0)
                    << (axis == &ratios ? "ratios" : "comparisons") << " of chart " << chart
                    << " overlap";
            }
        }
    }
}

}  // namespace
