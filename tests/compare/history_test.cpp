// The history of a store: which stored comparisons the filters let through, where an estimate
// moved outside the interval of the comparison before it, and the history as text, Markdown, a
// page with a chart per row, and JSON.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history.h"
#include "history_output.h"
#include "history_summary.h"
#include "history_tables.h"
#include "json_check.h"
#include "markup_check.h"
#include "test_files.h"
#include "trend_chart.h"

namespace {

// One stored comparison in which every row of the candidate has the same estimate and interval:
// what the history reads of a store, without the runs.
struct Stored {
    // Ids run from 1 in time order, and the expectations below name comparisons by them.
    std::int64_t id;
    const char* tag;
    const char* created;
    const char* host;
    // Its first letter also fills the made-up sha256, so baselines that are to be told apart by
    // hash need different first letters.
    const char* baseline;
    const char* candidate;
    // Used for the label rows and the geometric mean alike; the label rows' plain ratio is set
    // slightly above it.
    double value;
    double low;  // 0: no interval (a saved baseline, unpaired)
    double high;
    const char* verdict;
};

// Expands the short form into a full record. All label rows receive the same numbers, so each row
// of the resulting history should show the same movements, and one expected list serves them all.
StoredComparison record(const Stored& stored) {
    StoredComparison comparison;
    comparison.id = stored.id;
    comparison.tag = stored.tag;
    comparison.session.created = stored.created;
    comparison.session.environment.host = stored.host;
    comparison.session.environment.processor = "AMD EPYC";
    StoredExecutable baseline;
    baseline.name = stored.baseline;
    // gcc-o2 becomes 64 times g, which is what the by_sha256 case looks for.
    baseline.program.sha256 = std::string(64, stored.baseline[0]);
    StoredExecutable candidate;
    candidate.name = stored.candidate;
    StoredCandidate against;
    // A low end of 0 marks the unpaired case: no paired ratio is set, either for the rows or for
    // the geometric mean, and the test named is rank-sum.
    const bool paired = stored.low > 0;
    against.paired = paired;
    for (StoredRow& row : against.rows) {
        // Kept apart from the paired estimate so a rendering that mixed up the two columns would
        // fail: 1.05 gives a ratio of 1.051 beside a paired 1.050.
        row.ratio = stored.value * 1.001;
        row.verdict_test = paired ? "signed-rank" : "rank-sum";
        row.verdict = stored.verdict;
        if (paired) {
            // This level is shown as 99.9%, while the geometric mean's 0.9545 below is shown as
            // 95.4%, so the two cannot be exchanged unnoticed.
            row.paired_ratio = Estimate{stored.value, stored.low, stored.high, 0.99909};
        }
    }
    // The value without the factor, and no verdict: the renderings are expected to show a dash,
    // and JSON a null, for the geometric mean's verdict.
    against.geometric_mean.ratio = stored.value;
    if (paired) {
        against.geometric_mean.paired_ratio =
            Estimate{stored.value, stored.low, stored.high, 0.9545};
    }
    candidate.against_baseline = against;
    // The baseline goes first and carries no against_baseline of its own; the candidate holds the
    // whole result.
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

// Keeps the list's order, so records[0] is comparison 1; history_of is handed the records already
// in time order.
std::vector<StoredComparison> store() {
    std::vector<StoredComparison> records;
    for (const Stored& each : stored_comparisons) {
        records.push_back(record(each));
    }
    return records;
}

struct Filtered {
    const char* name;
    // The cases fill its fields by position: tag, build, then machine, where the machine may be a
    // host or a processor.
    HistoryFilter filter;
    // Ids of the comparisons let through, in stored order; the movements below pair with them one
    // to one.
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
// A build filter matches the candidate's name in by_build and the baseline's hash in by_sha256, so
// either side is enough. In by_processor comparison 3 is gone, yet the other movements equal those
// of "everything": 4 is held against 2 in both. The names become part of the test names, so they
// are made of letters, digits and underscores.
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

// Every row's label, the geometric mean's last.
std::vector<std::string> every_row() {
    std::vector<std::string> labels(report_labels.begin(), report_labels.end());
    labels.push_back("geomean");
    return labels;
}

struct Latest {
    const char* name;
    std::size_t first;  // the history of the store's first so many comparisons
    std::int64_t comparison;
    std::int64_t previous;  // the entry it is judged against; 0: none
    Movement moved;         // of every row
    std::size_t faster;     // of the labels' verdicts
    std::size_t slower;
};

class Summaries : public ::testing::TestWithParam<Latest> {};

// The summary is of the latest comparison shown, each row's entry judged against the one before
// it of the same builds on the same machine, as the tables' moved column is.
TEST_P(Summaries, JudgeTheLatestAgainstTheOneBeforeItOfItsSeries) {
    const Latest& latest = GetParam();
    const std::vector<StoredComparison> records = store();
    const HistorySummary summary = summary_of(
        history_of("h.db",
                   std::vector<StoredComparison>(records.begin(), records.begin() + latest.first),
                   {}));
    EXPECT_EQ(summary.comparison, latest.comparison);
    ASSERT_EQ(summary.rows.size(), 12u);
    for (const RowSummary& row : summary.rows) {
        ASSERT_EQ(row.latest.size(), 1u) << row.label;
        EXPECT_EQ(row.latest[0].entry.comparison, latest.comparison);
        EXPECT_EQ(row.latest[0].previous ? row.latest[0].previous->comparison : 0, latest.previous);
        EXPECT_EQ(row.latest[0].entry.moved, latest.moved);
    }
    EXPECT_EQ(summary.moved_up,
              latest.moved == Movement::up ? every_row() : std::vector<std::string>());
    EXPECT_EQ(summary.moved_down,
              latest.moved == Movement::down ? every_row() : std::vector<std::string>());
    EXPECT_EQ(summary.faster, latest.faster);
    EXPECT_EQ(summary.slower, latest.slower);
    EXPECT_EQ(summary.no_clear_difference, label_count - latest.faster - latest.slower);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, Summaries,
    ::testing::Values(Latest{"moved_up", 2, 2, 1, Movement::up, 0, 11},
                      // 3 is of other builds: the first of its own series.
                      Latest{"first_of_its_builds", 3, 3, 0, Movement::none, 11, 0},
                      // 4 against 2, past 3.
                      Latest{"within", 4, 4, 2, Movement::none, 0, 11},
                      Latest{"moved_down", 5, 5, 4, Movement::down, 11, 0},
                      // 6 has no interval to hold 7 against.
                      Latest{"after_no_interval", 7, 7, 6, Movement::none, 0, 11},
                      // 8 ran on another machine.
                      Latest{"another_machine", 8, 8, 0, Movement::none, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Summaries, HaveEachCandidateOfTheLatestComparison) {
    EXPECT_EQ(summary_of(history_of("empty.db", {}, {})).comparison, 0);
    EXPECT_TRUE(summary_of(history_of("empty.db", {}, {})).rows.empty());
    // Two comparisons of second and third against first: second moves up, third does not.
    std::vector<StoredComparison> records = {
        record({1, "", "2027-01-01T10:00:00Z", "bench-1", "first", "second", 1.00, 0.98, 1.02,
                "no clear difference"}),
        record({2, "", "2027-01-01T11:00:00Z", "bench-1", "first", "second", 1.10, 1.08, 1.12,
                "slower"})};
    for (StoredComparison& comparison : records) {
        StoredExecutable third = comparison.executables[1];
        third.name = "third";
        third.against_baseline = record(stored_comparisons[0]).executables[1].against_baseline;
        comparison.executables.push_back(third);
    }
    const History history = history_of("h.db", records, {});
    const HistorySummary summary = summary_of(history);
    ASSERT_EQ(summary.rows.size(), 12u);
    ASSERT_EQ(summary.rows[0].latest.size(), 2u);
    EXPECT_EQ(summary.rows[0].latest[0].entry.candidate, "second");
    EXPECT_EQ(summary.rows[0].latest[0].previous->candidate, "second");
    EXPECT_EQ(summary.rows[0].latest[0].entry.moved, Movement::up);
    EXPECT_EQ(summary.rows[0].latest[1].entry.candidate, "third");
    EXPECT_EQ(summary.rows[0].latest[1].previous->candidate, "third");
    EXPECT_EQ(summary.rows[0].latest[1].entry.moved, Movement::none);
    EXPECT_EQ(summary.moved_up, every_row());
    EXPECT_EQ(summary.slower + summary.no_clear_difference, 2 * label_count);
    // The table names the builds of each line when there are several.
    const Table table = summary_table(summary);
    EXPECT_EQ(table.groups[0].columns[1].heading, "builds");
    ASSERT_EQ(table.rows.size(), 24u);
    EXPECT_EQ(table.rows[1].cells[0].text, "inc");
    EXPECT_EQ(table.rows[1].cells[1].text, "third / first");
    EXPECT_EQ(summary_sentences(summary)[0],
              "The latest comparison, 2, began 2027-01-01T11:00:00Z on bench-1: second / first, "
              "third / first; its verdicts 0 faster, 11 slower, 11 no clear difference.");
}

// The cells of a table's line, in order.
std::vector<std::string> cells_of(const Row& row) {
    std::vector<std::string> cells;
    for (const Cell& cell : row.cells) {
        cells.push_back(cell.text);
    }
    return cells;
}

struct Worded {
    const char* name;
    std::size_t first;
    std::vector<std::string> sentences;
    std::vector<std::string> inc;  // the summary table's line of the first row
    std::vector<std::string> geomean;
};

class SummaryWords : public ::testing::TestWithParam<Worded> {};

TEST_P(SummaryWords, SayWhatTheLatestComparisonFoundAndWhatMoved) {
    const Worded& worded = GetParam();
    const std::vector<StoredComparison> records = store();
    const HistorySummary summary = summary_of(
        history_of("h.db",
                   std::vector<StoredComparison>(records.begin(), records.begin() + worded.first),
                   {}));
    EXPECT_EQ(summary_sentences(summary), worded.sentences);
    const Table table = summary_table(summary);
    EXPECT_EQ(table.name, "latest");
    std::vector<std::string> headings;
    for (const Column& column : columns_of(table)) {
        headings.push_back(column.heading);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"row", "ratio", "paired", "level", "verdict",
                                                  "moved", "previous"}));
    ASSERT_EQ(table.rows.size(), 12u);
    EXPECT_EQ(cells_of(table.rows.front()), worded.inc);
    EXPECT_EQ(cells_of(table.rows.back()), worded.geomean);
    EXPECT_TRUE(table.rows.back().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SummaryWords,
    ::testing::Values(
        Worded{"moved_down",
               5,
               {"The latest comparison, 5 (tag c4), began 2026-12-20T13:00:00Z on bench-1: second "
                "/ first; its verdicts 11 faster, 0 slower, 0 no clear difference.",
                "Moved outside the interval of the comparison before it: inc, vinc, copy, "
                "cmin(0), cmin(R), cisort, cqsort, qsort, ctsort, cpi, flops, geomean down."},
               {"inc", "0.951", "0.950 [0.930, 0.970]", "99.9%", "faster", "down",
                "1.040 [1.020, 1.060] in 4"},
               {"geomean", "0.950", "0.950 [0.930, 0.970]", "95.4%", "-", "down",
                "1.040 [1.020, 1.060] in 4"}},
        Worded{"within",
               4,
               {"The latest comparison, 4 (tag c3), began 2026-12-20T12:00:00Z on bench-1: second "
                "/ first; its verdicts 0 faster, 11 slower, 0 no clear difference.",
                "Nothing moved outside the interval of the comparison before it."},
               {"inc", "1.041", "1.040 [1.020, 1.060]", "99.9%", "slower", "",
                "1.050 [1.030, 1.070] in 2"},
               {"geomean", "1.040", "1.040 [1.020, 1.060]", "95.4%", "-", "",
                "1.050 [1.030, 1.070] in 2"}},
        Worded{"after_no_interval",
               7,
               {"The latest comparison, 7 (tag c6), began 2026-12-20T15:00:00Z on bench-1: second "
                "/ first; its verdicts 0 faster, 11 slower, 0 no clear difference.",
                "Nothing moved outside the interval of the comparison before it."},
               {"inc", "1.201", "1.200 [1.100, 1.300]", "99.9%", "slower", "",
                "0.901 (no interval) in 6"},
               {"geomean", "1.200", "1.200 [1.100, 1.300]", "95.4%", "-", "",
                "0.900 (no interval) in 6"}},
        Worded{"first_of_its_series",
               8,
               {"The latest comparison, 8 (tag c1), began 2026-12-21T09:00:00Z on bench-2: second "
                "/ first; its verdicts 0 faster, 0 slower, 11 no clear difference.",
                "No comparison of the same builds on the same machine came before it: nothing it "
                "could have moved against."},
               {"inc", "1.011", "1.010 [0.990, 1.030]", "99.9%", "no clear difference", "", "-"},
               {"geomean", "1.010", "1.010 [0.990, 1.030]", "95.4%", "-", "", "-"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Shortened {
    const char* stored;
    const char* shown;
};

// The page's tables: a row's entries of one series in a table of its own, its builds, machine
// and instrument said once in its name, the time to the minute, the level said once where it is
// the same for every entry; the stored time shortened only where it has the store's form.
TEST(HistoryPageTables, LeaveOutWhatTheirNameSays) {
    std::vector<StoredComparison> records = store();
    // Comparison 2's geometric mean at another level: the row's table keeps its level column.
    records[1].executables[1].against_baseline->geometric_mean.paired_ratio->confidence = 0.99;
    const History history = history_of("h.db", records, {});
    const std::vector<SeriesTable> inc = history_page_tables(history.rows[0]);
    ASSERT_EQ(inc.size(), 3u);
    EXPECT_EQ(inc[0].series, "second / first on bench-1");
    EXPECT_EQ(inc[1].series, "clang-o2 / gcc-o2 on bench-1");
    EXPECT_EQ(inc[2].series, "second / first on bench-2");
    EXPECT_EQ(inc[0].comparisons, 6u);
    EXPECT_EQ(inc[0].level, "99.9%");
    std::vector<std::string> headings;
    for (const Column& column : columns_of(inc[0].table)) {
        headings.push_back(column.heading);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"comparison", "tag", "time", "ratio", "paired",
                                                  "verdict", "moved"}));
    EXPECT_EQ(cells_of(inc[0].table.rows[1]),
              (std::vector<std::string>{"2", "c2", "2026-12-20 11:00", "1.051",
                                        "1.050 [1.030, 1.070]", "slower", "up"}));
    EXPECT_EQ(inc[0].table.rows[1].cells[6].mark, "moved");
    EXPECT_EQ(cells_of(inc[1].table.rows[0]),
              (std::vector<std::string>{"3", "-", "2026-12-20 11:30", "0.500",
                                        "0.500 [0.490, 0.510]", "faster", ""}));
    const std::vector<SeriesTable> geomean = history_page_tables(history.rows.back());
    EXPECT_EQ(geomean[0].level, "");
    EXPECT_EQ(columns_of(geomean[0].table)[5].heading, "level");
    EXPECT_EQ(cells_of(geomean[0].table.rows[1])[5], "99%");

    for (const Shortened& each :
         std::vector<Shortened>{{"2026-12-26T01:37:22Z", "2026-12-26 01:37"},
                                {"2026-12-26T01:37:22", "2026-12-26T01:37:22"},
                                {"2026-12-26 01:37:22Z", "2026-12-26 01:37:22Z"},
                                {"2026-12-26T01:37:2xZ", "2026-12-26T01:37:2xZ"},
                                {"", ""}}) {
        EXPECT_EQ(short_time(each.stored), each.shown) << each.stored;
    }
}

// The history of the first two comparisons, as each rendering shows it.
History two_comparisons() {
    // One entry that has nothing before it and one that moved up, 1.05 being above 1.02: the
    // renderings thus show the moved column both blank and filled.
    const std::vector<StoredComparison> records = store();
    return history_of("history.db", {records[0], records[1]}, {});
}

TEST(HistoryText, ShowsEachRowsComparisonsInOrder) {
    const std::string text = render_history_text(two_comparisons());
    // The expected start runs on to the next row's heading, vinc, so anything extra after the
    // first table would fail. The title is too long for one line and goes on with an indent of
    // four spaces.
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
    // In this table the ratio equals the paired estimate and the verdict is a dash, which makes
    // the verdict column narrower than in the label rows. The closing sentence checks that this is
    // the last table.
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

// Two different reasons for an empty history: a store with no comparisons, and a filter that
// matches none of the eight. The second title also names the filter.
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
    // Everything before the first blank line, so the title must be a single line here, unlike in
    // the text form.
    EXPECT_EQ(markdown.substr(0, markdown.find("\n\n")),
              "# ccbench-compare history of history.db: 2 of 2 stored comparisons, "
              "2026-12-20T10:00:00Z to 2026-12-20T11:00:00Z");
    // The interval's square brackets are expected with a backslash, as Markdown can read bare ones
    // as a link. A comparison that did not move has an empty last cell.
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
    // With the check above this means exactly one newline at the end.
    EXPECT_NE(markdown.substr(markdown.size() - 2), "\n\n");
}

TEST(HistoryPage, HasATrendChartPerRowAndReadsAsXml) {
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    const std::string page = folder + "/history.html";
    // Every build and every comparison of the store: two series in the charts' legends.
    std::ofstream(page) << render_history_html(history_of("history <&> \".db", store(), {}));
    EXPECT_EQ(xml_problems(page), "");
    EXPECT_EQ(xpath(page, "string(//" + element("h2") + "[1])"), "Latest comparison");
    EXPECT_EQ(xpath(page, "count(//" + element("svg") + ")"), "12");
    // The summary's table, then each row's folded under its name, a table for each of the three
    // series (second / first on bench-1 and on bench-2, clang-o2 / gcc-o2), each under its name.
    EXPECT_EQ(xpath(page, "count(//" + element("table") + "[@class='latest'])"), "1");
    EXPECT_EQ(xpath(page, "count(//" + element("details") + ")"), "12");
    EXPECT_EQ(xpath(page, "count(//" + element("details") + "/" + element("div") + "/" +
                              element("table") + "[@class='history'])"),
              "36");
    EXPECT_EQ(xpath(page, "string((//" + element("details") + ")[12]/" + element("summary") + ")"),
              "geomean: 8 comparisons");
    EXPECT_EQ(xpath(page, "string((//" + element("details") + ")[1]/" + element("h3") + "[1])"),
              "second / first on bench-1: 6 comparisons, every interval at 99.9%");
    EXPECT_EQ(xpath(page, "string((//" + element("details") + ")[1]/" + element("h3") + "[2])"),
              "clang-o2 / gcc-o2 on bench-1: 1 comparison, every interval at 99.9%");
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
    // The page's tables, one per instrument, each named by it.
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/history.html") << page;
    const std::string first_row = "(//" + element("details") + ")[1]/";
    EXPECT_EQ(xpath(folder + "/history.html", "string(" + first_row + element("h3") + "[2])"),
              "second / first on bench-1 in the kernel runner: 2 comparisons, every interval at "
              "99.9%");
    EXPECT_EQ(xpath(folder + "/history.html", "string(" + first_row + element("div") + "[2]//" +
                                                  element("tr") + "[2]/" + element("td") + "[1])"),
              "4");
    std::filesystem::remove_all(folder);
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

// The ratios beside a chart: where each is centred (its baseline less the third of a font size
// that the chart drops it by), and its text, from the top down.
std::vector<std::pair<double, std::string>> ratio_labels(const std::string& svg) {
    std::vector<std::pair<double, std::string>> labels;
    const std::string mark = "text-anchor=\"end\"";
    for (std::size_t at = svg.find(mark); at != std::string::npos; at = svg.find(mark, at + 1)) {
        const std::size_t y = svg.rfind(" y=\"", at) + 4;
        const std::size_t text = svg.find('>', at) + 1;
        labels.emplace_back(std::atof(svg.c_str() + y) - 0.35 * 11,
                            svg.substr(text, svg.find('<', text) - text));
    }
    return labels;
}

struct RatioRange {
    const char* name;
    double lowest;  // the two comparisons' estimates, each with an interval 0.1% either way
    double highest;
    std::vector<std::string> labels;  // from the top down
};

class RatioAxis : public ::testing::TestWithParam<RatioRange> {};

// Whatever the range, the ratios beside the chart are 1 and at least two more, on an even step
// (or, on a range of more than a factor of four, at powers of ten and 2 and 5 times them), each
// where its value lies on the log scale, within the plot, and no label's box (1.2 font sizes
// high) reaching into the next one's.
TEST_P(RatioAxis, LabelsStandApartWhateverTheRange) {
    const RatioRange& range = GetParam();
    Stored low = stored_comparisons[0];
    low.value = range.lowest;
    low.low = range.lowest * 0.999;
    low.high = range.lowest * 1.001;
    Stored high = stored_comparisons[1];
    high.value = range.highest;
    high.low = range.highest * 0.999;
    high.high = range.highest * 1.001;
    const std::string chart =
        trend_svg(history_of("h.db", {record(low), record(high)}, {}).rows[0]);
    const auto labels = ratio_labels(chart);
    std::vector<std::string> texts;
    for (const auto& label : labels) {
        texts.push_back(label.second);
    }
    EXPECT_EQ(texts, range.labels);
    ASSERT_GE(labels.size(), 3u);
    const double box = 1.2 * 11;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // Within the plot, 10 to 120 from the top.
        EXPECT_GE(labels[i].first, 10 - 1e-6) << labels[i].second;
        EXPECT_LE(labels[i].first, 120 + 1e-6) << labels[i].second;
        if (i == 0) {
            continue;
        }
        EXPECT_GE(labels[i].first - labels[i - 1].first, box)
            << labels[i - 1].second << " over " << labels[i].second;
        // On the log scale: the distance between two labels is in proportion to the log of
        // their ratio, as between the first two (one decimal of rounding either way).
        const double scale = (labels[1].first - labels[0].first) /
                             std::log(std::stod(labels[0].second) / std::stod(labels[1].second));
        EXPECT_NEAR(labels[i].first - labels[i - 1].first,
                    scale * std::log(std::stod(labels[i - 1].second) / std::stod(labels[i].second)),
                    0.2)
            << labels[i].second;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RatioAxis,
    ::testing::Values(
        RatioRange{
            "narrow", 1.000, 1.020, {"1.04", "1.03", "1.02", "1.01", "1.00", "0.99", "0.98"}},
        RatioRange{"below_one", 0.70, 0.80, {"1.0", "0.9", "0.8", "0.7"}},
        RatioRange{"wide", 0.5, 2.0, {"2.0", "1.5", "1.0", "0.5"}},
        RatioRange{"very_wide", 0.01, 100, {"100.00", "10.00", "1.00", "0.10", "0.01"}},
        RatioRange{"far_above", 900, 1100, {"1000", "100", "10", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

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
    const std::string tables = "//" + element("table") + "[@class='history']";
    EXPECT_EQ(xpath(path, "count(" + tables + "/" + element("tbody") + "/" + element("tr") + ")"),
              "1200");
    EXPECT_EQ(xpath(path, "string((" + tables + "//" + element("td") + ")[1])"), "3997");
    // Each row's line on the older ones opens its folded table.
    EXPECT_EQ(xpath(path, "string((//" + element("details") + ")[1]/" + element("p") + "[1])"),
              "Before these, 3996 older comparisons, 2026-01-01T00:00:00Z to "
              "2026-06-16T11:00:00Z: 1332 faster, 1332 slower, 1332 no clear difference; 2664 "
              "moved up, 1331 down; estimates from 1.000 to 1.100.");
    EXPECT_EQ(xpath(path, "string((//" + element("details") + ")[12]/" + element("p") + "[1])"),
              "Before these, 3996 older comparisons, 2026-01-01T00:00:00Z to "
              "2026-06-16T11:00:00Z: 2664 moved up, 1331 down; estimates from 1.000 to 1.100.");
    // The summary judges the latest against the one before it, whether shown in full or not.
    EXPECT_EQ(xpath(path, "string(//" + element("table") + "[@class='latest']//" +
                              element("tbody") + "/" + element("tr") + "[1])"),
              "inc1.0011.000 [0.990, 1.010]99.9%no clear differencedown1.100 [1.090, 1.110] in "
              "4095");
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
