// The page opened in a real browser, headless Chromium: the page of five builds, read back from the
// DOM it dumps, holds every table, the chart with a bar per label and candidate, and the legend
// naming every build, and neither the DOM nor the browser's network log shows anything the page
// asked for from outside itself; the page of two builds with everything a default comparison shows
// fits a window 1,400 pixels wide, its rows each one line high.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixed_comparison.h"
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

}  // namespace
