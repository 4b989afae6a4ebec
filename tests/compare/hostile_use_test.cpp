// The tool used as a hostile user would: its streams full or closed, outputs that name a stream
// or one of its inputs, builds that leave processes behind, signals in every mode, crafted and
// damaged files. One table of cases through the real executable; each case says the status a
// shell would show, the first line of the message, and every case checks that the files of its
// folder (the fakes, the executables, outputs from before) are left as they were, but for those
// it names, and that nothing the fakes started is still running.
#include <dirent.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "markup_check.h"

namespace {

const std::string tool = COMPARE_PROGRAM;
const std::string fakes = FAKES_FOLDER;
const std::string fixtures = FIXTURES_FOLDER;
// Far above what any case takes; only a hung tool, or a process that never starts or never ends,
// meets one of them. They bound a wait for an event and measure nothing.
constexpr double tool_time_limit = 120;
constexpr double event_time_limit = 60;

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void copy_file(const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary) << read_file(from);
    struct stat status {};
    stat(from.c_str(), &status);
    chmod(to.c_str(), status.st_mode & 07777);
}

// Every file of the folder (hidden ones too) with its contents.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    DIR* directory = opendir(folder.c_str());
    for (dirent* entry; directory != nullptr && (entry = readdir(directory)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            files[name] = read_file(folder + "/" + name);
        }
    }
    if (directory != nullptr) {
        closedir(directory);
    }
    return files;
}

// The processes whose command line holds `argument` (a zombie, whose command line is empty, has
// ended).
std::vector<pid_t> processes_with_argument(const std::string& argument) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    for (dirent* entry; proc != nullptr && (entry = readdir(proc)) != nullptr;) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') {
            continue;
        }
        std::istringstream arguments(read_file(std::string("/proc/") + entry->d_name + "/cmdline"));
        for (std::string each; std::getline(arguments, each, '\0');) {
            if (each == argument) {
                found.push_back(static_cast<pid_t>(std::atoi(entry->d_name)));
                break;
            }
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return found;
}

bool runs_with_argument(const std::string& argument) {
    return !processes_with_argument(argument).empty();
}

// Waits until runs_with_argument gives `running`, or the limit has passed; returns the last answer.
bool await_running(const std::string& argument, bool running) {
    const double until = monotonic_seconds() + event_time_limit;
    while (runs_with_argument(argument) != running && monotonic_seconds() < until) {
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return runs_with_argument(argument);
}

// A day and a fraction unique to this test process: the argument of the fakes' sleep.
std::string new_sentinel() {
    static int count = 0;
    return "86400." + std::to_string(getpid()) + "0" + std::to_string(++count);
}

std::string replaced(std::string text, const std::string& name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
    return text;
}

// Makes the symbol table of the ELF file at `path` claim 255 MiB, far past the file's end.
void claim_a_huge_symbol_table(const std::string& path) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    Elf64_Ehdr header{};
    file.read(reinterpret_cast<char*>(&header), sizeof header);
    for (std::uint16_t index = 0; index < header.e_shnum; ++index) {
        const auto at = static_cast<std::streamoff>(header.e_shoff + index * sizeof(Elf64_Shdr));
        Elf64_Shdr section{};
        file.seekg(at);
        file.read(reinterpret_cast<char*>(&section), sizeof section);
        if (section.sh_type == SHT_SYMTAB) {
            section.sh_size = std::uint64_t{255} << 20;
            file.seekp(at);
            file.write(reinterpret_cast<const char*>(&section), sizeof section);
            return;
        }
    }
    ADD_FAILURE() << path << " has no symbol table";
}

struct HostileCase {
    const char* name;
    // $D stands for the case's folder, which holds a copy of every fake (report.sh,
    // counted_report.sh, lingering_report.sh, waiting_report.sh, replacing_report.sh), of the ELF
    // stand-in (elf), of both real builds (first, second) and of a saved comparison (saved.json).
    std::vector<std::string> arguments;
    // Shell words around the tool: its standard output (">/dev/full", ">$D/out"), or a limit
    // set before it starts ("ulimit -f 2;" comes before the tool, the rest after it).
    std::string redirection;
    bool hanging_objdump = false;  // the fake objdump comes first on PATH
    int signal = 0;                // sent to the tool once the fakes' sentinel sleep runs
    int status = 0;                // as a shell shows it: 128 + the signal that ended the tool
    std::string message;           // the first line of standard error, "" when it is empty
    std::vector<std::string> written;  // files of the folder the case may create or change
    // Prepares the folder beyond the copies, and checks what else the case promises.
    std::function<void(const std::string& folder)> prepare = nullptr;
    std::function<void(const std::string& folder, const ProcessResult& result)> check = nullptr;
};

void PrintTo(const HostileCase& each, std::ostream* out) {
    *out << each.name;
}

class HostileUse : public ::testing::TestWithParam<HostileCase> {
protected:
    static void SetUpTestSuite() {
        // The tool ended by SIGQUIT dumps no core into the build folder.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        // A signal ignored when the tool starts stays ignored (as under nohup or in a background
        // job): the tool must start with the signals the cases send at their default.
        for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGXFSZ}) {
            signal(signal_number, SIG_DFL);
        }
    }

    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
        for (const char* fake :
             {"report.sh", "counted_report.sh", "lingering_report.sh", "waiting_report.sh",
              "replacing_report.sh"}) {
            copy_file(fakes + "/" + fake, folder_ + "/" + fake);
        }
        copy_file(FAKE_PROGRAM, folder_ + "/elf");
        copy_file(FIRST_PROGRAM, folder_ + "/first");
        copy_file(SECOND_PROGRAM, folder_ + "/second");
        copy_file(fixtures + "/crafted_baseline.json", folder_ + "/saved.json");
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The tool with the case's arguments, through a shell when its standard output is redirected.
    ChildProcess start(const HostileCase& each, const std::string& sentinel) {
        std::vector<std::string> argv = {tool};
        for (const std::string& argument : each.arguments) {
            argv.push_back(replaced(argument, "$D", folder_));
        }
        if (!each.redirection.empty()) {
            const std::string words = replaced(each.redirection, "$D", folder_);
            const std::size_t semicolon = words.rfind(';');
            const std::size_t limit_end = semicolon == std::string::npos ? 0 : semicolon + 1;
            argv.insert(argv.begin(), {"/bin/sh", "-c",
                                       words.substr(0, limit_end) + " exec \"$0\" \"$@\" " +
                                           words.substr(limit_end)});
        }
        std::vector<std::string> environment = {"CCBENCH_TEST_SENTINEL=" + sentinel};
        if (each.hanging_objdump) {
            const char* path = std::getenv("PATH");
            environment.push_back("PATH=" + fakes + "/hanging-objdump:" +
                                  (path != nullptr ? path : ""));
        }
        return spawn_process(argv, environment);
    }

    std::string folder_;
};

TEST_P(HostileUse, EndsAsItShouldAndLeavesNothingBehind) {
    const HostileCase& each = GetParam();
    if (each.prepare) {
        each.prepare(folder_);
    }
    const std::map<std::string, std::string> before = snapshot(folder_);
    const std::string sentinel = new_sentinel();
    ChildProcess process = start(each, sentinel);
    if (each.signal != 0) {
        ASSERT_TRUE(await_running(sentinel, true)) << "the fakes' sleep never started";
        kill(process.pid(), each.signal);
    }
    const ProcessResult result = finish_process(process, tool_time_limit);

    const int status = result.signal != 0 ? 128 + result.signal : result.exit_status;
    EXPECT_EQ(status, each.status) << describe(result);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
              replaced(each.message, "$D", folder_))
        << describe(result);
    EXPECT_FALSE(await_running(sentinel, false)) << "a process the fakes started is still running";
    // A failed case ends what it left, so that no day-long sleep outlives the test.
    for (const pid_t left : processes_with_argument(sentinel)) {
        kill(left, SIGKILL);
    }
    std::map<std::string, std::string> after = snapshot(folder_);
    for (const std::string& name : each.written) {
        after.erase(name);
    }
    std::map<std::string, std::string> expected = before;
    for (const std::string& name : each.written) {
        expected.erase(name);
    }
    // Names only first, for a readable failure; then the contents.
    std::vector<std::string> names_after;
    std::vector<std::string> names_expected;
    for (const auto& file : after) {
        names_after.push_back(file.first);
    }
    for (const auto& file : expected) {
        names_expected.push_back(file.first);
    }
    ASSERT_EQ(names_after, names_expected);
    for (const auto& file : expected) {
        EXPECT_TRUE(after[file.first] == file.second) << file.first << " was changed";
    }
    if (each.check) {
        each.check(folder_, result);
    }
}

const std::vector<std::string> two_builds = {"$D/report.sh", "$D/report.sh"};

std::vector<std::string> with(std::vector<std::string> arguments,
                              const std::vector<std::string>& more = two_builds) {
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileUse,
    ::testing::Values(
        // A stream named as an output is written through the stream, after the table.
        HostileCase{"JsonToStandardOutput", with({"--runs", "9", "--json", "/dev/stdout"}),
                    ">$D/out.txt", false, 0, 0, "", {"out.txt"}, nullptr,
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string text = read_file(folder + "/out.txt");
                        EXPECT_EQ(text.compare(0, 16, "ccbench-compare "), 0) << text;
                        EXPECT_NE(text.find("\ngeomean "), std::string::npos);
                        EXPECT_GT(text.find("\"schema\""), text.find("\ngeomean ")) << text;
                    }},
        HostileCase{"CsvThroughProcSelfFd", with({"--runs", "9", "--csv", "/proc/self/fd/1"}),
                    ">$D/out.txt", false, 0, 0, "", {"out.txt"}, nullptr,
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string text = read_file(folder + "/out.txt");
                        EXPECT_EQ(text.compare(0, 16, "ccbench-compare "), 0) << text;
                        EXPECT_GT(text.find("\nlabel,role,path,"), text.find("\ngeomean "));
                    }},
        // Two outputs through one stream follow one another: nothing is lost, so both may.
        HostileCase{"JsonAndCsvThroughOneStream",
                    with({"--runs", "9", "--json", "/dev/stdout", "--csv", "$D/out.txt"}),
                    ">$D/out.txt", false, 0, 0, "", {"out.txt"}, nullptr,
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string text = read_file(folder + "/out.txt");
                        const std::size_t json = text.find("\"schema\"");
                        EXPECT_GT(json, text.find("\ngeomean ")) << text;
                        EXPECT_GT(text.find("\nlabel,role,path,"), json) << text;
                        EXPECT_NE(text.find("\nlabel,role,path,"), std::string::npos) << text;
                    }},
        HostileCase{"JsonToStandardError", with({"--runs", "9", "--json", "/dev/stderr"}), "",
                    false, 0, 0, "{", {}, nullptr,
                    [](const std::string&, const ProcessResult& result) {
                        EXPECT_EQ(result.out.compare(0, 16, "ccbench-compare "), 0);
                    }},
        // A standard output that cannot be written is a failure in every mode.
        HostileCase{"TableToAFullDevice", with({"--runs", "9"}), ">/dev/full", false, 0, 1,
                    "ccbench-compare: standard output cannot be written: No space left on device"},
        HostileCase{"TableToAClosedStream", with({"--runs", "9"}), ">&-", false, 0, 1,
                    "ccbench-compare: standard output cannot be written: Bad file descriptor"},
        // The JSON still holds every run when the table is lost.
        HostileCase{"TableLostJsonKept", with({"--runs", "9", "--json", "$D/new.json"}),
                    ">/dev/full", false, 0, 1,
                    "ccbench-compare: standard output cannot be written: No space left on device",
                    {"new.json"}},
        HostileCase{"CodeToAFullDevice", {"--code", "$D/first", "$D/second"}, ">/dev/full",
                    false, 0, 1,
                    "ccbench-compare: standard output cannot be written: No space left on device"},
        HostileCase{"DisasmToAClosedStream", {"--disasm", "find_min", "$D/first", "$D/second"},
                    ">&-", false, 0, 1,
                    "ccbench-compare: standard output cannot be written: Bad file descriptor"},
        HostileCase{"HelpToAFullDevice", {"--help"}, ">/dev/full", false, 0, 1,
                    "ccbench-compare: standard output cannot be written: No space left on device"},
        // An output that is an input, or another output, is refused before any run (a run of
        // counted_report.sh would leave its count in the folder).
        HostileCase{"JsonOverTheCandidate",
                    with({"--json", "$D/counted_report.sh"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "", false, 0, 2,
                    "ccbench-compare: --json $D/counted_report.sh is the executable "
                    "$D/counted_report.sh: an output must not replace what the comparison reads"},
        HostileCase{"CsvOverTheSavedBaseline",
                    with({"--csv", "$D/saved.json", "--load", "$D/saved.json"},
                         {"$D/counted_report.sh"}),
                    "", false, 0, 2,
                    "ccbench-compare: --csv $D/saved.json is the saved comparison $D/saved.json: "
                    "an output must not replace what the comparison reads"},
        HostileCase{"SvgThroughALinkToTheBaseline",
                    with({"--svg", "$D/link"}, {"$D/counted_report.sh", "$D/report.sh"}), "",
                    false, 0, 2,
                    "ccbench-compare: --svg $D/link is the executable $D/counted_report.sh: an "
                    "output must not replace what the comparison reads",
                    {},
                    [](const std::string& folder) {
                        ASSERT_EQ(symlink("counted_report.sh", (folder + "/link").c_str()), 0);
                    }},
        HostileCase{"TwoOutputsOneNewFile",
                    with({"--json", "$D/same.out", "--svg", "$D/same.out"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "", false, 0, 2,
                    "ccbench-compare: --svg $D/same.out is the same file as --json $D/same.out: "
                    "only the last would be kept; give each output a file of its own"},
        // A build that leaves a child running after a good run: ended with the run.
        HostileCase{"BackgroundChildOfAGoodRun",
                    with({"--runs", "9"}, {"$D/lingering_report.sh", "$D/report.sh"}), "", false,
                    0, 0, ""},
        // A signal during a run, or while objdump runs, in every mode: what the tool started ends
        // with it, the tool ends by the signal, and the old output is left as it was.
        HostileCase{"QuitDuringARun",
                    with({"--runs", "9", "--json", "$D/saved.json"},
                         {"$D/report.sh", "$D/waiting_report.sh"}),
                    "", false, SIGQUIT, 128 + SIGQUIT, ""},
        HostileCase{"TerminateDuringARun",
                    with({"--runs", "9", "--json", "$D/saved.json"},
                         {"$D/waiting_report.sh", "$D/report.sh"}),
                    "", false, SIGTERM, 128 + SIGTERM, ""},
        HostileCase{"HangUpWhileObjdumpReadsTheFigures",
                    with({"--runs", "9", "--json", "$D/saved.json"}, {"$D/elf", "$D/elf"}), "",
                    true, SIGHUP, 128 + SIGHUP, ""},
        // The file size limit ends the tool while it writes the JSON's temporary file: the
        // signal's handler removes it, and the old file stays.
        HostileCase{"FileSizeLimitWhileWritingTheJson",
                    with({"--runs", "9", "--json", "$D/saved.json"}), "ulimit -f 2;", false, 0,
                    128 + SIGXFSZ, ""},
        HostileCase{"InterruptDuringCode", {"--code", "$D/first", "$D/second"}, "", true, SIGINT,
                    128 + SIGINT, ""},
        HostileCase{"TerminateDuringDisasm", {"--disasm", "find_min", "$D/first", "$D/second"},
                    "", true, SIGTERM, 128 + SIGTERM, ""},
        HostileCase{"QuitDuringCode", {"--code", "$D/first", "$D/second"}, "", true, SIGQUIT,
                    128 + SIGQUIT, ""},
        // Text from a saved file reaches the terminal escaped: no colour, no forged line.
        HostileCase{"CraftedSavedBaseline",
                    {"--runs", "9", "--load", "$D/saved.json", "$D/report.sh"}, "", false, 0, 0, "", {}, nullptr,
                    [](const std::string&, const ProcessResult& result) {
                        for (const char* raw : {"\x1b", "\r", "\a", "\xc2\x9b"}) {
                            EXPECT_EQ(result.out.find(raw), std::string::npos) << result.out;
                        }
                        EXPECT_EQ(result.out.find("\nflops      1.000  forged"), std::string::npos);
                        EXPECT_NE(result.out.find("/opt/build\\e[31m/ccbench\\nflops      1.000  "
                                                  "forged line"),
                                  std::string::npos)
                            << result.out;
                        EXPECT_NE(result.out.find("\\e]0;retitled\\x07GCC 12\\u009b1m"),
                                  std::string::npos);
                        EXPECT_NE(result.out.find("-O3\\r-forged"), std::string::npos);
                    }},
        // Messages that say what is wrong.
        HostileCase{"LoadADirectory", {"--load", "$D", "$D/report.sh"}, "", false, 0, 1,
                    "ccbench-compare: $D: cannot be read: it is a directory"},
        HostileCase{"LoadAMissingFile", {"--load", "$D/missing.json", "$D/report.sh"}, "", false,
                    0, 1,
                    "ccbench-compare: $D/missing.json: cannot be read: No such file or directory"},
        HostileCase{"LoadAnEndlessDevice", {"--load", "/dev/zero", "$D/report.sh"}, "", false, 0,
                    1, "ccbench-compare: /dev/zero: larger than 64 MiB, more than is read"},
        HostileCase{"PageIntoProc",
                    with({"--html", "/proc/version"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "", false, 0, 1,
                    "ccbench-compare: /proc/version: cannot be written: its folder /proc is on the "
                    "kernel's proc file system, where no new file can be made (an output is first "
                    "written beside its place)"},
        HostileCase{"SymbolTablePastTheEnd", {"--code", "$D/damaged", "$D/first"}, "", false, 0, 1,
                    "ccbench-compare: $D/damaged: the file is damaged: its symbol table lies "
                    "outside the file",
                    {}, [](const std::string& folder) {
                        copy_file(folder + "/first", folder + "/damaged");
                        claim_a_huge_symbol_table(folder + "/damaged");
                    }},
        // What the comparison reads and writes. A saved comparison is read as a reviewer's
        // reader would read it: a member given twice is refused, not read as the first or last.
        HostileCase{"LoadAMemberGivenTwice", {"--load", "$D/twice.json", "$D/report.sh"}, "",
                    false, 0, 1,
                    "ccbench-compare: $D/twice.json: not valid JSON: line 2: the member "
                    "\"schema\" is given twice in one object",
                    {}, [](const std::string& folder) {
                        std::ofstream(folder + "/twice.json")
                            << replaced(read_file(folder + "/saved.json"), "\"schema\": ",
                                        "\"schema\": \"other\", \"schema\": ");
                    }},
        // Counts with no call of a kernel are damaged: never "0 instructions per call".
        HostileCase{"LoadCountsWithoutCalls", {"--load", "$D/counted.json", "$D/report.sh"}, "",
                    false, 0, 1,
                    "ccbench-compare: $D/counted.json: the counts of its baseline for cmin(0) are "
                    "damaged: no call of its kernel",
                    {}, [](const std::string& folder) {
                        std::string labels;
                        for (int label = 0; label < 11; ++label) {
                            labels += std::string(label > 0 ? ", " : "") + "{\"calls\": " +
                                      (label == 3 ? "0" : "1000") + ", \"instructions\": 5000}";
                        }
                        std::ofstream(folder + "/counted.json")
                            << replaced(read_file(folder + "/saved.json"), "\"code\": {",
                                        "\"counts\": {\"problem\": \"\", \"simulated\": false, "
                                        "\"labels\": [" + labels + "]}, \"code\": {");
                    }},
        // A loaded path that a spreadsheet would read as a formula, with a NUL and escapes in it,
        // reaches the CSV as one quoted text cell.
        HostileCase{"CsvOfAFormulaPath",
                    {"--runs", "9", "--csv", "$D/out.csv", "--load", "$D/formula.json",
                     "$D/report.sh"},
                    "", false, 0, 0, "", {"out.csv"},
                    [](const std::string& folder) {
                        std::ofstream(folder + "/formula.json")
                            << replaced(read_file(folder + "/saved.json"), "\"/opt/build\\u001b",
                                        "\"=cmd|' /C calc'!A0\\u0000\\u001b");
                    },
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string csv = read_file(folder + "/out.csv");
                        EXPECT_EQ(csv.find('\0'), std::string::npos);
                        EXPECT_EQ(csv.find('\x1b'), std::string::npos);
                        EXPECT_NE(csv.find("\ninc,baseline,\"'=cmd|' /C calc'!A0\\x00\\e[31m/"
                                           "ccbench\\nflops      1.000  forged line\",6,"),
                                  std::string::npos)
                            << csv;
                    }},
        // An executable that another file replaces during the rounds (the same bytes, mode and
        // time: only the file differs) stops the comparison at once.
        HostileCase{"ExecutableReplacedDuringTheRounds",
                    with({"--runs", "9", "--json", "$D/saved.json"},
                         {"$D/report.sh", "$D/replacing_report.sh"}),
                    "", false, 0, 1,
                    "ccbench-compare: $D/replacing_report.sh, warm-up run: the executable changed "
                    "during the comparison: another file took its name (a rebuild, a copy or a "
                    "move onto it); its runs would mix two programs, so the comparison stops"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
