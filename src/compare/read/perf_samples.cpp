#include "perf_samples.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "child_process.h"
#include "program_code.h"
#include "report_format.h"
#include "telling_lines.h"
#include "temporary_folder.h"
#include "text.h"

namespace {

// Where perf tells whether a user may sample.
constexpr const char* paranoid_file = "/proc/sys/kernel/perf_event_paranoid";
// Longest a `perf script` of one run may take: a few seconds for a run of ccbench.
constexpr double perf_script_limit = 300;
// perf's data of each run is written into a folder of its own in $TMPDIR, named so.
const std::string perf_folder_prefix = "ccbench-compare-perf-";

// The addresses from `start` up to but not including `start + size` hold the file's bytes from
// `file_offset` on. With start 0x7000, size 0x3000 and file_offset 0x1000, address 0x7234 is byte
// 0x1234 of the file.
struct CodeMapping {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint64_t file_offset = 0;
};

// A hexadecimal number at the start of `text`, with or without "0x"; advances past it.
bool take_hex(std::string_view& text, std::uint64_t& value) {
    // std::from_chars with base 16 does not accept "0x", so it is removed first. When no digit
    // follows, the prefix is already gone from `text`; callers then give up on the whole line.
    if (text.compare(0, 2, "0x") == 0) {
        text.remove_prefix(2);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end == text.data()) {
        return false;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Removes `expected` from the start of `text`; on a mismatch `text` stays as it was.
bool take(std::string_view& text, std::string_view expected) {
    if (text.compare(0, expected.size(), expected) != 0) {
        return false;
    }
    text.remove_prefix(expected.size());
    return true;
}

// "PERF_RECORD_MMAP2 12067/12067: [0x55ae..000(0x3000) @ 0x1000 fe:00 5325541 0]: r-xp /path":
// a mapping of `path` that holds code.
bool parse_mapping(std::string_view line, const std::string& path, CodeMapping& mapping) {
    const std::size_t open = line.find(": [");
    if (open == std::string_view::npos) {
        return false;
    }
    std::string_view rest = line.substr(open + 3);
    // The pieces are taken strictly left to right, each call leaving `rest` at the next one. For
    // the line above this gives size 0x3000 and file_offset 0x1000.
    if (!take_hex(rest, mapping.start) || !take(rest, "(") || !take_hex(rest, mapping.size) ||
        !take(rest, ") @ ") || !take_hex(rest, mapping.file_offset)) {
        return false;
    }
    // Skips what lies between the offset and the closing bracket (device, inode), which the
    // mapping does not need.
    const std::size_t close = rest.find("]: ");
    if (close == std::string_view::npos) {
        return false;
    }
    rest.remove_prefix(close + 3);
    const std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) {
        return false;
    }
    const std::string_view protection = rest.substr(0, space);
    // Everything after the first space is the path, so a path with spaces still matches. The
    // comparison is exact, which is why the caller passes the path with its links resolved.
    return protection.find('x') != std::string_view::npos && rest.substr(space + 1) == path;
}

// The address the file's sections give the byte at `offset` of the file, or 0.
std::uint64_t address_of_offset(const std::vector<ElfSection>& sections, std::uint64_t offset) {
    // Sections without SHF_ALLOC have no address at run time, and SHT_NOBITS ones occupy no bytes
    // of the file, so their offsets could claim bytes of another section. For a section at offset
    // 0x1000 with address 0x401000 and size 0x500, offset 0x1234 gives 0x401234.
    for (const ElfSection& section : sections) {
        if ((section.flags & SHF_ALLOC) != 0 && section.type != SHT_NOBITS &&
            section.offset <= offset && offset - section.offset < section.size) {
            return section.address + (offset - section.offset);
        }
    }
    return 0;
}

// A name without a slash, such as "[kernel.kallsyms]", is returned whole.
std::string file_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "    55aeeaf95ac7 tree_sort (/path/ccbench)": the address, the symbol and the object.
bool parse_sample(std::string_view line, std::uint64_t& ip, std::string& place) {
    while (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    if (!take_hex(line, ip) || !take(line, " ")) {
        return false;
    }
    std::string_view symbol = line;
    std::string_view object;
    // The last " (" is the one that opens the object, since a C++ symbol may hold parentheses of
    // its own.
    const std::size_t open = line.rfind(" (");
    if (!line.empty() && line.back() == ')' && open != std::string_view::npos) {
        symbol = line.substr(0, open);
        // The 3 counts the " (" before the object and the ")" after it. "tree_sort
        // (/path/ccbench)" has 25 characters and `open` is 9, so 13 are kept: "/path/ccbench".
        object = line.substr(open + 2, line.size() - open - 3);
    } else if (!line.empty() && line.front() == '(' && line.back() == ')') {
        symbol = "";
        object = line.substr(1, line.size() - 2);
    }
    // The folder is dropped and the symbol appended: "/usr/lib/libc.so.6" with malloc becomes
    // "libc.so.6 malloc". Without a known symbol the object stands alone, and without an object
    // the symbol does.
    place = file_name(object);
    if (!symbol.empty() && symbol != "[unknown]") {
        place += (place.empty() ? "" : " ") + std::string(symbol);
    }
    if (place.size() > longest_place) {
        // The three dots count towards the limit: 157 characters and "..." make 160.
        place = place.substr(0, longest_place - 3) + "...";
    }
    return true;
}

std::string failure_text(const ProcessResult& result) {
    const std::string message = telling_line(result.err, "", Chatter::perf);
    return (result.exit_status < 0 ? "signal " + std::to_string(result.signal)
                                   : "status " + std::to_string(result.exit_status)) +
           (message.empty() ? "" : ": " + message);
}

// Runs `argv` (perf) within `limit` seconds: its standard output, or a failure naming `what`.
Result<std::string> run_perf(const std::vector<std::string>& argv, double limit, std::size_t kept,
                             const std::string& what) {
    // The C locale keeps perf's output and messages in the one form the parsing here expects.
    Result<ChildProcess> process = start_process(argv, {"LC_ALL=C"});
    if (!process) {
        return failure(argv[0] + " cannot be run: " + process.error());
    }
    Result<ProcessResult> result = process->finish(limit, kept);
    if (!result) {
        return failure(what + " could not be waited for: " + result.error());
    }
    // Tested before the exit status, so that a run stopped for taking too long is reported as such
    // and not by its status or signal.
    if (result->timed_out) {
        return failure(what + " did not finish within " + std::to_string(static_cast<int>(limit)) +
                       " s");
    }
    if (result->exit_status != 0) {
        return failure(what + " failed (" + failure_text(*result) + ")");
    }
    // Output that reaches `kept` may have been cut, so it is refused even when it is exactly that
    // long: samples missing from the end would otherwise go unnoticed. The shift turns bytes into
    // MiB, 64 << 20 giving 64.
    if (result->out.size() >= kept) {
        return failure(what + " printed more than " + std::to_string(kept >> 20) +
                       " MiB, more than is read");
    }
    return std::move(result->out);
}

// A file that cannot be read gives an empty string, which perf_permitted takes as no objection;
// perf itself then decides.
std::string read_paranoid() {
    std::ifstream file(paranoid_file);
    std::string text;
    std::getline(file, text);
    return text;
}

// The samples of one run.
Result<std::vector<TimeSample>> sample_run(const std::string& perf, const std::string& path,
                                           const std::string& data, double time_limit,
                                           const std::string& kernel_path,
                                           const std::vector<ElfSection>& sections,
                                           std::vector<Figures>& reports) {
    // -N: no copy of the executable in the user's build-id cache.
    const Result<std::string> recorded =
        run_perf({perf, "record", "-q", "-N", "-e", "cpu-clock", "-F",
                  std::to_string(sample_frequency), "-o", data, "--", path},
                 time_limit, capture_limit, "the run of " + path + " under perf record");
    if (!recorded) {
        const Status permitted = perf_permitted(read_paranoid(), geteuid() == 0);
        return failure(recorded.error() + (permitted ? "" : "; " + permitted.error()));
    }
    // perf record passes the run's standard output through: its report.
    const Result<Figures> report = check_report(*recorded);
    // A run without a valid report keeps its samples. `reports` can therefore be shorter than the
    // list of runs, and an index into one is not an index into the other.
    if (report) {
        reports.push_back(*report);
    }
    // parse_perf_script depends on these options: the mmap events supply the mappings, and the
    // three fields make up the sample lines that parse_sample takes apart.
    const Result<std::string> script =
        run_perf({perf, "script", "-i", data, "--show-mmap-events", "-F", "ip,sym,dso"},
                 perf_script_limit, largest_perf_script, "perf script on the samples of " + path);
    if (!script) {
        return failure(script.error());
    }
    return parse_perf_script(*script, kernel_path, sections);
}

// "  4934.559647262: ...": the time perf gives in nanoseconds (--ns), and the rest of the line.
bool take_time(std::string_view& line, std::int64_t& nanoseconds) {
    while (!line.empty() && line.front() == ' ') {
        line.remove_prefix(1);
    }
    std::uint64_t seconds = 0;
    const auto [dot, error] = std::from_chars(line.data(), line.data() + line.size(), seconds);
    const std::size_t at = static_cast<std::size_t>(dot - line.data());
    if (error != std::errc() || at == 0 || seconds > 1000000000ull || line.size() < at + 11 ||
        line[at] != '.' || line[at + 10] != ':') {
        return false;
    }
    std::uint64_t fraction = 0;
    const std::string_view digits = line.substr(at + 1, 9);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
    nanoseconds = static_cast<std::int64_t>(seconds * 1000000000ull + fraction);
    line.remove_prefix(at + 11);
    return true;
}

// A decimal without sign or leading zeros that fits 64 bits.
bool read_number(std::string_view word, std::uint64_t& value) {
    if (word.empty() || word.size() > 19 || (word.size() > 1 && word[0] == '0')) {
        return false;
    }
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

// A line of a keyword and exactly `count` numbers, one space apart.
bool numbers_line(std::string_view line, std::string_view keyword, std::size_t count,
                  std::vector<std::uint64_t>& values) {
    if (!take(line, keyword)) {
        return false;
    }
    values.assign(count, 0);
    for (std::size_t index = 0; index < count; ++index) {
        if (!take(line, " ")) {
            return false;
        }
        const std::size_t end = std::min(line.find(' '), line.size());
        if (!read_number(line.substr(0, end), values[index])) {
            return false;
        }
        line.remove_prefix(end);
    }
    return line.empty();
}

// What sampling a program under perf needs: perf, allowed to sample; the program's full path
// (perf names it so) and its sections; `folder` made for perf's data.
struct Sampler {
    std::string perf;
    std::string kernel_path;
    std::optional<ElfFile> elf;
};

Result<Sampler> prepare_sampling(const std::string& path, TemporaryFolder& folder) {
    Sampler sampler;
    sampler.perf = find_on_path("perf");
    if (sampler.perf.empty()) {
        return failure("perf was not found on PATH (Debian: apt-get install linux-perf)");
    }
    const Status permitted = perf_permitted(read_paranoid(), geteuid() == 0);
    if (!permitted) {
        return failure("perf may not sample here: " + permitted.error());
    }
    std::error_code error;
    sampler.kernel_path = std::filesystem::canonical(path, error).string();
    if (error) {
        return failure(path + ": " + error.message());
    }
    Result<ElfFile> elf = read_elf(path);
    if (!elf) {
        return failure(path + ": " + elf.error());
    }
    sampler.elf = std::move(*elf);
    // perf's data of a run killed outright is left behind; the next sampling removes it.
    const std::string parent = temporary_parent();
    remove_stale_folders(parent, perf_folder_prefix);
    const Status made = folder.make(parent, perf_folder_prefix);
    if (!made) {
        return failure("no folder for perf's samples: " + made.error());
    }
    return sampler;
}

}  // namespace

// A single pass over the lines, with `text` shrinking from the front. The mappings gathered so far
// are the ones a sample is tested against.
std::vector<TimeSample> parse_perf_script(std::string_view text, const std::string& executable,
                                          const std::vector<ElfSection>& sections) {
    std::vector<CodeMapping> mappings;
    std::vector<TimeSample> samples;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The last line may lack its newline; the minimum keeps the removal from going past the
        // end of the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        CodeMapping mapping;
        TimeSample sample;
        std::uint64_t ip = 0;
        // This matches both MMAP and MMAP2 records. Those of other files or without execute
        // permission are dropped here and not tried as samples.
        if (line.find("PERF_RECORD_MMAP") != std::string_view::npos) {
            if (parse_mapping(line, executable, mapping)) {
                mappings.push_back(mapping);
            }
        } else if (parse_sample(line, ip, sample.place)) {
            // The search goes on after a match, so where mappings overlap the one recorded last
            // decides the address. The test subtracts instead of adding, so `start + size` cannot
            // overflow.
            for (const CodeMapping& each : mappings) {
                if (each.start <= ip && ip - each.start < each.size) {
                    sample.in_executable = true;
                    // The place parse_sample filled in is for samples elsewhere; in the executable
                    // the address replaces it.
                    sample.place.clear();
                    sample.address =
                        address_of_offset(sections, ip - each.start + each.file_offset);
                }
            }
            samples.push_back(std::move(sample));
        }
    }
    return samples;
}

Status perf_permitted(const std::string& paranoid, bool root) {
    int level = 0;
    const std::errc error =
        std::from_chars(paranoid.data(), paranoid.data() + paranoid.size(), level).ec;
    // Text that is no number counts as permission. "3" refuses an ordinary user but not root,
    // while "2" and "-1" let both sample.
    if (root || error != std::errc() || level <= 2) {
        return {};
    }
    return failure(std::string(paranoid_file) + " is " + std::to_string(level) +
                   ", which lets only root (or a user with CAP_PERFMON) sample; run as root, or "
                   "lower it with sysctl kernel.perf_event_paranoid=2");
}

Result<SampledRuns> sample_runs(const std::string& path, unsigned runs, double time_limit) {
    TemporaryFolder folder;
    const Result<Sampler> sampler = prepare_sampling(path, folder);
    if (!sampler) {
        return failure(sampler.error());
    }
    const std::string& perf = sampler->perf;
    const std::string& kernel_path = sampler->kernel_path;
    const std::optional<ElfFile>& elf = sampler->elf;
    SampledRuns result;
    bool any = false;
    for (unsigned run = 0; run < runs; ++run) {
        Result<std::vector<TimeSample>> samples =
            sample_run(perf, path, folder.path() + "/run.data", time_limit, kernel_path,
                       elf->sections, result.reports);
        if (!samples) {
            return failure(samples.error());
        }
        any = any || !samples->empty();
        result.samples.push_back(std::move(*samples));
        ++result.runs;
    }
    if (!any) {
        return failure("perf recorded no samples in " + std::to_string(runs) + " runs of " + path);
    }
    return result;
}

std::vector<RunnerSample> parse_runner_perf_script(std::string_view text, const std::string& runner,
                                                   const std::vector<ElfSection>& sections) {
    std::vector<CodeMapping> mappings;
    std::vector<RunnerSample> samples;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        CodeMapping mapping;
        RunnerSample sample;
        std::uint64_t ip = 0;
        if (line.find("PERF_RECORD_MMAP") != std::string_view::npos) {
            if (parse_mapping(line, runner, mapping)) {
                mappings.push_back(mapping);
            }
        } else if (take_time(line, sample.time) && parse_sample(line, ip, sample.place)) {
            for (const CodeMapping& each : mappings) {
                if (each.start <= ip && ip - each.start < each.size) {
                    sample.in_runner = true;
                    sample.address =
                        address_of_offset(sections, ip - each.start + each.file_offset);
                    // The symbol alone: the object is the runner.
                    const std::size_t space = sample.place.find(' ');
                    sample.place = space == std::string::npos ? "" : sample.place.substr(space + 1);
                }
            }
            samples.push_back(std::move(sample));
        }
    }
    return samples;
}

Result<RunnerSampling> parse_sample_output(const std::string& out,
                                           const std::vector<std::size_t>& copies,
                                           std::size_t rounds) {
    RunnerSampling sampling;
    std::string_view text = out;
    std::size_t number = 0;
    std::vector<std::uint64_t> values;
    const auto next = [&](std::string_view& line) {
        ++number;
        return next_line(text, line);
    };
    const auto wrong = [&](const std::string& expected, std::string_view line) {
        return failure("the kernel runner's sampling printed " +
                       quoted(std::string(line.substr(0, 200))) + " where " + expected +
                       " should be (line " + std::to_string(number) + ")");
    };
    for (std::size_t round = 0; round < rounds; ++round) {
        for (std::size_t label = 0; label < label_count; ++label) {
            for (const std::size_t copy : copies) {
                std::string_view line;
                const std::string expected = std::string("the stretch of ") + report_labels[label] +
                                             " of copy " + std::to_string(copy);
                if (!next(line)) {
                    return wrong(expected, "nothing");
                }
                if (!numbers_line(line, "sampled", 8, values) || values[0] != label ||
                    values[1] != copy || values[2] == 0 || values[4] == 0 ||
                    values[4] > (1u << 20) || values[6] > values[7] ||
                    values[7] > static_cast<std::uint64_t>(INT64_MAX)) {
                    return wrong(expected, line);
                }
                SampledStretch stretch;
                stretch.label = label;
                stretch.copy = copy;
                stretch.calls = values[2];
                stretch.ticks = values[3];
                stretch.empty_spans = static_cast<std::uint32_t>(values[4]);
                stretch.empty_ticks = values[5];
                stretch.start = static_cast<std::int64_t>(values[6]);
                stretch.end = static_cast<std::int64_t>(values[7]);
                sampling.seconds += static_cast<double>(stretch.end - stretch.start) * 1e-9;
                sampling.stretches.push_back(stretch);
            }
        }
    }
    std::string_view line;
    if (!next(line)) {
        return wrong("\"done <nanoseconds>\"", "nothing");
    }
    if (!numbers_line(line, "done", 1, values)) {
        return wrong("\"done <nanoseconds>\"", line);
    }
    if (!text.empty()) {
        ++number;
        return wrong("the end of its output",
                     text.substr(0, std::min(text.find('\n'), text.size())));
    }
    return sampling;
}

namespace {

// perf record of the kernel runner sampling `copies`, each row for its share of `seconds`, into
// `data`.
std::vector<std::string> runner_record_argv(const std::string& perf, const std::string& data,
                                            const std::string& runner,
                                            const std::vector<std::size_t>& copies,
                                            double seconds) {
    const double stretch = seconds / static_cast<double>(sampled_rounds * label_count);
    std::vector<std::string> argv = {perf,
                                     "record",
                                     "-q",
                                     "-N",
                                     "-e",
                                     "cpu-clock",
                                     "-F",
                                     std::to_string(sample_frequency),
                                     "-k",
                                     "CLOCK_MONOTONIC",
                                     "-o",
                                     data,
                                     "--",
                                     runner,
                                     "sample",
                                     std::to_string(static_cast<std::uint64_t>(stretch * 1e9)),
                                     std::to_string(sampled_rounds)};
    for (const std::size_t copy : copies) {
        argv.push_back(std::to_string(copy));
    }
    return argv;
}

}  // namespace

Result<RunnerSampling> sample_kernel_runner(const std::string& runner,
                                            const std::vector<std::size_t>& copies, double seconds,
                                            double time_limit) {
    if (copies.empty() || !(seconds > 0) || seconds > 3600) {
        return failure("the kernel runner samples 1 or more copies for up to an hour");
    }
    TemporaryFolder folder;
    const Result<Sampler> sampler = prepare_sampling(runner, folder);
    if (!sampler) {
        return failure(sampler.error());
    }
    const std::string& perf = sampler->perf;
    const std::string& kernel_path = sampler->kernel_path;
    const std::optional<ElfFile>& elf = sampler->elf;
    const std::string data = folder.path() + "/runner.data";
    const std::vector<std::string> argv = runner_record_argv(perf, data, runner, copies, seconds);
    const std::string what = "the kernel runner's sampling under perf record";
    const Result<std::string> recorded =
        run_perf(argv, time_limit, (sampled_rounds * label_count * copies.size() + 4) * 200, what);
    if (!recorded) {
        const Status allowed = perf_permitted(read_paranoid(), geteuid() == 0);
        return failure(recorded.error() + (allowed ? "" : "; " + allowed.error()));
    }
    Result<RunnerSampling> sampling = parse_sample_output(*recorded, copies, sampled_rounds);
    if (!sampling) {
        return failure(sampling.error());
    }
    const Result<std::string> script = run_perf({perf, "script", "-i", data, "--ns",
                                                 "--show-mmap-events", "-F", "time,ip,sym,dso"},
                                                perf_script_limit, largest_perf_script,
                                                "perf script on the kernel runner's samples");
    if (!script) {
        return failure(script.error());
    }
    sampling->samples = parse_runner_perf_script(*script, kernel_path, elf->sections);
    if (sampling->samples.empty()) {
        return failure("perf recorded no samples of the kernel runner");
    }
    return sampling;
}
