// The tool used as a hostile user would: its streams full or closed, outputs that name a stream
// or one of its inputs, builds that leave processes behind, signals in every mode, crafted and
// damaged files. One table of cases through the real executable; each case says the status a
// shell would show, the first line of the message, and every case checks that the files of its
// folder (the fakes, the executables, outputs from before) are left as they were, but for those
// it names, and that nothing the fakes started is still running.
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "callgrind_file.h"
#include "comparison_store.h"
#include "count_runs.h"
#include "counted_ccbench.h"
#include "json.h"
#include "json_check.h"
#include "label_counts.h"
#include "markup_check.h"
#include "process.h"
#include "program_code.h"
#include "report_format.h"
#include "test_files.h"

namespace {

const std::string tool = COMPARE_PROGRAM;
const std::string fakes = FAKES_FOLDER;
const std::string fixtures = FIXTURES_FOLDER;
// Far above what any case takes; only a hung tool, or a process that never starts or never ends,
// meets one of them. They bound a wait for an event and measure nothing.
constexpr double tool_time_limit = hang_guard_seconds;
constexpr double event_time_limit = hang_guard_seconds;

void copy_file(const std::string& from, const std::string& to) {
    std::ofstream(to, std::ios::binary) << file_text(from);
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
            files[name] = file_text(folder + "/" + name);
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
        std::istringstream arguments(file_text(std::string("/proc/") + entry->d_name + "/cmdline"));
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

// What a case made read-only or mounted in its folder, undone before the folder goes.
std::vector<std::string> mounted;
std::vector<std::string> write_bits_taken;

void undo_mounts_and_modes() {
    for (auto path = mounted.rbegin(); path != mounted.rend(); ++path) {
        umount2(path->c_str(), MNT_DETACH);
    }
    mounted.clear();
    for (const std::string& path : write_bits_taken) {
        struct stat status {};
        stat(path.c_str(), &status);
        chmod(path.c_str(), (status.st_mode & 07777) | 0200);
    }
    write_bits_taken.clear();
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
    bool hanging_objdump = false;      // the fake objdump comes first on PATH
    int signal = 0;                    // sent to the tool once the fakes' sentinel sleep runs
    int status = 0;                    // as a shell shows it: 128 + the signal that ended the tool
    std::string message;               // the first line of standard error, "" when it is empty
    std::vector<std::string> written;  // files of the folder the case may create or change
    // Prepares the folder beyond the copies, and checks what else the case promises.
    std::function<void(const std::string& folder)> prepare = nullptr;
    std::function<void(const std::string& folder, const ProcessResult& result)> check = nullptr;
};

void PrintTo(const HostileCase& each, std::ostream* out) { *out << each.name; }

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
        for (const char* fake : {"report.sh", "counted_report.sh", "lingering_report.sh",
                                 "waiting_report.sh", "replacing_report.sh"}) {
            copy_file(fakes + "/" + fake, folder_ + "/" + fake);
        }
        copy_file(FAKE_PROGRAM, folder_ + "/elf");
        copy_file(FIRST_PROGRAM, folder_ + "/first");
        copy_file(SECOND_PROGRAM, folder_ + "/second");
        copy_file(fixtures + "/crafted_baseline.json", folder_ + "/saved.json");
    }

    void TearDown() override {
        undo_mounts_and_modes();
        std::filesystem::remove_all(folder_);
    }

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
            environment.push_back("PATH=" + fakes +
                                  "/hanging-objdump:" + (path != nullptr ? path : ""));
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
    if (IsSkipped() || HasFatalFailure()) {
        return;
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
    const std::string err = without_processor_warning(result.err);
    EXPECT_EQ(err.substr(0, err.find('\n')), replaced(each.message, "$D", folder_))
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

// The count cache's cases: the stand-in whose every label callgrind counts in a second, and a copy
// one byte longer (another executable to the cache), with the cache and $TMPDIR in the case's
// folder. The sentinel's fakes of fakes/waiting-tools stand in for valgrind and perf where a case
// sends its signal while they run.
const std::string counting_here = "export CCBENCH_COMPARE_CACHE=$D/cache TMPDIR=$D/tmp;";
const std::string waiting_tools = "export PATH=" + fakes + "/waiting-tools:\"$PATH\";";
const std::vector<std::string> counted_pair = {"$D/counted", "$D/other"};
const std::vector<std::string> counted_disasm = {"--disasm", "find_min", "--sampled-runs", "0"};
const std::string one_run_warning =
    "ccbench-compare: warning: with 1 runs of each executable no row can show a clear difference; "
    "--runs 9 or more can";

void prepare_counting(const std::string& folder) {
    copy_file(COUNTED_PROGRAM, folder + "/counted");
    copy_file(COUNTED_PROGRAM, folder + "/other");
    std::ofstream(folder + "/other", std::ios::app) << '\n';
    mkdir((folder + "/cache").c_str(), 0755);
    mkdir((folder + "/tmp").c_str(), 0755);
}

// The cache entry of one of the case's executables, by the SHA-256 of its content.
std::string entry_of(const std::string& folder, const std::string& name) {
    const ProcessResult hash = run_process({find_on_path("sha256sum"), folder + "/" + name});
    return folder + "/cache/" + hash.out.substr(0, 64) + ".instructions.callgrind";
}

// A whole profile of the stand-in, as its counting run writes it.
std::string profile_of_counted(const std::string& folder) {
    const std::string path = folder + "/whole.callgrind";
    std::vector<std::string> argv = {find_on_path("valgrind")};
    const std::vector<std::string> options = callgrind_options(CountMode::instructions, path);
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(folder + "/counted");
    EXPECT_EQ(run_process(argv).exit_status, 0);
    const std::string text = file_text(path);
    std::remove(path.c_str());
    return text;
}

// Every name in the folder, hidden ones too.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& [name, text] : snapshot(folder)) {
        names.push_back(name);
    }
    return names;
}

// The entry holds a whole profile with every label's count.
void expect_whole_entry(const std::string& entry) {
    struct stat status {};
    ASSERT_EQ(lstat(entry.c_str(), &status), 0) << entry;
    EXPECT_TRUE(S_ISREG(status.st_mode)) << entry;
    const Result<CallgrindProfile> profile = parse_callgrind(file_text(entry), CutShort::refused);
    ASSERT_TRUE(profile) << profile.error();
    EXPECT_TRUE(label_counts(*profile, false).counted) << entry;
}

// Whether a process's command line holds `text` anywhere: a counting run in the case's folder.
bool runs_mentioning(const std::string& text) {
    DIR* proc = opendir("/proc");
    bool found = false;
    for (dirent* entry; !found && proc != nullptr && (entry = readdir(proc)) != nullptr;) {
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') {
            found = file_text(std::string("/proc/") + entry->d_name + "/cmdline").find(text) !=
                    std::string::npos;
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return found;
}

// The comparison's JSON (null when there is none): each executable's instructions per call of the
// last row ("flops"), 0 without counts, and its notes.
std::vector<double> flops_counts(const JsonValue& json) {
    std::vector<double> counts;
    const JsonValue* executables = json.find("executables");
    for (const JsonValue& executable :
         executables != nullptr ? executables->array : std::vector<JsonValue>{}) {
        const JsonValue* labels = executable.find("counts")->find("labels");
        counts.push_back(labels->array.size() == label_count
                             ? labels->array.back().find("instructions_per_call")->number
                             : 0);
    }
    return counts;
}

constexpr double flops_per_call = counted_rows[10].instructions;

// A lock on a folder, as a counting run in progress holds one on its own: held by this test
// process until the case's check lets it go.
int held_lock = -1;

// Makes `name` in `folder` look like the folder of a counting run that began an hour ago.
void make_old_run_folder(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    mkdir(path.c_str(), 0700);
    std::ofstream(path + "/callgrind.out") << "version: 1\n";
    const timespec hour_ago[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, path.c_str(), hour_ago, 0);
}

// A store of comparisons at `path`: the second comparison of the first-version fixture stored
// anew, in write-ahead-log mode as the tool keeps every store.
void make_store(const std::string& path) {
    const Result<StoredComparison> stored =
        read_stored_comparison(fixtures + "/store-v1.sqlite", 2);
    ASSERT_TRUE(stored) << stored.error();
    const Result<std::int64_t> id = store_comparison(path, *stored);
    ASSERT_TRUE(id) << id.error();
}

// Makes `path`, a file or a folder, one the system refuses to write: its write bits off, and for
// root, whom they do not stop, a read-only bind mount of it onto itself (skipped where root
// cannot mount).
void make_read_only(const std::string& path) {
    if (geteuid() != 0) {
        struct stat status {};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        ASSERT_EQ(chmod(path.c_str(), status.st_mode & 07555), 0);
        write_bits_taken.push_back(path);
        return;
    }
    if (mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "no bind mount can be made here (" << std::strerror(errno) << ")";
    }
    mounted.push_back(path);
    ASSERT_EQ(mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
}

// What the system says to a write of a read-only store: the mount's refusal for root, the mode's
// for anyone else.
const std::string read_only_reason = geteuid() == 0 ? "Read-only file system" : "Permission denied";

void store_in_read_only_folder(const std::string& folder) {
    make_store(folder + "/store.db");
    make_read_only(folder);
}

void read_only_store(const std::string& folder) {
    make_store(folder + "/store.db");
    make_read_only(folder + "/store.db");
}

// A small file system of its own in $D/disk (only root, or a user with CAP_SYS_ADMIN, can mount
// one), with a store in it where asked, then filled to its last page but `room` pages of 4 KiB.
void make_full_disk(const std::string& folder, bool with_store, off_t room) {
    const std::string disk = folder + "/disk";
    ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
        GTEST_SKIP() << "no small file system can be mounted here (" << std::strerror(errno)
                     << "): the full disk needs root";
    }
    mounted.push_back(disk);
    if (with_store) {
        make_store(disk + "/store.db");
    }
    const int filler = open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(filler, 0);
    const std::string page(4096, 'x');
    while (write(filler, page.data(), page.size()) > 0) {
    }
    const off_t size = lseek(filler, 0, SEEK_END);
    EXPECT_EQ(ftruncate(filler, std::max<off_t>(0, size - room * 4096)), 0);
    close(filler);
}

// The disk of make_full_disk holds `names` and nothing else, and its store is whole.
void expect_on_disk(const std::string& folder, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names_in(folder + "/disk"), names);
    if (std::find(names.begin(), names.end(), "store.db") != names.end()) {
        const Result<std::vector<StoredComparison>> stored =
            read_stored_comparisons(folder + "/disk/store.db");
        ASSERT_TRUE(stored) << stored.error();
        EXPECT_EQ(stored->size(), 1u);
    }
}

// The model's cases: the stand-ins whose hot loops are known (inc's in increment, cmin's in
// find_min) as $D/hot and $D/hotter, and the llvm-mca of fakes/absurd-mca first on PATH, with the
// figures the case's `settings` give it.
void prepare_hot_loops(const std::string& folder) {
    copy_file(HOT_SPOT_PROGRAM, folder + "/hot");
    copy_file(HOT_SPOT_SLOWER_PROGRAM, folder + "/hotter");
}

std::string absurd_mca(const std::string& settings) {
    return "export PATH=" + fakes + "/absurd-mca:\"$PATH\" " + settings + ";";
}

const std::vector<std::string> code_of_hot_loops = {"--code", "--no-count", "--sampled-runs",
                                                    "1",      "$D/hot",     "$D/hotter"};

// The text with its wrapped lines joined: each note on one line.
std::string unwrapped(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The words of `label`'s row in --code's table of the hot loops: label, then per build its loop,
// cycles, iterations and ticks.
std::vector<std::string> loop_row(const std::string& text, const std::string& label) {
    std::istringstream lines(
        text.substr(std::min(text.find("hottest loop of each row"), text.size())));
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, label.size() + 1, label + " ") == 0) {
            std::istringstream words(line);
            std::vector<std::string> row;
            for (std::string word; words >> word;) {
                row.push_back(word);
            }
            return row;
        }
    }
    return {};
}

// Both builds' cmin(0) loop shows no cycles, and the notes under the table say why.
std::function<void(const std::string&, const ProcessResult&)> not_modelled(
    std::vector<std::string> notes) {
    return [notes](const std::string&, const ProcessResult& result) {
        const std::vector<std::string> row = loop_row(result.out, "cmin(0)");
        ASSERT_EQ(row.size(), 9u) << result.out;
        EXPECT_EQ(row[2], "-") << result.out;
        EXPECT_EQ(row[6], "-") << result.out;
        for (const std::string& note : notes) {
            EXPECT_NE(unwrapped(result.out).find(note), std::string::npos) << note << "\n"
                                                                           << result.out;
        }
    };
}

// The crafted baseline with counts for every label, in label order but for the first two, which
// change places.
void prepare_counts_out_of_place(const std::string& folder) {
    std::string labels;
    for (std::size_t label = 0; label < label_count; ++label) {
        const std::size_t place = label < 2 ? 1 - label : label;
        labels += std::string(label > 0 ? ", " : "") + "{\"label\": \"" + report_labels[place] +
                  "\", \"calls\": 1000, \"instructions\": " + std::to_string(1000 * (place + 2)) +
                  "}";
    }
    std::ofstream(folder + "/swapped.json")
        << replaced(file_text(folder + "/saved.json"), "\"code\": {",
                    "\"counts\": {\"problem\": \"\", \"simulated\": false, \"labels\": [" + labels +
                        "]}, \"code\": {");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileUse,
    ::testing::Values(
        // A stream named as an output is written through the stream, after the table.
        HostileCase{"JsonToStandardOutput",
                    with({"--runs", "9", "--json", "/dev/stdout"}),
                    ">$D/out.txt",
                    false,
                    0,
                    0,
                    "",
                    {"out.txt"},
                    nullptr,
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string text = file_text(folder + "/out.txt");
                        EXPECT_EQ(text.compare(0, 16, "ccbench-compare "), 0) << text;
                        EXPECT_NE(text.find("\ngeomean "), std::string::npos);
                        EXPECT_GT(text.find("\"schema\""), text.find("\ngeomean ")) << text;
                    }},
        HostileCase{"CsvThroughProcSelfFd",
                    with({"--runs", "9", "--csv", "/proc/self/fd/1"}),
                    ">$D/out.txt",
                    false,
                    0,
                    0,
                    "",
                    {"out.txt"},
                    nullptr,
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string text = file_text(folder + "/out.txt");
                        EXPECT_EQ(text.compare(0, 16, "ccbench-compare "), 0) << text;
                        EXPECT_GT(text.find("\nlabel,role,path,"), text.find("\ngeomean "));
                    }},
        // Two outputs through one stream follow one another: nothing is lost, so both may.
        HostileCase{"JsonAndCsvThroughOneStream",
                    with({"--runs", "9", "--json", "/dev/stdout", "--csv", "$D/out.txt"}),
                    ">$D/out.txt",
                    false,
                    0,
                    0,
                    "",
                    {"out.txt"},
                    nullptr,
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string text = file_text(folder + "/out.txt");
                        const std::size_t json = text.find("\"schema\"");
                        EXPECT_GT(json, text.find("\ngeomean ")) << text;
                        EXPECT_GT(text.find("\nlabel,role,path,"), json) << text;
                        EXPECT_NE(text.find("\nlabel,role,path,"), std::string::npos) << text;
                    }},
        HostileCase{"JsonToStandardError",
                    with({"--runs", "9", "--json", "/dev/stderr"}),
                    "",
                    false,
                    0,
                    0,
                    "{",
                    {},
                    nullptr,
                    [](const std::string&, const ProcessResult& result) {
                        EXPECT_EQ(result.out.compare(0, 16, "ccbench-compare "), 0);
                    }},
        // A standard output that cannot be written is a failure in every mode. The code modes count
        // nothing and run nothing under perf here: what fails is the writing, whatever was
        // measured before it.
        HostileCase{"TableToAFullDevice", with({"--runs", "9"}), ">/dev/full", false, 0, 1,
                    "ccbench-compare: standard output cannot be written: No space left on device"},
        HostileCase{"TableToAClosedStream", with({"--runs", "9"}), ">&-", false, 0, 1,
                    "ccbench-compare: standard output cannot be written: Bad file descriptor"},
        // The JSON still holds every run when the table is lost.
        HostileCase{"TableLostJsonKept",
                    with({"--runs", "9", "--json", "$D/new.json"}),
                    ">/dev/full",
                    false,
                    0,
                    1,
                    "ccbench-compare: standard output cannot be written: No space left on device",
                    {"new.json"}},
        HostileCase{"CodeToAFullDevice",
                    {"--no-count", "--sampled-runs", "0", "--code", "$D/first", "$D/second"},
                    ">/dev/full",
                    false,
                    0,
                    1,
                    "ccbench-compare: standard output cannot be written: No space left on device"},
        HostileCase{"DisasmToAClosedStream",
                    {"--disasm", "find_min", "--no-count", "--sampled-runs", "0", "$D/first",
                     "$D/second"},
                    ">&-",
                    false,
                    0,
                    1,
                    "ccbench-compare: standard output cannot be written: Bad file descriptor"},
        HostileCase{"HelpToAFullDevice",
                    {"--help"},
                    ">/dev/full",
                    false,
                    0,
                    1,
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
                    with({"--svg", "$D/link"}, {"$D/counted_report.sh", "$D/report.sh"}),
                    "",
                    false,
                    0,
                    2,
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
                    with({"--runs", "9"}, {"$D/lingering_report.sh", "$D/report.sh"}), "", false, 0,
                    0, ""},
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
        HostileCase{"InterruptDuringCode",
                    {"--code", "$D/first", "$D/second"},
                    "",
                    true,
                    SIGINT,
                    128 + SIGINT,
                    ""},
        HostileCase{"TerminateDuringDisasm",
                    {"--disasm", "find_min", "$D/first", "$D/second"},
                    "",
                    true,
                    SIGTERM,
                    128 + SIGTERM,
                    ""},
        HostileCase{"QuitDuringCode",
                    {"--code", "$D/first", "$D/second"},
                    "",
                    true,
                    SIGQUIT,
                    128 + SIGQUIT,
                    ""},
        // Text from a saved file reaches the terminal escaped: no colour, no forged line.
        HostileCase{"CraftedSavedBaseline",
                    {"--runs", "9", "--load", "$D/saved.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    0,
                    "",
                    {},
                    nullptr,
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
        HostileCase{"LoadADirectory",
                    {"--load", "$D", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D: cannot be read: it is a directory"},
        HostileCase{"LoadAMissingFile",
                    {"--load", "$D/missing.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/missing.json: cannot be read: No such file or directory"},
        HostileCase{"LoadAnEndlessDevice",
                    {"--load", "/dev/zero", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: /dev/zero: larger than 64 MiB, more than is read"},
        HostileCase{"PageIntoProc",
                    with({"--html", "/proc/version"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "", false, 0, 1,
                    "ccbench-compare: /proc/version: cannot be written: its folder /proc is on the "
                    "kernel's proc file system, where no new file can be made (an output is first "
                    "written beside its place)"},
        // The count cache: an entry is used only when it is a regular file holding a whole
        // profile with every label's count; anything else is counted again and replaced, and the
        // counting runs leave no folder behind, whatever ends them. A junk line, and a whole
        // profile of another program, without a label's count:
        HostileCase{"JunkOrAForeignProfileInACacheEntry",
                    with({"--runs", "1", "--json", "$D/out.json"}, counted_pair),
                    counting_here,
                    false,
                    0,
                    0,
                    one_run_warning,
                    {"out.json"},
                    [](const std::string& folder) {
                        prepare_counting(folder);
                        std::ofstream(entry_of(folder, "counted")) << "precious\n";
                        std::ofstream(entry_of(folder, "other"))
                            << "events: Ir\nfn=main\n5 3\ntotals: 3\n";
                    },
                    [](const std::string& folder, const ProcessResult&) {
                        const JsonValue json = json_in(folder + "/out.json");
                        EXPECT_EQ(flops_counts(json),
                                  (std::vector<double>{flops_per_call, flops_per_call}));
                        const std::string counted = entry_of(folder, "counted");
                        const std::string other = entry_of(folder, "other");
                        for (const std::string& note :
                             {"counts of " + folder + "/counted: the cache entry " + counted +
                                  " cannot be used (not a whole callgrind profile: line 1: a body "
                                  "line before the \"events:\" line), so it was counted again\n",
                              "counts of " + folder + "/other: the cache entry " + other +
                                  " cannot be used (the profile has 0 measurements, not one per "
                                  "label (11)), so it was counted again\n"}) {
                            EXPECT_NE(notes_in(json).find(note), std::string::npos)
                                << notes_in(json);
                        }
                        expect_whole_entry(counted);
                        expect_whole_entry(other);
                    }},
        // Counted in parallel: the damaged entry's thread must not end the tool while the other
        // build's counting run goes on.
        HostileCase{"JunkInACacheEntryBesideACountingRun",
                    with(counted_disasm, counted_pair),
                    counting_here,
                    false,
                    0,
                    0,
                    "",
                    {},
                    [](const std::string& folder) {
                        prepare_counting(folder);
                        std::ofstream(entry_of(folder, "counted")) << "fn";
                    },
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_FALSE(runs_mentioning(folder)) << "a counting run outlived the tool";
                        EXPECT_NE(result.out.find("A: 4418 instructions executed; B:"),
                                  std::string::npos)
                            << result.out;
                        expect_whole_entry(entry_of(folder, "counted"));
                    }},
        // Cut in the middle of the last row's cost, as a full disk leaves a profile: read as it
        // stands, "flops" would make a tenth of its instructions.
        HostileCase{"CacheEntryCutInItsLastCost",
                    with({"--runs", "1", "--json", "$D/out.json"}, counted_pair),
                    counting_here,
                    false,
                    0,
                    0,
                    one_run_warning,
                    {"out.json"},
                    [](const std::string& folder) {
                        prepare_counting(folder);
                        const std::string whole = profile_of_counted(folder);
                        const std::size_t call =
                            whole.find("calls=",
                                       whole.find("root_search", whole.find("measure_flops")));
                        const std::size_t cost = whole.find('\n', call) + 1;
                        const std::size_t number = whole.rfind(' ', whole.find('\n', cost)) + 1;
                        ASSERT_LT(number, whole.find('\n', cost) - 1) << whole.substr(cost, 80);
                        std::ofstream(entry_of(folder, "counted")) << whole.substr(0, number + 1);
                    },
                    [](const std::string& folder, const ProcessResult&) {
                        const JsonValue json = json_in(folder + "/out.json");
                        EXPECT_EQ(flops_counts(json),
                                  (std::vector<double>{flops_per_call, flops_per_call}));
                        EXPECT_NE(notes_in(json).find("cannot be used (not a whole callgrind "
                                                      "profile: cut short: its last line has no "
                                                      "newline)"),
                                  std::string::npos)
                            << notes_in(json);
                        expect_whole_entry(entry_of(folder, "counted"));
                    }},
        // callgrind on a full disk ends well and says nothing: its profile is cut short.
        HostileCase{"ProfileCutShortByCallgrind",
                    with(counted_disasm, counted_pair),
                    counting_here + " export PATH=" + fakes + "/cutting-valgrind:\"$PATH\";",
                    false,
                    0,
                    0,
                    "",
                    {},
                    prepare_counting,
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_NE(result.out.find("wrote a profile that cannot be used: not a "
                                                  "whole callgrind profile: cut short: its last "
                                                  "line has no newline"),
                                  std::string::npos)
                            << result.out;
                        EXPECT_EQ(names_in(folder + "/cache"), std::vector<std::string>{});
                    }},
        // Only a regular file is read as an entry: opening a FIFO would wait for ever.
        HostileCase{"FifoAtACacheEntry",
                    with(counted_disasm, counted_pair),
                    counting_here,
                    false,
                    0,
                    0,
                    "",
                    {},
                    [](const std::string& folder) {
                        prepare_counting(folder);
                        ASSERT_EQ(mkfifo(entry_of(folder, "counted").c_str(), 0600), 0);
                    },
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_NE(result.out.find("A: 4418 instructions executed; B:"),
                                  std::string::npos)
                            << result.out;
                        expect_whole_entry(entry_of(folder, "counted"));
                    }},
        // A cache that cannot keep anything (a path through a regular file; a folder, like a
        // read-only one, where no folder can be made, as root too): counted in $TMPDIR, said so.
        HostileCase{"CacheUnderARegularFile",
                    with({"--runs", "1", "--json", "$D/out.json"}, counted_pair),
                    "export CCBENCH_COMPARE_CACHE=$D/file/cache TMPDIR=$D/tmp;",
                    false,
                    0,
                    0,
                    one_run_warning,
                    {"out.json"},
                    [](const std::string& folder) {
                        prepare_counting(folder);
                        std::ofstream(folder + "/file") << "not a folder\n";
                    },
                    [](const std::string& folder, const ProcessResult&) {
                        const JsonValue json = json_in(folder + "/out.json");
                        EXPECT_EQ(flops_counts(json),
                                  (std::vector<double>{flops_per_call, flops_per_call}));
                        EXPECT_NE(notes_in(json).find(
                                      "counts of " + folder +
                                      "/other: not kept in the cache (no "
                                      "folder can be made in it: " +
                                      folder +
                                      "/file/cache: Not a directory), so they are counted again "
                                      "next time\n"),
                                  std::string::npos)
                            << notes_in(json);
                        EXPECT_EQ(names_in(folder + "/tmp"), std::vector<std::string>{});
                    }},
        HostileCase{"CacheWhereNoFolderCanBeMade",
                    with(counted_disasm, counted_pair),
                    "export CCBENCH_COMPARE_CACHE=/proc TMPDIR=$D/tmp;",
                    false,
                    0,
                    0,
                    "",
                    {},
                    prepare_counting,
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_NE(result.out.find("A: 4418 instructions executed; B:"),
                                  std::string::npos)
                            << result.out;
                        EXPECT_EQ(names_in(folder + "/tmp"), std::vector<std::string>{});
                    }},
        // A signal while the counting runs write, or while perf samples: their folders go too.
        HostileCase{"TerminateDuringCounting",
                    with(counted_disasm, counted_pair),
                    counting_here + waiting_tools,
                    false,
                    SIGTERM,
                    128 + SIGTERM,
                    "",
                    {},
                    prepare_counting,
                    [](const std::string& folder, const ProcessResult&) {
                        EXPECT_EQ(names_in(folder + "/cache"), std::vector<std::string>{});
                        EXPECT_EQ(names_in(folder + "/tmp"), std::vector<std::string>{});
                    }},
        HostileCase{"TerminateDuringSampling",
                    {"--code", "$D/counted", "$D/other"},
                    counting_here + waiting_tools,
                    false,
                    SIGTERM,
                    128 + SIGTERM,
                    "",
                    {},
                    prepare_counting,
                    [](const std::string& folder, const ProcessResult&) {
                        EXPECT_EQ(names_in(folder + "/tmp"), std::vector<std::string>{});
                    }},
        // What a run killed outright left is removed by the next; a folder in use is not.
        HostileCase{"StaleCountingFolders",
                    with(counted_disasm, counted_pair),
                    counting_here,
                    false,
                    0,
                    0,
                    "",
                    {},
                    [](const std::string& folder) {
                        prepare_counting(folder);
                        make_old_run_folder(folder + "/cache", ".ccbench-count.dead01");
                        make_old_run_folder(folder + "/tmp", ".ccbench-count.dead02");
                        make_old_run_folder(folder + "/cache", ".ccbench-count.live01");
                        held_lock = open((folder + "/cache/.ccbench-count.live01").c_str(),
                                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                        ASSERT_EQ(flock(held_lock, LOCK_EX), 0);
                    },
                    [](const std::string& folder, const ProcessResult&) {
                        close(held_lock);
                        const std::size_t cache = folder.size() + 7;
                        std::vector<std::string> kept = {".ccbench-count.live01",
                                                         entry_of(folder, "counted").substr(cache),
                                                         entry_of(folder, "other").substr(cache)};
                        std::sort(kept.begin(), kept.end());
                        EXPECT_EQ(names_in(folder + "/cache"), kept);
                        EXPECT_EQ(names_in(folder + "/tmp"), std::vector<std::string>{});
                    }},
        HostileCase{"SymbolTablePastTheEnd",
                    {"--code", "$D/damaged", "$D/first"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/damaged: the file is damaged: its symbol table lies "
                    "outside the file",
                    {},
                    [](const std::string& folder) {
                        copy_file(folder + "/first", folder + "/damaged");
                        claim_a_huge_symbol_table(folder + "/damaged");
                    }},
        // An option given twice, options that contradict each other, a gate that could not
        // fail: refused before any run (a run of counted_report.sh would leave its count), no
        // file written.
        HostileCase{"JsonGivenTwice",
                    with({"--json", "$D/r1.json", "--json", "$D/r2.json"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "", false, 0, 2,
                    "ccbench-compare: --json is given twice; give each option once"},
        HostileCase{"CountFullAndNoCount",
                    with({"--count", "full", "--no-count"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "", false, 0, 2,
                    "ccbench-compare: --count and --no-count cannot be combined: one asks for "
                    "counts, the other for none"},
        HostileCase{"GateWithTooFewRounds",
                    with({"--runs", "8", "--fail-if-slower", "1.05", "--json", "$D/gate.json"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "", false, 0, 2,
                    "ccbench-compare: --fail-if-slower cannot fail with --runs 8: with so few "
                    "rounds no row can show a clear difference; give --runs 9 or more, or no "
                    "--runs for the stopping rule"},
        // A saved baseline of 6 runs against 3 new ones: no row can show a difference, so the
        // gate is undecided, with its own status, in every rendering that shows it.
        HostileCase{"GateUndecidedOnTooFewRuns",
                    {"--runs", "3", "--no-count", "--sampled-runs", "0", "--fail-if-slower", "1.05",
                     "--markdown", "$D/gate.md", "--html", "$D/gate.html", "--load",
                     "$D/saved.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    4,
                    "ccbench-compare: warning: with 3 runs of each executable no row can show a "
                    "clear difference; --runs 6 or more can",
                    {"gate.md", "gate.html"},
                    nullptr,
                    [](const std::string& folder, const ProcessResult& result) {
                        const std::string outcome =
                            "--fail-if-slower 1.050: undecided, not passed: no row is clearly "
                            "slower than the baseline (A) by more than that, but with so few runs "
                            "no row of B can show a clear difference, so the gate could not have "
                            "failed";
                        EXPECT_NE(result.err.find("\nccbench-compare: --fail-if-slower 1.050: "
                                                  "undecided, not passed: with so few runs no "
                                                  "row of B can show a clear difference, so the "
                                                  "gate could not have failed\n"),
                                  std::string::npos)
                            << result.err;
                        std::string table = result.out;
                        for (std::size_t at; (at = table.find("\n    ")) != std::string::npos;) {
                            table.replace(at, 5, " ");
                        }
                        for (const std::string& text : {table, file_text(folder + "/gate.md"),
                                                        file_text(folder + "/gate.html")}) {
                            EXPECT_NE(text.find(outcome), std::string::npos) << text;
                            EXPECT_EQ(text.find("passed,"), std::string::npos) << text;
                        }
                    }},
        // What the comparison reads and writes. A saved comparison is read as a reviewer's
        // reader would read it: a member given twice is refused, not read as the first or last.
        HostileCase{"LoadAMemberGivenTwice",
                    {"--load", "$D/twice.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/twice.json: not valid JSON: line 2: the member "
                    "\"schema\" is given twice in one object",
                    {},
                    [](const std::string& folder) {
                        std::ofstream(folder + "/twice.json")
                            << replaced(file_text(folder + "/saved.json"),
                                        "\"schema\": ", "\"schema\": \"other\", \"schema\": ");
                    }},
        // A digest or a time that the tool would not have written, refused as the store's
        // reader refuses them.
        HostileCase{"LoadADigestNotHexadecimal",
                    {"--load", "$D/digest.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/digest.json: its baseline's SHA-256 is not 64 lower-case "
                    "hexadecimal digits",
                    {},
                    [](const std::string& folder) {
                        std::ofstream(folder + "/digest.json")
                            << replaced(file_text(folder + "/saved.json"), "\"measured_at\": ",
                                        "\"sha256\": \"ABC\", \"measured_at\": ");
                    }},
        HostileCase{"LoadATimeThatIsNoTime",
                    {"--load", "$D/time.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/time.json: its baseline's time (measured_at) is not a UTC "
                    "time YYYY-MM-DDThh:mm:ssZ",
                    {},
                    [](const std::string& folder) {
                        std::ofstream(folder + "/time.json")
                            << replaced(file_text(folder + "/saved.json"),
                                        "\"measured_at\": \"2026-12-22T08:39:19Z\"",
                                        "\"measured_at\": \"garbage\"");
                    }},
        // Counts with no call of a kernel are damaged: never "0 instructions per call".
        HostileCase{"LoadCountsWithoutCalls",
                    {"--load", "$D/counted.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/counted.json: the counts of its baseline for cmin(0) are "
                    "damaged: no call of its kernel",
                    {},
                    [](const std::string& folder) {
                        std::string labels;
                        for (std::size_t label = 0; label < label_count; ++label) {
                            labels += std::string(label > 0 ? ", " : "") + "{\"label\": \"" +
                                      report_labels[label] +
                                      "\", \"calls\": " + (label == 3 ? "0" : "1000") +
                                      ", \"instructions\": 5000}";
                        }
                        std::ofstream(folder + "/counted.json")
                            << replaced(file_text(folder + "/saved.json"), "\"code\": {",
                                        "\"counts\": {\"problem\": \"\", \"simulated\": false, "
                                        "\"labels\": [" +
                                            labels + "]}, \"code\": {");
                    }},
        // An entry of a per-label array in another label's place would give the row another's
        // figures: refused, naming the entry.
        HostileCase{"LoadCountsOutOfPlace",
                    {"--load", "$D/swapped.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/swapped.json: its entry executables[0].counts.labels[0] "
                    "is labelled \"vinc\" where \"inc\" belongs",
                    {},
                    prepare_counts_out_of_place},
        HostileCase{"LoadFiguresOutOfPlace",
                    {"--load", "$D/swapped.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/swapped.json: its entry executables[0].figures[0] is "
                    "labelled \"vinc\" where \"inc\" belongs",
                    {},
                    [](const std::string& folder) {
                        std::string text = file_text(folder + "/saved.json");
                        text = replaced(text, "\"label\": \"inc\"", "\"label\": \"was inc\"");
                        text = replaced(text, "\"label\": \"vinc\"", "\"label\": \"inc\"");
                        std::ofstream(folder + "/swapped.json")
                            << replaced(text, "\"label\": \"was inc\"", "\"label\": \"vinc\"");
                    }},
        // Far more runs than a comparison makes (90000, where --runs takes at most 10000), in a
        // few MB of text: refused before they take memory by the hundred bytes each.
        HostileCase{"LoadMoreValuesThanAComparisonHolds",
                    {"--load", "$D/many.json", "$D/report.sh"},
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/many.json: more than 1000000 JSON values, more than a "
                    "saved comparison holds (10000 runs, the most --runs takes, of six "
                    "executables); not read",
                    {},
                    [](const std::string& folder) {
                        std::string runs;
                        for (int run = 0; run < 90000; ++run) {
                            runs += std::string(run > 0 ? "," : "") + "[1,2,3,4,5,6,7,8,9,10,11]";
                        }
                        const std::string text = file_text(folder + "/saved.json");
                        const std::size_t start = text.find("\"runs\": [", text.find("\"role\""));
                        const std::size_t end = text.find("\"code\"", start);
                        ASSERT_NE(end, std::string::npos);
                        std::ofstream(folder + "/many.json") << text.substr(0, start) +
                                                                    "\"runs\": [" + runs + "],\n" +
                                                                    text.substr(end);
                    }},
        // llvm-mca's figures that are no cost of the loop are not shown as cycles: the loop is
        // not modelled, and the note says why.
        HostileCase{"ModelOfInfiniteCycles",
                    code_of_hot_loops,
                    absurd_mca("FAKE_MCA_CYCLES=inf"),
                    false,
                    0,
                    0,
                    "",
                    {},
                    prepare_hot_loops,
                    not_modelled({"cmin(0), A: not modelled: llvm-mca gave inf cycles per "
                                  "iteration, not a finite positive number.",
                                  "cmin(0), B: not modelled: llvm-mca gave inf cycles per "
                                  "iteration, not a finite positive number."})},
        HostileCase{"ModelOfNoCycles",
                    code_of_hot_loops,
                    absurd_mca("FAKE_MCA_CYCLES=0"),
                    false,
                    0,
                    0,
                    "",
                    {},
                    prepare_hot_loops,
                    not_modelled({"cmin(0), A: not modelled: llvm-mca gave 0 cycles per "
                                  "iteration, not a finite positive number."})},
        HostileCase{"ModelOfAQuadrillionCycles",
                    code_of_hot_loops,
                    absurd_mca("FAKE_MCA_CYCLES=1000000000000000000"),
                    false,
                    0,
                    0,
                    "",
                    {},
                    prepare_hot_loops,
                    not_modelled({"cmin(0), A: not modelled: llvm-mca gave 1e+15 cycles per "
                                  "iteration for the loop's ",
                                  " instructions, more than 1000 for each: far more than any "
                                  "instruction it models takes."})},
        HostileCase{"ModelOfInfiniteIterations",
                    code_of_hot_loops,
                    absurd_mca("FAKE_MCA_ITERATIONS=inf"),
                    false,
                    0,
                    0,
                    "",
                    {},
                    prepare_hot_loops,
                    not_modelled({"cmin(0), A: not modelled: llvm-mca's summary gives iterations "
                                  "as inf, not a count."})},
        // What --json writes of a loop not modelled, --load reads back.
        HostileCase{
            "InfiniteCyclesSavedAndLoaded",
            {"--runs", "1", "--no-count", "--sampled-runs", "1", "--html", "$D/page.html", "--json",
             "$D/out.json", "$D/hot", "$D/hotter"},
            absurd_mca("FAKE_MCA_CYCLES=inf"),
            false,
            0,
            0,
            one_run_warning,
            {"page.html", "out.json"},
            prepare_hot_loops,
            [](const std::string& folder, const ProcessResult&) {
                const JsonValue json = json_in(folder + "/out.json");
                const JsonValue* loops = json.find("executables")->array.at(0).find("hot_loops");
                ASSERT_NE(loops, nullptr);
                ASSERT_EQ(loops->type, JsonValue::Type::object);
                EXPECT_EQ(loops->find("labels")->array.at(3).find("model")->find("problem")->string,
                          "llvm-mca gave inf cycles per iteration, not a finite positive number");
                const ProcessResult loaded =
                    run_process({tool, "--runs", "1", "--no-count", "--sampled-runs", "0", "--load",
                                 folder + "/out.json", folder + "/report.sh"});
                EXPECT_EQ(loaded.exit_status, 0) << describe(loaded);
            }},
        // A hung llvm-mca waits out its limit once: no later loop is given to it, and the notes
        // say so.
        HostileCase{"HungModelRunsOnce",
                    code_of_hot_loops,
                    absurd_mca("FAKE_MCA_CYCLES=hang FAKE_MCA_LOG=$D/mca.log"),
                    false,
                    0,
                    0,
                    "",
                    {"mca.log"},
                    prepare_hot_loops,
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_EQ(file_text(folder + "/mca.log"),
                                  "--version\n-mtriple=x86_64-unknown-linux-gnu\n");
                        not_modelled({"inc, A: not modelled: " + fakes +
                                          "/absurd-mca/llvm-mca-14 did not finish within 10 s; no "
                                          "later loop is modelled.",
                                      "cmin(0), A: not modelled: llvm-mca did not finish within "
                                      "10 s on an earlier loop, so it was not run again.",
                                      "cmin(0), B: not modelled: llvm-mca did not finish within "
                                      "10 s on an earlier loop, so it was not run again."})(folder,
                                                                                            result);
                    }},
        // A loaded path that a spreadsheet would read as a formula, with a NUL and escapes in it,
        // reaches the CSV as one quoted text cell.
        HostileCase{"CsvOfAFormulaPath",
                    {"--runs", "9", "--csv", "$D/out.csv", "--load", "$D/formula.json",
                     "$D/report.sh"},
                    "",
                    false,
                    0,
                    0,
                    "",
                    {"out.csv"},
                    [](const std::string& folder) {
                        std::ofstream(folder + "/formula.json")
                            << replaced(file_text(folder + "/saved.json"), "\"/opt/build\\u001b",
                                        "\"=cmd|' /C calc'!A0\\u0000\\u001b");
                    },
                    [](const std::string& folder, const ProcessResult&) {
                        const std::string csv = file_text(folder + "/out.csv");
                        EXPECT_EQ(csv.find('\0'), std::string::npos);
                        EXPECT_EQ(csv.find('\x1b'), std::string::npos);
                        EXPECT_NE(csv.find("\ninc,baseline,\"'=cmd|' /C calc'!A0\\x00\\e[31m/"
                                           "ccbench\\nflops      1.000  forged line\",6,"),
                                  std::string::npos)
                            << csv;
                    }},
        // A good store where nothing may be written (a read-only folder, file or mount, a full
        // disk) is read all the same, and nothing is left beside it.
        HostileCase{"HistoryOfAStoreInAReadOnlyFolder",
                    {"--history", "$D/store.db"},
                    "",
                    false,
                    0,
                    0,
                    "",
                    {},
                    store_in_read_only_folder,
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_EQ(result.out.substr(0, result.out.find(',')),
                                  "ccbench-compare history of " + folder +
                                      "/store.db: 1 of 1 stored comparisons");
                    }},
        HostileCase{"BaselineFromAStoreInAReadOnlyFolder",
                    {"--no-count", "--baseline-from", "$D/store.db:first", "$D/report.sh"},
                    "",
                    false,
                    0,
                    0,
                    "",
                    {},
                    store_in_read_only_folder,
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_NE(result.out.find("loaded    from " + folder +
                                                  "/store.db, comparison 1 (tag v1-second)"),
                                  std::string::npos)
                            << result.out;
                    }},
        HostileCase{"HistoryOfAReadOnlyStore",
                    {"--history", "$D/store.db", "--tag", "v1-second"},
                    "",
                    false,
                    0,
                    0,
                    "",
                    {},
                    read_only_store,
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_EQ(result.out.substr(0, result.out.find(',')),
                                  "ccbench-compare history of " + folder +
                                      "/store.db: 1 of 1 stored comparisons");
                    }},
        HostileCase{"HistoryOfAStoreOnAFullDisk",
                    {"--history", "$D/disk/store.db"},
                    "",
                    false,
                    0,
                    0,
                    "",
                    {},
                    [](const std::string& folder) { make_full_disk(folder, true, 0); },
                    [](const std::string& folder, const ProcessResult& result) {
                        EXPECT_EQ(result.out.substr(0, result.out.find(',')),
                                  "ccbench-compare history of " + folder +
                                      "/disk/store.db: 1 of 1 stored comparisons");
                        expect_on_disk(folder, {"filler", "store.db"});
                    }},
        // A store that cannot take a comparison is refused before any run (a run of
        // counted_report.sh would leave its count); one whose disk fills up during the runs
        // fails when it is stored, and leaves nothing new, nor a new file.
        HostileCase{"StoreIntoAReadOnlyStore",
                    with({"--store", "$D/store.db"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/store.db: cannot be written, so no comparison can be "
                    "stored in it: " +
                        read_only_reason,
                    {},
                    read_only_store},
        HostileCase{"StoreOnAFullDisk",
                    with({"--store", "$D/disk/store.db"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/disk/store.db: cannot be written, so no comparison can be "
                    "stored in it: the disk is full (No space left on device)",
                    {},
                    [](const std::string& folder) { make_full_disk(folder, true, 0); },
                    [](const std::string& folder, const ProcessResult&) {
                        expect_on_disk(folder, {"filler", "store.db"});
                    }},
        HostileCase{"NewStoreOnAFullDisk",
                    with({"--store", "$D/disk/new.db"},
                         {"$D/counted_report.sh", "$D/counted_report.sh"}),
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/disk/new.db: cannot be written, so no comparison can be "
                    "stored in it: the disk is full (No space left on device)",
                    {},
                    [](const std::string& folder) { make_full_disk(folder, false, 0); },
                    [](const std::string& folder, const ProcessResult&) {
                        expect_on_disk(folder, {"filler"});
                    }},
        // Two pages left: no room for the log's index, which SQLite begins to make.
        HostileCase{"StoreWithNoRoomForItsLog",
                    with({"--runs", "9", "--store", "$D/disk/store.db"}),
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/disk/store.db: the disk is full (disk I/O error)",
                    {},
                    [](const std::string& folder) { make_full_disk(folder, true, 2); },
                    [](const std::string& folder, const ProcessResult&) {
                        expect_on_disk(folder, {"filler", "store.db"});
                    }},
        HostileCase{"NewStoreOnADiskThatFillsUp",
                    with({"--runs", "9", "--store", "$D/disk/new.db"}),
                    "",
                    false,
                    0,
                    1,
                    "ccbench-compare: $D/disk/new.db: cannot store the comparison: the disk is "
                    "full (database or disk is full)",
                    {},
                    [](const std::string& folder) { make_full_disk(folder, false, 9); },
                    [](const std::string& folder, const ProcessResult&) {
                        expect_on_disk(folder, {"filler"});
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
