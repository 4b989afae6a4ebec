// The user's guide (README.md and docs/) kept true to the tool: every option --help lists has a row
// in docs/options.md, every option the guide gives ccbench-compare is one --help lists, and every
// relative link leads to a file and, with a #, to a heading of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Pages by their path from the source folder ("README.md", "docs/options.md").
using Pages = std::map<std::string, std::string>;

// Readers of a page depend on this flag: links and headings are looked for outside code, while
// options are read from code lines in one way and from prose spans in another.
struct Line {
    std::string text;
    bool code = false;  // inside a fenced block, or an indented block after a blank line
};

// Walks the page once with two pieces of state: whether a fence is open, and whether the line
// before allows an indented block to begin. The second starts true, so an indented first line
// counts as code.
std::vector<Line> lines_of(const std::string& text) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string line;
    bool fenced = false;
    bool previous_blank_or_code = true;
    while (std::getline(in, line)) {
        // A fence has to start in the first column; an opening such as ```cpp toggles as well as a
        // bare one. If a fence is left open, the rest of the page is code.
        const bool fence = line.rfind("```", 0) == 0;
        if (fence) {
            fenced = !fenced;
            lines.push_back({line, true});
            previous_blank_or_code = true;
            continue;
        }
        const bool indented = line.rfind("    ", 0) == 0 || line.rfind("\t", 0) == 0;
        // Indentation alone is not enough: four spaces under a prose line continue its paragraph
        // or list item, and links there must still be checked.
        const bool code = fenced || (indented && previous_blank_or_code);
        lines.push_back({line, code});
        // A blank line inside an indented block is not code itself unless it is indented too, but
        // it sets this flag, so the indented line after it is code again.
        previous_blank_or_code = code || line.find_first_not_of(" \t") == std::string::npos;
    }
    return lines;
}

// The contents of a prose line's code spans (`x`, ``x``), and the line with them taken out.
std::vector<std::string> code_spans(const std::string& line, std::string* rest = nullptr) {
    std::vector<std::string> spans;
    std::string outside;
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] != '`') {
            outside += line[at++];
            continue;
        }
        // Length of the opening run of backticks, which reaches the end of the line when nothing
        // else follows it.
        const std::size_t run = line.find_first_not_of('`', at) == std::string::npos
                                    ? line.size() - at
                                    : line.find_first_not_of('`', at) - at;
        const std::string ticks(run, '`');
        // The span closes at the next run of the same length, so ``a`b`` gives the one span a`b.
        const std::size_t end = line.find(ticks, at + run);
        // Without a closing run the backticks are plain text: the remainder goes to the prose,
        // where a link in it is still seen. Spans are not followed onto the next line.
        if (end == std::string::npos) {
            outside += line.substr(at);
            break;
        }
        spans.push_back(line.substr(at + run, end - at - run));
        at = end + run;
    }
    if (rest) *rest = outside;
    return spans;
}

// Collects the long options in a text, without their values and without duplicates; the set's
// sorted order decides the order in which faults are reported later.
std::set<std::string> dashed_words(const std::string& text) {
    // The character before the dashes may not be a letter, digit, underscore or dash, so a--bc and
    // ---bc give nothing. The name must end in a letter or digit, so --json=FILE and --json] both
    // give --json. Group 2 is the option without the character before it.
    static const std::regex option("(^|[^A-Za-z0-9_-])(--[a-z][a-z0-9-]*[a-z0-9])");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

// Splits at white space and knows nothing of quotes: a quoted argument with a space becomes two
// words. No word is empty, so callers may look at a word's first character.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Compares the last part of the path, so build/ccbench-compare and ./ccbench-compare both match,
// but a name with an extension does not.
bool names_the_tool(const std::string& word) {
    return fs::path(word).filename() == "ccbench-compare";
}

// Whether the text is a command that runs ccbench-compare, directly or through a prompt, an
// assignment or a wrapper (time, taskset, timeout, env); if so, the options it gives it.
bool tool_options(const std::string& command, std::set<std::string>& options) {
    // A command's $(...) runs another program, with options of its own.
    static const std::regex substitution("\\$\\([^)]*\\)");
    // Replaced before the split into words: --json "$(git log --oneline -1)" becomes --json
    // "VALUE", and git's --oneline is not taken for an option of the tool.
    const std::string text = std::regex_replace(command, substitution, "VALUE");
    const std::vector<std::string> words = words_of(text);
    static const std::set<std::string> wrappers = {"$", "time", "env", "taskset", "timeout"};
    // Skips leading assignments such as CC=gcc. A word that starts with a dash is kept, since
    // --json=x is an option and not an assignment.
    std::size_t first = 0;
    while (first < words.size() && words[first].find('=') != std::string::npos &&
           words[first][0] != '-')
        ++first;
    // An empty command, or one made of assignments alone, runs no program; returning here also
    // keeps words[first] below within range.
    if (first == words.size()) return false;
    std::size_t program = first;
    // After a wrapper the tool may stand further on: in "taskset -c 0,1 build/ccbench-compare
    // --json x.json" it is word 3. Without a wrapper the first word itself must be the tool, so a
    // script given the tool's path as an argument does not count.
    if (wrappers.count(words[first]))
        program = std::find_if(words.begin() + first, words.end(), names_the_tool) - words.begin();
    // The search gives words.size() when it finds nothing, so the range is tested before the word
    // is read.
    if (program == words.size() || !names_the_tool(words[program])) return false;
    std::string after;
    // Just the words after the program are searched, which leaves out the wrapper's own options.
    for (std::size_t i = program + 1; i < words.size(); ++i) after += words[i] + " ";
    const std::set<std::string> given = dashed_words(after);
    options.insert(given.begin(), given.end());
    return true;
}

std::string trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

// The length test comes first because the subtraction would wrap around for a text shorter than
// the ending.
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The options a page gives ccbench-compare: in a code span that is one of its commands or starts
// with an option (`--runs N`), and in a code block's commands, continued over lines ending in \ or
// on lines that start with an option (a folded YAML line). Other programs' options (cmake
// --workflow, taskset -c, a script's own) are theirs: their commands name them first.
std::set<std::string> options_named(const std::string& page) {
    std::set<std::string> options;
    bool in_command = false;  // the code line before ran ccbench-compare, or continued it
    bool backslash = false;   // and ended in a backslash
    for (const Line& line : lines_of(page)) {
        if (!line.code) {
            // A prose line ends a command, and so does an unindented blank line between indented
            // blocks. The backslash flag may keep its old value, as it is read only while
            // in_command is true.
            in_command = false;
            for (const std::string& span : code_spans(line.text)) {
                // The command reading is tried first, and it adds options itself when it succeeds.
                // Otherwise the span counts only if it begins with an option: `--runs 9` does,
                // `cmake --workflow` does not.
                if (!tool_options(span, options) && trimmed(span).rfind("--", 0) == 0) {
                    const std::set<std::string> given = dashed_words(span);
                    options.insert(given.begin(), given.end());
                }
            }
            continue;
        }
        const std::string text = trimmed(line.text);
        // A continuing line adds its options and leaves in_command true, so a command may run over
        // many lines. After "build/ccbench-compare --json x", a line "--quiet a b" belongs to the
        // command even without a backslash.
        if (in_command && (backslash || text.rfind("--", 0) == 0)) {
            const std::set<std::string> given = dashed_words(text);
            options.insert(given.begin(), given.end());
        } else {
            in_command = tool_options(text, options);
        }
        // Taken from the trimmed text, so spaces after the backslash do not matter.
        backslash = ends_with(text, "\\");
    }
    return options;
}

// The options docs/options.md documents: those a table row begins with (| `--runs N` | ...).
std::set<std::string> options_documented(const std::string& page) {
    std::set<std::string> documented;
    for (const Line& line : lines_of(page)) {
        // The row must start with exactly this text; header and separator rows, and rows about
        // something else, fall out here.
        if (line.code || line.text.rfind("| `--", 0) != 0) continue;
        // The text between the first two bars. For "| `--runs N` | none |" the second bar is at
        // 13, so 12 characters are taken from position 1. An option mentioned in a later cell is
        // not documented by that.
        const std::string first_cell = line.text.substr(1, line.text.find('|', 1) - 1);
        const std::set<std::string> given = dashed_words(first_cell);
        documented.insert(given.begin(), given.end());
    }
    return documented;
}

// A heading's anchor as GitHub makes it: lower case, spaces as -, other punctuation dropped.
std::string anchor_of(const std::string& heading) {
    std::string anchor;
    for (const char c : heading) {
        // std::isalnum and std::tolower need a value in the range of unsigned char; a plain char
        // may be negative for the bytes of a non-ASCII letter. Those bytes are kept by the 0x80
        // test.
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || u >= 0x80)
            anchor += static_cast<char>(std::tolower(u));
        else if (c == ' ')
            anchor += '-';
    }
    return anchor;
}

std::set<std::string> anchors_of(const std::string& page) {
    std::set<std::string> anchors;
    std::map<std::string, int> seen;
    // One to six # and a space, then the text; the lazy group leaves closing # and spaces out, so
    // "## Options ##" gives "Options".
    static const std::regex heading("^#{1,6} +(.*?) *#* *$");
    for (const Line& line : lines_of(page)) {
        std::smatch match;
        // A # line inside a code block is a comment of some script and makes no anchor.
        if (line.code || !std::regex_match(line.text, match, heading)) continue;
        const std::string anchor = anchor_of(match[1]);
        // Repeated headings are numbered from the second on: three headings "Usage" give usage,
        // usage-1 and usage-2.
        const int before = seen[anchor]++;
        anchors.insert(before == 0 ? anchor : anchor + "-" + std::to_string(before));
    }
    return anchors;
}

// Every fault of the guide, one sentence each, in the order of the pages.
std::vector<std::string> guide_faults(const std::string& help, const Pages& pages,
                                      const std::function<bool(const std::string&)>& exists) {
    std::vector<std::string> faults;
    const std::set<std::string> listed = dashed_words(help);
    const auto options_page = pages.find("docs/options.md");
    // Without an options page the set is empty, so every listed option is reported as having no
    // row.
    const std::set<std::string> documented = options_page == pages.end()
                                                 ? std::set<std::string>{}
                                                 : options_documented(options_page->second);
    for (const std::string& option : listed)
        if (!documented.count(option))
            faults.push_back(option + " is listed by --help but has no row in docs/options.md");
    // Matches from the closing bracket of the link text, so images ![x](y) are checked too. A
    // target holds no white space.
    static const std::regex link("\\]\\(([^)\\s]+)\\)");
    for (const auto& [path, text] : pages) {
        // The set holds an option once, so a page is reported once for it however often it names
        // it.
        for (const std::string& option : options_named(text))
            if (!listed.count(option))
                faults.push_back(path + " names " + option + ", which --help does not list");
        for (const Line& line : lines_of(text)) {
            if (line.code) continue;
            std::string prose;
            // Links are searched in what remains outside code spans, where a bracket and
            // parenthesis may be plain code.
            code_spans(line.text, &prose);
            for (auto it = std::sregex_iterator(prose.begin(), prose.end(), link);
                 it != std::sregex_iterator(); ++it) {
                const std::string target = (*it)[1];
                // Web and mail addresses are not looked up.
                if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0)
                    continue;
                const std::size_t hash = target.find('#');
                const std::string file = target.substr(0, hash);
                // A bare #anchor points into the page itself. Other targets are relative to the
                // page's folder and are normalized to match the keys of pages: from docs/a.md,
                // ../README.md gives docs/../README.md and then README.md.
                const std::string resolved =
                    file.empty()
                        ? path
                        : (fs::path(path).parent_path() / file).lexically_normal().string();
                if (!pages.count(resolved) && !exists(resolved)) {
                    faults.push_back(path + " links to " + target + ": there is no " + resolved);
                    // A missing target gives one fault; its heading is not reported as well.
                    continue;
                }
                if (hash == std::string::npos) continue;
                const auto linked = pages.find(resolved);
                const std::string anchor = target.substr(hash + 1);
                // A # on a file that exists but is not among the pages, such as an image, is a
                // fault too, as it has no headings to search.
                if (linked == pages.end() || !anchors_of(linked->second).count(anchor))
                    faults.push_back(path + " links to " + target + ": " + resolved +
                                     " has no heading #" + anchor);
            }
        }
    }
    return faults;
}

std::string joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& fault : faults) text += fault + "\n";
    return text;
}

TEST(Guide, EveryOptionDocumentedAndEveryLinkLeadsSomewhere) {
    const ProcessResult help = run_process({COMPARE_PROGRAM, "--help"}, {}, hang_guard_seconds);
    ASSERT_EQ(help.exit_status, 0) << describe(help);
    // Guards the comparison itself: a help text in which no option is recognized would leave no
    // rows to ask for.
    ASSERT_NE(help.out.find("--runs"), std::string::npos) << help.out;
    const fs::path source = SOURCE_FOLDER;
    Pages pages;
    pages["README.md"] = file_text(source / "README.md");
    // Takes the pages directly in docs, not those in folders below it.
    for (const fs::directory_entry& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md")
            pages["docs/" + entry.path().filename().string()] = file_text(entry.path());
    ASSERT_TRUE(pages.count("docs/options.md"));
    const std::vector<std::string> faults =
        guide_faults(help.out, pages,
                     [&](const std::string& path) { return fs::exists(source / path); });
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

struct GuideCase {
    const char* name;
    Pages pages;
    std::vector<std::string> faults;
};

// Runs the checks on small guides held in memory, so each kind of fault is shown to be found, and
// a sound guide to give none.
TEST(Guide, FindsEachKindOfFault) {
    const std::string help =
        "usage: ccbench-compare [--runs N] [--json FILE] BASELINE CANDIDATE\n"
        "  --help  show this text\n";
    const std::string options =
        "# Options\n\n| option | default |\n|---|---|\n| `--runs N` | none |\n"
        "| `--json FILE` | none |\n| `--help` | |\n";
    // Expected faults follow guide_faults' order: options of a page alphabetically, whatever their
    // place in it (--fast before --rounds), then links as they appear. The sound case holds the
    // near misses: other programs' options, a $(...) with one inside, a web link with a #, and an
    // image known only to the exists callback.
    const std::vector<GuideCase> cases = {
        {"sound",
         {{"docs/options.md", options},
          {"README.md",
           "# Guide\n\n## Two words\n\nSee [options](docs/options.md#options), [here](#two-words)\n"
           "and the chart ![chart](docs/chart.svg); `--runs 9`, `cmake --workflow --preset x`,\n"
           "[the web](https://example.org/x#y).\n\n"
           "```\ntaskset -c 0,1 build/ccbench-compare --json x.json \\\n    --runs 12 a b\n"
           "tool.py --tool build/ccbench-compare --first a --minutes 3\n```\n\n"
           "    ./ccbench-compare --runs 9 --json \"$(git log --oneline -1)\" a b\n"}},
         {}},
        {"an option --help lists has no row",
         {{"docs/options.md", "| `--runs N` | none |\n| `--help` | |\n"}},
         {"--json is listed by --help but has no row in docs/options.md"}},
        {"an option named in a span, a command and a continued line does not exist",
         {{"docs/options.md", options},
          {"docs/a.md",
           "Give `--rounds 9` or\n\n```\n./ccbench-compare --runs 9 \\\n    --fast a b\n"
           "run: >\n  build/ccbench-compare --json x\n  --quiet a b\n```\n"
           "`ccbench-compare --slow a b`\n"}},
         {"docs/a.md names --fast, which --help does not list",
          "docs/a.md names --quiet, which --help does not list",
          "docs/a.md names --rounds, which --help does not list",
          "docs/a.md names --slow, which --help does not list"}},
        {"a link to no file, to no heading, to a heading in a code block",
         {{"docs/options.md", options},
          {"docs/a.md",
           "# A page\n\n[gone](missing.md), [up](../README.md#nothing), [self](#a-page),\n"
           "[code](#not-a-heading)\n\n```\n# not a heading\n```\n"},
          {"README.md", "# Readme\n"}},
         {"docs/a.md links to missing.md: there is no docs/missing.md",
          "docs/a.md links to ../README.md#nothing: README.md has no heading #nothing",
          "docs/a.md links to #not-a-heading: docs/a.md has no heading #not-a-heading"}},
    };
    for (const GuideCase& c : cases) {
        const std::vector<std::string> faults =
            guide_faults(help, c.pages,
                         [](const std::string& path) { return path == "docs/chart.svg"; });
        // Compared as joined text, so a failure prints whole sentences and order counts.
        EXPECT_EQ(joined(faults), joined(c.faults)) << c.name;
    }
}

}  // namespace
