// The history of a store: which stored comparisons the filters let through, where an estimate
// moved outside the interval of the comparison before it, and the history as text, Markdown, a
// page with a chart per row, and JSON.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history.h"
#include "history_output.h"
#include "json_check.h"
#include "markup_check.h"
#include "test_files.h"
#include "trend_chart.h"

namespace {

// One stored comparison in which every row of the candidate has the same estimate and interval:
// what the history reads of a store, without the runs.
struct Stored {
    std::int64_t id;
    const char* tag;
    const char* created;
    const char* host;
    const char* baseline;
    const char* candidate;
    double value;
    double low;  // 0: no interval (a saved baseline, unpaired)
    double high;
    const char* verdict;
};

StoredComparison record(const Stored& stored) {
    StoredComparison comparison;
    comparison.id = stored.id;
    comparison.tag = stored.tag;
    comparison.session.created = stored.created;
    comparison.session.environment.host = stored.host;
    comparison.session.environment.processor = "AMD EPYC";
    StoredExecutable baseline;
    baseline.name = stored.baseline;
    baseline.program.sha256 = std::string(64, stored.baseline[0]);
    StoredExecutable candidate;
    candidate.name = stored.candidate;
    StoredCandidate against;
    const bool paired = stored.low > 0;
    against.paired = paired;
    for (StoredRow& row : against.rows) {
        row.ratio = stored.value * 1.001;
        row.verdict_test = paired ? "signed-rank" : "rank-sum";
        row.verdict = stored.verdict;
        if (paired) {
            row.paired_ratio = Estimate{stored.value, stored.low, stored.high, 0.99909};
        }
    }
    against.geometric_mean.ratio = stored.value;
    if (paired) {
        against.geometric_mean.paired_ratio =
            Estimate{stored.value, stored.low, stored.high, 0.9545};
    }
    candidate.against_baseline = against;
    comparison.executables = {baseline, candidate};
    return comparison;
}

// In time order, as the store gives them: first and second on bench-1 six times, a comparison of
// other builds among them, a saved baseline with no interval, then one on another machine.
const std::vector<Stored> stored_comparisons = {
    {1, "c1", "2026-12-20T10:00:00Z", "bench-1", "first", "second", 1.00, 0.98, 1.02,
     "no clear difference"},
    {2, "c2", "2026-12-20T11:00:00Z", "bench-1", "first", "second", 1.05, 1.03, 1.07, "slower"},
    {3, "", "2026-12-20T11:30:00Z", "bench-1", "gcc-o2", "clang-o2", 0.50, 0.49, 0.51, "faster"},
    {4, "c3", "2026-12-20T12:00:00Z", "bench-1", "first", "second", 1.04, 1.02, 1.06, "slower"},
    {5, "c4", "2026-12-20T13:00:00Z", "bench-1", "first", "second", 0.95, 0.93, 0.97, "faster"},
    {6, "c5", "2026-12-20T14:00:00Z", "bench-1", "first", "second", 0.90, 0, 0, "faster"},
    {7, "c6", "2026-12-20T15:00:00Z", "bench-1", "first", "second", 1.20, 1.10, 1.30, "slower"},
    {8, "c1", "2026-12-21T09:00:00Z", "bench-2", "first", "second", 1.01, 0.99, 1.03,
     "no clear difference"},
};

std::vector<StoredComparison> store() {
    std::vector<StoredComparison> records;
    for (const Stored& each : stored_comparisons) {
        records.push_back(record(each));
    }
    return records;
}

struct Filtered {
    const char* name;
    HistoryFilter filter;
    std::vector<std::int64_t> shown;
    std::vector<Movement> moved;  // of the label rows' entries, in order
};

class Filters : public ::testing::TestWithParam<Filtered> {};

TEST_P(Filters, ShowWhatTheyNameAndMarkWhatMoved) {
    const History history = history_of("history.db", store(), GetParam().filter);
    EXPECT_EQ(history.stored, stored_comparisons.size());
    EXPECT_EQ(history.shown, GetParam().shown);
    // The rows are there whatever is shown; without a comparison, without entries.
    ASSERT_EQ(history.rows.size(), 12u);
    EXPECT_EQ(history.rows.front().label, "inc");
    EXPECT_EQ(history.rows.back().label, "geomean");
    for (const HistoryRow& row : history.rows) {
        std::vector<Movement> moved;
        for (const HistoryEntry& entry : row.entries) {
            moved.push_back(entry.moved);
        }
        EXPECT_EQ(moved, GetParam().moved) << row.label;
    }
}

using M = Movement;
INSTANTIATE_TEST_SUITE_P(
    Stores, Filters,
    ::testing::Values(
        // 2 above 1's interval; 4 within 2's; 5 below 4's, and 6 (whose ratio is its estimate)
        // too; 6 has no interval to hold 7 against; 3 (other builds) and 8 (another host) are
        // series of their own.
        Filtered{"everything",
                 {},
                 {1, 2, 3, 4, 5, 6, 7, 8},
                 {M::none, M::up, M::none, M::none, M::down, M::down, M::none, M::none}},
        Filtered{"by_tag", {"c1", "", ""}, {1, 8}, {M::none, M::none}},
        Filtered{"by_build", {"", "clang-o2", ""}, {3}, {M::none}},
        Filtered{"by_sha256", {"", std::string(64, 'g'), ""}, {3}, {M::none}},
        Filtered{"by_host", {"", "", "bench-2"}, {8}, {M::none}},
        Filtered{"by_processor",
                 {"", "second", "AMD EPYC"},
                 {1, 2, 4, 5, 6, 7, 8},
                 {M::none, M::up, M::none, M::down, M::down, M::none, M::none}},
        Filtered{"none_matches", {"no-such-tag", "", ""}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The history of the first two comparisons, as each rendering shows it.
History two_comparisons() {
    const std::vector<StoredComparison> records = store();
    return history_of("history.db", {records[0], records[1]}, {});
}

TEST(HistoryText, ShowsEachRowsComparisonsInOrder) {
    const std::string text = render_history_text(two_comparisons());
    const std::string inc =
        "ccbench-compare history of history.db: 2 of 2 stored comparisons, 2026-12-20T10:00:00Z "
        "to\n"
        "    2026-12-20T11:00:00Z\n"
        "\n"
        "inc\n"
        "comparison  tag  time                  machine  builds          ratio                "
        "paired  "
        "level  verdict              moved\n"
        "         1  c1   2026-12-20T10:00:00Z  bench-1  second / first  1.001  1.000 [0.980, "
        "1.020]  "
        "99.9%  no clear difference\n"
        "         2  c2   2026-12-20T11:00:00Z  bench-1  second / first  1.051  1.050 [1.030, "
        "1.070]  "
        "99.9%  slower               up\n"
        "\n"
        "vinc\n";
    EXPECT_EQ(text.substr(0, inc.size()), inc);
    const std::string geomean =
        "geomean\n"
        "comparison  tag  time                  machine  builds          ratio                "
        "paired  "
        "level  verdict  moved\n"
        "         1  c1   2026-12-20T10:00:00Z  bench-1  second / first  1.000  1.000 [0.980, "
        "1.020]  "
        "95.4%  -\n"
        "         2  c2   2026-12-20T11:00:00Z  bench-1  second / first  1.050  1.050 [1.030, "
        "1.070]  "
        "95.4%  -        up\n"
        "\n"
        "Each row's stored comparisons in the order they ran.";
    EXPECT_NE(text.find(geomean), std::string::npos) << text;
}

TEST(HistoryText, SaysWhenNothingIsShown) {
    EXPECT_EQ(render_history_text(history_of("empty.db", {}, {})),
              "ccbench-compare history of empty.db: 0 of 0 stored comparisons\n"
              "The store holds no comparisons.\n");
    EXPECT_EQ(render_history_text(history_of("history.db", store(), {"no-such-tag", "", ""})),
              "ccbench-compare history of history.db: 0 of 8 stored comparisons (tag no-such-tag)\n"
              "No stored comparison matches.\n");
}

TEST(HistoryMarkdown, HasATablePerRow) {
    const std::string markdown = render_history_markdown(two_comparisons());
    EXPECT_EQ(markdown.substr(0, markdown.find("\n\n")),
              "# ccbench-compare history of history.db: 2 of 2 stored comparisons, "
              "2026-12-20T10:00:00Z to 2026-12-20T11:00:00Z");
    EXPECT_NE(markdown.find(
                  "## inc\n\n"
                  "| comparison | tag | time | machine | builds | ratio | paired | "
                  "level | verdict | moved |\n"
                  "| ---: | :--- | :--- | :--- | :--- | ---: | ---: | ---: | :--- | :--- |\n"
                  "| 1 | c1 | 2026-12-20T10:00:00Z | bench-1 | second / first | 1.001 | "
                  "1.000 \\[0.980, 1.020\\] | 99.9% | no clear difference |  |\n"
                  "| 2 | c2 | 2026-12-20T11:00:00Z | bench-1 | second / first | 1.051 | "
                  "1.050 \\[1.030, 1.070\\] | 99.9% | slower | up |\n"),
              std::string::npos)
        << markdown;
    EXPECT_EQ(markdown.back(), '\n');
    EXPECT_NE(markdown.substr(markdown.size() - 2), "\n\n");
}

TEST(HistoryPage, HasATrendChartPerRowAndReadsAsXml) {
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    const std::string page = folder + "/history.html";
    // Every build and every comparison of the store: two series in the charts' legends.
    std::ofstream(page) << render_history_html(history_of("history <&> \".db", store(), {}));
    EXPECT_EQ(xml_problems(page), "");
    EXPECT_EQ(xpath(page, "count(//" + element("svg") + ")"), "12");
    EXPECT_EQ(xpath(page, "count(//" + element("table") + ")"), "12");
    EXPECT_EQ(xpath(page, "string(//" + element("h1") + ")"),
              "ccbench-compare history of history <&> \".db: 8 of 8 stored comparisons, "
              "2026-12-20T10:00:00Z to 2026-12-21T09:00:00Z");
    // Each comparison a point, each paired one its interval; the moved ones drawn larger.
    const std::string chart = "(//" + element("svg") + ")[1]";
    EXPECT_EQ(xpath(page, "count(" + chart + "//" + element("circle") + ")"), "8");
    EXPECT_EQ(xpath(page, "count(" + chart + "//" + element("circle") + "[@r='5'])"), "3");
    EXPECT_EQ(xpath(page,
                    "string(" + chart + "//" + element("g") + "[2]/" + element("title") + ")"),
              "comparison 2 (tag c2), 2026-12-20T11:00:00Z: second / first 1.050 [1.030, 1.070], "
              "slower, moved up");
    EXPECT_EQ(xpath(page, "count(" + chart + "//" + element("rect") + ")"), "3");
    std::filesystem::remove_all(folder);
}

TEST(HistoryJson, HoldsEveryEntry) {
    JsonValue json;
    std::string error;
    ASSERT_TRUE(read_json(render_history_json(history_of("h.db", store(), {"", "second", ""})),
                          json, error))
        << error;
    EXPECT_EQ(json.find("schema")->string, "ccbench-compare-history/2");
    EXPECT_EQ(json.find("filter")->find("build")->string, "second");
    EXPECT_EQ(json.find("filter")->find("tag")->type, JsonValue::Type::null);
    EXPECT_EQ(json.find("comparisons")->array.size(), 7u);
    const JsonValue& rows = *json.find("rows");
    ASSERT_EQ(rows.array.size(), 12u);
    const JsonValue& second = rows.array[0].find("entries")->array[1];
    EXPECT_EQ(second.find("comparison")->number, 2);
    EXPECT_EQ(second.find("moved")->string, "up");
    EXPECT_EQ(second.find("verdict")->string, "slower");
    EXPECT_EQ(second.find("paired_ratio")->find("high")->number, 1.07);
    const JsonValue& unpaired = rows.array[0].find("entries")->array[4];
    EXPECT_EQ(unpaired.find("paired_ratio")->type, JsonValue::Type::null);
    EXPECT_EQ(unpaired.find("verdict_test")->string, "rank-sum");
    EXPECT_EQ(rows.array[11].find("entries")->array[0].find("verdict")->type,
              JsonValue::Type::null);
}

// Comparisons of whole runs and of the kernel runner in one history: each entry says which, in the
// table, the page and the JSON, and moves only against the entry before it of its own instrument
// (2 would be up against 1, and 3 down against 2).
TEST(HistoryInstruments, EachEntrySaysItsOwnAndMovesOnlyAgainstItsOwn) {
    std::vector<StoredComparison> records = {
        record({1, "w1", "2027-01-01T10:00:00Z", "bench-1", "first", "second", 1.00, 0.98, 1.02,
                "no clear difference"}),
        record({2, "r1", "2027-01-01T11:00:00Z", "bench-1", "first", "second", 1.10, 1.09, 1.11,
                "slower"}),
        record({3, "w2", "2027-01-01T12:00:00Z", "bench-1", "first", "second", 1.05, 1.03, 1.07,
                "slower"}),
        record({4, "r2", "2027-01-01T13:00:00Z", "bench-1", "first", "second", 1.00, 0.99, 1.01,
                "no clear difference"})};
    for (StoredComparison* runner : {&records[1], &records[3]}) {
        runner->session.instrument = Instrument::kernel_runner;
        for (StoredRow& row : runner->executables[1].against_baseline->rows) {
            row.verdict_test = "placement sign-flip";
        }
    }
    const History history = history_of("h.db", records, {});
    for (const HistoryRow& row : history.rows) {
        std::vector<Movement> moved;
        std::vector<Instrument> instruments;
        for (const HistoryEntry& entry : row.entries) {
            moved.push_back(entry.moved);
            instruments.push_back(entry.instrument);
        }
        EXPECT_EQ(moved, (std::vector<Movement>{Movement::none, Movement::none, Movement::up,
                                                Movement::down}))
            << row.label;
        EXPECT_EQ(instruments,
                  (std::vector<Instrument>{Instrument::whole_runs, Instrument::kernel_runner,
                                           Instrument::whole_runs, Instrument::kernel_runner}));
    }
    const std::string text = render_history_text(history);
    const std::string inc =
        "inc\n"
        "comparison  tag  time                  machine  builds          instrument  ratio  "
        "              paired  level  verdict              moved\n"
        "         1  w1   2027-01-01T10:00:00Z  bench-1  second / first  whole runs  1.001  "
        "1.000 [0.980, 1.020]  99.9%  no clear difference\n"
        "         2  r1   2027-01-01T11:00:00Z  bench-1  second / first  runner      1.101  "
        "1.100 [1.090, 1.110]  99.9%  slower\n"
        "         3  w2   2027-01-01T12:00:00Z  bench-1  second / first  whole runs  1.051  "
        "1.050 [1.030, 1.070]  99.9%  slower               up\n"
        "         4  r2   2027-01-01T13:00:00Z  bench-1  second / first  runner      1.001  "
        "1.000 [0.990, 1.010]  99.9%  no clear difference  down\n";
    EXPECT_NE(text.find(inc), std::string::npos) << text;
    const std::string markdown = render_history_markdown(history);
    EXPECT_NE(markdown.find("| second / first | runner | 1.101 |"), std::string::npos);
    EXPECT_NE(markdown.find("A ratio of the kernel runner never moves against one of whole runs"),
              std::string::npos);
    const std::string page = render_history_html(history);
    EXPECT_NE(page.find("second / first on bench-1 in the kernel runner"), std::string::npos);
    EXPECT_NE(page.find("<td>runner</td>"), std::string::npos) << page.substr(0, 3000);
    JsonValue json;
    std::string error;
    ASSERT_TRUE(read_json(render_history_json(history), json, error)) << error;
    const JsonValue& entries = *json.find("rows")->array[0].find("entries");
    EXPECT_EQ(entries.array[0].find("instrument")->string, "whole_runs");
    EXPECT_EQ(entries.array[1].find("instrument")->string, "kernel_runner");
    EXPECT_EQ(entries.array[1].find("verdict_test")->string, "placement sign-flip");
    // A history of whole runs alone has no column for them.
    EXPECT_EQ(render_history_text(two_comparisons()).find("instrument"), std::string::npos);
}

// `count` comparisons an hour apart from 2026-01-01, each moving from the one before: their
// estimates go 1.00, 1.05, 1.10 and again, each with an interval of 0.01 either way, and their
// verdicts no clear difference, slower, faster in turn; the ids `first_id` on.
std::vector<StoredComparison> many(std::size_t count, std::int64_t first_id = 1) {
    static const char* const verdicts[] = {"no clear difference", "slower", "faster"};
    std::vector<StoredComparison> records;
    for (std::size_t i = 0; i < count; ++i) {
        const std::time_t at = 1767225600 + static_cast<std::time_t>(i) * 3600;
        std::tm parts{};
        gmtime_r(&at, &parts);
        char created[32];
        std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &parts);
        const double value = 1.0 + 0.05 * static_cast<double>(i % 3);
        records.push_back(
            record({first_id + static_cast<std::int64_t>(i), "", created, "bench-1", "first",
                    "second", value, value - 0.01, value + 0.01, verdicts[i % 3]}));
    }
    return records;
}

// The comparisons' numbers under a chart: where each is centred, and its text.
std::vector<std::pair<double, std::string>> axis_labels(const std::string& svg) {
    std::vector<std::pair<double, std::string>> labels;
    const std::string mark = "text-anchor=\"middle\"";
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        const std::size_t x = svg.rfind("<text x=\"", at) + 9;
        const std::size_t text = svg.find('>', at) + 1;
        labels.emplace_back(std::atof(svg.c_str() + x),
                            svg.substr(text, svg.find('<', text) - text));
    }
    return labels;
}

// However many comparisons a row holds, the numbers under its chart stand apart, each at least
// its width from the next, from the first comparison on and within the chart.
TEST(TrendChart, ThinsTheAxisToNumbersThatDoNotOverlap) {
    for (const std::size_t count : {1, 2, 9, 40, 100, 4096}) {
        for (const std::int64_t first_id : {1, 999990}) {
            SCOPED_TRACE(std::to_string(count) + " comparisons from " + std::to_string(first_id));
            const History history = history_of("h.db", many(count, first_id), {});
            const auto labels = axis_labels(trend_svg(history.rows[0]));
            ASSERT_FALSE(labels.empty());
            EXPECT_EQ(labels.front().second, std::to_string(first_id));
            EXPECT_GE(labels.size(), std::min<std::size_t>(count, 2));
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const double half = 0.6 * 11 * static_cast<double>(labels[i].second.size()) / 2;
                EXPECT_GE(labels[i].first - half, 0);
                EXPECT_LE(labels[i].first + half, 420);
                if (i > 0) {
                    EXPECT_GE(labels[i].first - labels[i - 1].first, 2 * half) << labels[i].second;
                }
            }
        }
    }
}

// The ratios beside a chart: 1 always, and each end of the range where it does not overlap 1.
TEST(TrendChart, KeepsTheRatiosBesideItApart) {
    for (const auto& [name, high] : {std::pair<const char*, double>{"near", 1.05}, {"far", 2.0}}) {
        SCOPED_TRACE(name);
        Stored one = stored_comparisons[0];
        one.value = high;
        one.high = high;
        const std::string chart = trend_svg(history_of("h.db", {record(one)}, {}).rows[0]);
        std::vector<std::string> shown;
        const std::string mark = "text-anchor=\"end\"";
        for (std::size_t at = chart.find(mark); at != std::string::npos;
             at = chart.find(mark, at + 1)) {
            const std::size_t text = chart.find('>', at) + 1;
            shown.push_back(chart.substr(text, chart.find('<', text) - text));
        }
        const std::vector<std::string> expected =
            high < 2 ? std::vector<std::string>{"1.071", "1.000", "0.961"}
                     : std::vector<std::string>{"2.040", "1.000"};
        EXPECT_EQ(shown, expected);
    }
}

// The page of thousands of comparisons weighs about what the page of the latest hundred does:
// each row's chart and table hold those, and a line sums up the older ones; the JSON keeps all.
TEST(HistoryPage, ShowsTheLatestComparisonsInFullAndSumsUpTheOlder) {
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    const std::vector<StoredComparison> records = many(4096);
    const History all = history_of("h.db", records, {});
    const std::string page = render_history_html(all);
    const std::string latest_only = render_history_html(
        history_of("h.db", std::vector<StoredComparison>(records.end() - 100, records.end()), {}));
    EXPECT_LT(page.size(), latest_only.size() + 8192);
    const std::string path = folder + "/history.html";
    std::ofstream(path) << page;
    EXPECT_EQ(xml_problems(path), "");
    EXPECT_EQ(xpath(path, "count(//" + element("svg") + ")"), "12");
    EXPECT_EQ(xpath(path, "count((//" + element("svg") + ")[1]//" + element("circle") + ")"),
              "100");
    EXPECT_EQ(xpath(path, "count(//" + element("tbody") + "/" + element("tr") + ")"), "1200");
    EXPECT_EQ(xpath(path, "string((//" + element("td") + ")[1])"), "3997");
    EXPECT_EQ(xpath(path, "string(//" + element("h2") + "[1]/following-sibling::*[1])"),
              "Before these, 3996 older comparisons, 2026-01-01T00:00:00Z to "
              "2026-06-16T11:00:00Z: 1332 faster, 1332 slower, 1332 no clear difference; 2664 "
              "moved up, 1331 down; estimates from 1.000 to 1.100.");
    EXPECT_EQ(xpath(path, "string(//" + element("h2") + "[12]/following-sibling::*[1])"),
              "Before these, 3996 older comparisons, 2026-01-01T00:00:00Z to "
              "2026-06-16T11:00:00Z: 2664 moved up, 1331 down; estimates from 1.000 to 1.100.");
    JsonValue json;
    std::string error;
    ASSERT_TRUE(read_json(render_history_json(all), json, error)) << error;
    EXPECT_EQ(json.find("rows")->array[0].find("entries")->array.size(), 4096u);
    std::filesystem::remove_all(folder);
}

// A consumer finds the eleven labels and the geometric mean whatever the filter lets through: an
// empty store, or one with nothing that matches, gives each with no entries.
TEST(HistoryJson, HasEveryRowWhenNothingIsShown) {
    for (const History& history :
         {history_of("empty.db", {}, {}), history_of("h.db", store(), {"no-such-tag", "", ""})}) {
        JsonValue json;
        std::string error;
        ASSERT_TRUE(read_json(render_history_json(history), json, error)) << error;
        EXPECT_TRUE(json.find("comparisons")->array.empty());
        const JsonValue& rows = *json.find("rows");
        ASSERT_EQ(rows.array.size(), 12u);
        for (std::size_t row = 0; row < rows.array.size(); ++row) {
            EXPECT_EQ(rows.array[row].find("label")->string,
                      row < label_count ? report_labels[row] : "geomean");
            EXPECT_TRUE(rows.array[row].find("entries")->array.empty());
        }
    }
}

}  // namespace
