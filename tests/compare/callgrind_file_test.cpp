// Reading callgrind's profiles: a fixed file of two parts that uses every compression the format
// has, and the ways a damaged or foreign file must be refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "callgrind_file.h"
#include "markup_check.h"
#include "test_files.h"
#include "text_file.h"

namespace {

// The object names as the fixture records them; a function is looked up by object and name
// together.
const std::string ccbench = "./ccbench";
const std::string libc = "/usr/lib/x86_64-linux-gnu/libc.so.6";

CallgrindProfile fixture() {
    Result<CallgrindProfile> profile = parse_callgrind(file_text(CALLGRIND_FIXTURE));
    EXPECT_TRUE(profile) << profile.error();
    return profile ? std::move(*profile) : CallgrindProfile{};
}

// Gives the index in this part's own list, which is also how calls name their caller and callee.
// An index from one part means nothing in another. A missing function fails the test, and the 0
// returned then is only a placeholder.
std::size_t function_named(const CallgrindPart& part, const std::string& object,
                           const std::string& name) {
    for (std::size_t i = 0; i < part.functions.size(); ++i) {
        if (part.functions[i].object == object && part.functions[i].name == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no function " << name << " in " << object;
    return 0;
}

TEST(CallgrindFile, ReadsPartsWithTheirHeaders) {
    const CallgrindProfile profile = fixture();
    EXPECT_EQ(profile.command, ccbench);
    // Fatal, since the lines below index both parts.
    ASSERT_EQ(profile.parts.size(), 2u);
    EXPECT_EQ(profile.parts[0].number, 1u);
    EXPECT_EQ(profile.parts[0].trigger, "--dump-after=measure_cmin(int const*)");
    EXPECT_EQ(profile.parts[1].number, 2u);
    EXPECT_EQ(profile.parts[1].trigger, "Program termination");
    for (const CallgrindPart& part : profile.parts) {
        EXPECT_EQ(part.events, (std::vector<std::string>{"Ir", "Dr", "Bcm"}));
        // The index is the event's place in the header, and so its place in every Costs of the
        // part: Bcm is third, hence 2. An event that was not counted gives no index rather than 0,
        // which would mean Ir.
        EXPECT_EQ(event_index(part, "Bcm"), 2u);
        EXPECT_EQ(event_index(part, "D1mr"), std::nullopt);
    }
    // The totals equal the sum of the functions' own costs: for Ir in the first part, 9 + 1000 +
    // 50 = 1059.
    EXPECT_EQ(profile.parts[0].totals, (Costs{1059, 402, 12}));
    EXPECT_EQ(profile.parts[1].totals, (Costs{42, 0, 0}));
}

// Compressed names defined in one part and used in the next, relative and repeated positions,
// a cost line with fewer costs than events, a hexadecimal cost, jumps between cost lines.
TEST(CallgrindFile, SumsOwnCostsPerFunction) {
    const CallgrindProfile profile = fixture();
    const CallgrindPart& first = profile.parts[0];
    ASSERT_EQ(first.functions.size(), 3u);
    // Own cost leaves out what the callees spent: 9 here, although the calls made from this
    // function cost another 1050.
    EXPECT_EQ(first.functions[function_named(first, ccbench, "measure_cmin(int const*)")].self,
              (Costs{9, 2, 1}));
    EXPECT_EQ(
        first.functions[function_named(first, ccbench, "find_min(int const*, unsigned int)")].self,
        (Costs{1000, 400, 11}));
    EXPECT_EQ(first.functions[function_named(first, libc, "memset")].self, (Costs{50, 0, 0}));
    const CallgrindPart& second = profile.parts[1];
    // The same function is kept apart in each part: its 1000 from the first is not carried into
    // these 5. The two events without a cost read as 0.
    EXPECT_EQ(second
                  .functions[function_named(second, ccbench, "find_min(int const*, unsigned int)")]
                  .self,
              (Costs{5, 0, 0}));
}

// Two call lines from one site to one function are one call; a call into another object takes
// the object "cob=" names; a call's positions continue the function's.
TEST(CallgrindFile, KeepsCallsBySiteWithTheirInclusiveCost) {
    const CallgrindProfile profile = fixture();
    const CallgrindPart& part = profile.parts[0];
    ASSERT_EQ(part.calls.size(), 2u);
    const std::size_t measure = function_named(part, ccbench, "measure_cmin(int const*)");
    const CallgrindCall& find_min = part.calls[0];
    EXPECT_EQ(find_min.caller, measure);
    EXPECT_EQ(find_min.callee, function_named(part, ccbench, "find_min(int const*, unsigned int)"));
    EXPECT_EQ(find_min.site, 0x15c2u);
    EXPECT_EQ(find_min.count, 10u);
    EXPECT_EQ(find_min.inclusive, (Costs{1000, 400, 11}));
    const CallgrindCall& memset = part.calls[1];
    EXPECT_EQ(memset.callee, function_named(part, libc, "memset"));
    EXPECT_EQ(memset.site, 0x15cau);
    EXPECT_EQ(memset.count, 2u);
    EXPECT_EQ(memset.inclusive, (Costs{50, 0, 0}));
}

// The deeper levels of a recursion are a function of their own, called from the outer level and
// from themselves, each call with what it cost in all.
TEST(CallgrindFile, KeepsTheDeeperLevelsOfARecursionApart) {
    const CallgrindProfile profile = fixture();
    const CallgrindPart& part = profile.parts[1];
    const std::string name = "quick_sort_range(int*, unsigned int, unsigned int)";
    const std::size_t outer = function_named(part, ccbench, name);
    const std::size_t deeper = function_named(part, ccbench, name + "'2");
    EXPECT_EQ(part.functions[outer].self, (Costs{7, 0, 0}));
    EXPECT_EQ(part.functions[deeper].self, (Costs{30, 0, 0}));
    ASSERT_EQ(part.calls.size(), 2u);
    EXPECT_EQ(part.calls[0].caller, outer);
    EXPECT_EQ(part.calls[0].callee, deeper);
    EXPECT_EQ(part.calls[0].count, 4u);
    EXPECT_EQ(part.calls[0].inclusive, (Costs{30, 0, 0}));
    EXPECT_EQ(part.calls[1].caller, deeper);
    EXPECT_EQ(part.calls[1].callee, deeper);
    EXPECT_EQ(part.calls[1].count, 6u);
    EXPECT_EQ(part.calls[1].inclusive, (Costs{12, 0, 0}));
    EXPECT_EQ(without_recursion_level(part.functions[deeper].name), name);
    EXPECT_EQ(without_recursion_level("operator'1x"), "operator'1x");
    EXPECT_EQ(without_recursion_level("f'"), "f'");
}

TEST(CallgrindFile, GivesEachInstructionsOwnCostOverAllParts) {
    const auto costs = instruction_costs(fixture());
    // Costs at one address are added over the parts: 0x1d70, 0x1d73 and 0x1d77 together have 15 +
    // 890 + 100 = 1005, find_min's 1000 from the first part and 5 from the second. The outer key
    // is the object, so equal addresses in two objects would stay apart.
    const std::map<std::uint64_t, Costs> expected = {
        {0x15c0, {4, 1, 0}},   {0x15c2, {3, 0, 0}},  {0x15c7, {1, 1, 0}},
        {0x15cb, {1, 0, 1}},   {0x1d70, {15, 4, 0}}, {0x1d73, {890, 396, 11}},
        {0x1d77, {100, 0, 0}}, {0x2000, {25, 0, 0}}, {0x2004, {12, 0, 0}}};
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs.at(ccbench), expected);
    EXPECT_EQ(costs.at(libc), (std::map<std::uint64_t, Costs>{{0x1000, {50, 0, 0}}}));
}

// Without "positions:" a cost line starts with a line number, and no instruction is known.
TEST(CallgrindFile, ReadsLinePositions) {
    const Result<CallgrindProfile> profile =
        parse_callgrind("events: Ir\nfn=main\n15 90\n+1 10\ncfn=f\ncalls=2 3\n* 40\n");
    ASSERT_TRUE(profile) << profile.error();
    const CallgrindPart& part = profile->parts[0];
    EXPECT_EQ(part.functions[0].self, (Costs{100}));
    EXPECT_EQ(part.calls[0].site, 0u);
    EXPECT_EQ(part.calls[0].inclusive, (Costs{40}));
    EXPECT_TRUE(part.instructions.empty());
}

// `what` names the case in a failure message; `problem` need only occur somewhere in the error.
struct Malformed {
    const char* what;
    std::string text;
    const char* problem;
};

TEST(CallgrindFile, RefusesMalformedText) {
    const std::string start = "events: Ir\nfn=f\n";
    // Each text is wrong in one way, and the message must name the line where that shows.
    // 18446744073709551616 is 2^64, one too large for a single cost; one less still fits, so that
    // case fails only on the next line, when 1 is added. The NUL case gives its length, 4, because
    // a string built from the bare literal would end at the NUL. In the long line, "fn=" comes on
    // top of a name as long as the limit.
    const Malformed cases[] = {
        {"empty", "", "no profile data"},
        {"no events", "fn=f\n1 2\n", "line 1: a body line before the \"events:\" line"},
        {"a newer format", "version: 2\nevents: Ir\n", "line 1: format version 2 is not supported"},
        {"an event twice", "events: Ir Ir\n", "line 1: event Ir named twice"},
        {"positions out of order", "positions: line instr\n", "line 1: malformed positions"},
        {"more costs than events", start + "1 2 3\n", "line 3: more costs than events"},
        {"a cost beyond 64 bits", start + "5 18446744073709551616\n", "line 3: a malformed cost"},
        {"a sum beyond 64 bits", start + "5 18446744073709551615\n6 1\n",
         "line 4: a cost overflows 64 bits"},
        {"a position below zero", start + "-1 3\n", "line 3: a malformed position"},
        {"a cost before any function", "events: Ir\n1 2\n",
         "line 2: a cost line before any \"fn=\""},
        {"an undefined name id", "events: Ir\nfn=(3)\n", "line 2: name id 3 is used before"},
        {"a call without its callee", start + "calls=1 5\n5 3\n",
         "line 4: a call without \"cfn=\""},
        {"a call without its cost", start + "cfn=g\ncalls=1 5\nfn=h\n",
         "line 5: a call without its cost line"},
        {"a call at the end", start + "cfn=g\ncalls=1 5\n", "ends after a call"},
        {"wrong totals", start + "5 3\ntotals: 4\n", "line 4: the totals disagree with the costs"},
        {"an unknown line", start + "bogus line\n", "line 3: an unknown line"},
        // A word alone on its line: junk in a file, or a profile cut right after a key.
        {"a word alone", start + "precious\n", "line 3: an unknown line"},
        {"cut at fn", start + "5 3\nfn", "line 4: an unknown line"},
        {"cut at calls", start + "cfn=g\ncalls", "line 4: an unknown line"},
        {"cut at totals", start + "5 3\ntotals", "line 4: an unknown line"},
        {"a cost after the totals", start + "5 3\ntotals: 3\n1 1\n",
         "line 5: a body line after the part's \"totals:\" line"},
        {"totals twice", start + "5 3\ntotals: 3\ntotals: 3\n", "line 5: malformed totals"},
        {"a NUL byte", start + std::string("5 3\0", 4) + "\n", "line 3: a NUL byte"},
        {"a line too long", start + "fn=" + std::string(callgrind_line_limit, 'x') + "\n",
         "line 3: longer than 65536 bytes"},
        {"parts of other events", start + "5 3\npart: 2\nevents: Dr\n",
         "part 2 counts other events than part 1"},
    };
    for (const Malformed& test : cases) {
        const Result<CallgrindProfile> profile = parse_callgrind(test.text);
        // Not fatal, so one accepted text does not hide the cases after it.
        EXPECT_FALSE(profile) << test.what;
        EXPECT_NE(profile.error().find(test.problem), std::string::npos)
            << test.what << ": " << profile.error();
    }
}

// What callgrind writes ends every part with "totals:" and the file with a newline; where a cut
// is refused, text that lacks either is refused whatever else it holds. A cost line cut in its
// number would read as a smaller cost.
TEST(CallgrindFile, RefusesAProfileCutShortWhereAsked) {
    const std::string part_one = "part: 1\nevents: Ir\nfn=f\n5 3\ntotals: 3\n";
    const std::string part_two = "part: 2\nevents: Ir\nfn=g\n1 11800\ntotals: 11800\n";
    const Malformed cases[] = {
        {"cut in the last cost line", part_one + "part: 2\nevents: Ir\nfn=g\n1 118",
         "cut short: its last line has no newline"},
        {"cut before the last totals", part_one + "part: 2\nevents: Ir\nfn=g\n1 11800\n",
         "cut short: part 2 ends without its \"totals:\" line"},
        {"a part without totals before the next", "events: Ir\nfn=f\n5 3\n" + part_two,
         "line 4: cut short: part 1 ends without its \"totals:\" line"},
        {"the totals without their newline", part_one + part_two.substr(0, part_two.size() - 1),
         "cut short: its last line has no newline"},
    };
    for (const Malformed& test : cases) {
        EXPECT_TRUE(parse_callgrind(test.text)) << test.what << ": the format allows it";
        const Result<CallgrindProfile> profile = parse_callgrind(test.text, CutShort::refused);
        EXPECT_FALSE(profile) << test.what;
        EXPECT_NE(profile.error().find(test.problem), std::string::npos)
            << test.what << ": " << profile.error();
    }
    const Result<CallgrindProfile> whole = parse_callgrind(part_one + part_two, CutShort::refused);
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_EQ(whole->parts.size(), 2u);
    EXPECT_EQ(whole->parts[1].totals, (Costs{11800}));
    const Result<CallgrindProfile> fixture =
        parse_callgrind(file_text(CALLGRIND_FIXTURE), CutShort::refused);
    EXPECT_TRUE(fixture) << fixture.error();
}

// A profile is read as the counting runs read theirs and their cache's: a regular file of at most
// callgrind_file_limit bytes, anything else refused without waiting on it.
TEST(CallgrindFile, RefusesFilesItCannotRead) {
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    const std::string large = folder + "/large";
    const int descriptor = open(large.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(ftruncate(descriptor, static_cast<off_t>(callgrind_file_limit) + 1), 0);
    close(descriptor);
    // Opening a FIFO for reading would wait for a writer for ever.
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {folder + "/missing", "cannot be read: No such file or directory"},
        {folder, "cannot be read: it is a directory"},
        {large, "larger than 64 MiB, more than is read"},
        {fifo, "cannot be read: it is not a regular file"},
        {"/dev/zero", "cannot be read: it is not a regular file"},
    };
    for (const auto& [path, message] : cases) {
        const Result<std::string> text = read_regular_file(path, callgrind_file_limit);
        EXPECT_FALSE(text) << path;
        EXPECT_EQ(text.error(), message) << path;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
