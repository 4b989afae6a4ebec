// The page of five builds opened in a real browser, headless Chromium: what it rendered, read back
// from the DOM it dumps, holds every table, the chart with a bar per label and candidate, and the
// legend naming every build; and neither the DOM nor the browser's network log shows anything the
// page asked for from outside itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fixed_comparison.h"
#include "html_output.h"
#include "markup_check.h"
#include "output_file.h"
#include "process.h"
#include "text_layout.h"

namespace {

// Far above the second or two a page takes: only a hung browser meets it.
constexpr double browser_time_limit = 120;

class Browser : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The page opened by Chromium with a new empty profile and nothing of its own running in the
    // background; returns the path of the DOM it dumped, and its network log in `net_log`.
    std::string open_in_browser(const std::string& page, std::string& net_log) {
        const std::string profile = folder_ + "/profile";
        std::filesystem::create_directory(profile);
        net_log = folder_ + "/net-log.json";
        std::vector<std::string> command = {
            CHROMIUM_PROGRAM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--log-net-log=" + net_log,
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

    for (const char* table : {"header", "figures", "net", "builds"}) {
        EXPECT_EQ(count(dom, "//table[@class='" + std::string(table) + "']"), "1") << table;
    }
    // A figures row and a net row per label, and the geometric means.
    EXPECT_EQ(count(dom, "//table[@class='figures']/tbody/tr"), std::to_string(label_count + 1));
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
    EXPECT_EQ(count(dom, "//script | //link | //img | //iframe | //object | //embed | //video | "
                         "//audio | //source | //image | //use | //base"),
              "0");
    EXPECT_EQ(count(dom, "//@src | //@href | //@srcset | //@data | //@action | //@poster | "
                         "//@*[local-name()='href']"),
              "0");
    const std::string styles = html_xpath(dom, "string(//style)");
    EXPECT_EQ(styles.find("url("), std::string::npos);
    EXPECT_EQ(styles.find("@import"), std::string::npos);
    // Attributes may refer only to the page's own parts ("url(#ccbench-hatch)").
    EXPECT_EQ(count(dom, "//@*[contains(., 'url(') and not(starts-with(substring-after(., "
                         "'url('), '#'))]"),
              "0");
    EXPECT_EQ(page_requests(net_log), std::vector<std::string>());
}

}  // namespace
