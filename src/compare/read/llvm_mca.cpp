#include "llvm_mca.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "child_process.h"
#include "ending_signals.h"
#include "program_code.h"
#include "telling_lines.h"
#include "text.h"

namespace {

// The lines are views into `text`, which must outlive them. A last line without a newline counts,
// while a final newline adds no empty line: "a\nb" and "a\nb\n" both give two.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

// The whole text has to be a number once trimmed, so "12 cycles" is refused.
std::optional<double> number(std::string_view text) {
    text = trimmed(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Written as !(value >= 0) so that it refuses NaN as well as negative values.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0)) {
        return std::nullopt;
    }
    return value;
}

// The largest count a summary may give: 2^53, whole numbers up to which a double holds exactly.
constexpr double largest_count = 9007199254740992.0;

std::string printed_count(double count) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", count);
    return text;
}

// The value of a summary line "Name:   value".
std::optional<double> summary_value(const std::vector<std::string_view>& lines,
                                    std::string_view name) {
    for (const std::string_view line : lines) {
        // The colon must follow the name directly, so a longer label that merely begins with
        // `name` does not match. The first match decides, even if its value cannot be read.
        if (starts_with(line, name) && line.size() > name.size() && line[name.size()] == ':') {
            return number(line.substr(name.size() + 1));
        }
    }
    return std::nullopt;
}

// The percentage in "[ 86.96% ]" at the end of a line of the bottleneck view.
std::optional<double> bracketed_percent(std::string_view line) {
    // Searching from the end passes over brackets earlier in the line. In "[ 86.96% ]" open is 0
    // and close is 7, so the five characters from index 2 are the number.
    const std::size_t open = line.rfind("[ ");
    const std::size_t close = line.rfind("% ]");
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    return number(line.substr(open + 2, close - open - 2));
}

// One line of the critical sequence: " +----< 5.    movq ...", " +----> 0.    movl ... ## REGISTER
// dependency:  %rdx", " |      3.    jge ...". Its marker ('<' starts the sequence, '>' is a step
// on it, ' ' an instruction beside it), its number and its dependency kind.
struct SequenceLine {
    char marker = ' ';
    // Index of the instruction in the loop, counted from 0.
    std::size_t instruction = 0;
    // First word after "## ", such as REGISTER; empty when the line has no such note.
    std::string dependency;
};

std::optional<SequenceLine> parse_sequence_line(std::string_view line) {
    line = trimmed(line);
    if (line.empty() || (line[0] != '+' && line[0] != '|')) {
        return std::nullopt;
    }
    std::size_t at = line.find_first_not_of("+|- ");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    SequenceLine parsed;
    if (line[at] == '<' || line[at] == '>') {
        parsed.marker = line[at];
        at = line.find_first_not_of(' ', at + 1);
    }
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t dot = line.find('.', at);
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view digits = line.substr(at, dot - at);
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), parsed.instruction);
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    const std::size_t note = line.find("## ", dot);
    if (note != std::string_view::npos) {
        const std::string_view kind = line.substr(note + 3);
        parsed.dependency = std::string(kind.substr(0, kind.find(' ')));
    }
    return parsed;
}

// The critical sequence after "Critical sequence based on the simulation:": from the step that
// starts it to the last step before that instruction comes round again.
std::vector<ChainStep> critical_sequence(const std::vector<std::string_view>& lines,
                                         std::size_t from, std::size_t instructions) {
    std::vector<ChainStep> chain;
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (trimmed(lines[i]).empty() && !chain.empty() && i + 1 < lines.size() &&
            trimmed(lines[i + 1]).empty()) {
            break;  // the blank lines after the view
        }
        const std::optional<SequenceLine> line = parse_sequence_line(lines[i]);
        if (!line || line->instruction >= instructions) {
            continue;
        }
        if (line->marker == '<' && chain.empty()) {
            chain.push_back({line->instruction, ""});
        } else if (line->marker == '>' && !chain.empty()) {
            if (line->instruction == chain.front().instruction) {
                break;
            }
            chain.push_back({line->instruction, line->dependency});
        }
    }
    return chain;
}

// The bottleneck view: which of resource pressure and data dependencies held the back end
// longer, and its details.
void read_bottlenecks(const std::vector<std::string_view>& lines, std::size_t instructions,
                      LoopAnalysis& analysis) {
    // Optional, so that a line that was not found can be told from one that says 0%.
    std::optional<double> resources;
    std::optional<double> dependencies;
    std::vector<std::string> units;
    std::optional<std::size_t> sequence;
    // Items starting with "- " are also taken for units only while under Resource Pressure; the
    // same form under Data Dependencies is ignored.
    bool in_resources = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (starts_with(line, "No resource or data dependency bottlenecks discovered")) {
            analysis.bound = LoopBound::none;
            return;
        }
        if (starts_with(line, "Resource Pressure")) {
            resources = bracketed_percent(line);
            in_resources = true;
        } else if (starts_with(line, "Data Dependencies")) {
            dependencies = bracketed_percent(line);
            in_resources = false;
        } else if (in_resources && starts_with(line, "- ")) {
            // The name lies between the dash and the bracket: "- P0  [ 40.00% ]" gives "P0". With
            // no bracket the count is cut to the rest of the line.
            const std::string_view unit = trimmed(line.substr(2, line.find('[') - 2));
            if (!unit.empty()) {
                units.emplace_back(unit);
            }
        } else if (starts_with(line, "Critical sequence")) {
            sequence = i + 1;
        }
    }
    // Without both percentages there is nothing to compare, and the analysis keeps the bound it
    // came in with.
    if (!resources || !dependencies) {
        return;
    }
    if (*resources == 0 && *dependencies == 0) {
        analysis.bound = LoopBound::none;
        return;
    }
    // A tie goes to the dependencies. Units are stored only when resources win, and the chain only
    // when dependencies do and its heading was found.
    if (*dependencies >= *resources) {
        analysis.bound = LoopBound::dependency;
        analysis.bound_percent = *dependencies;
        if (sequence) {
            analysis.chain = critical_sequence(lines, *sequence, instructions);
        }
    } else {
        analysis.bound = LoopBound::resource;
        analysis.bound_percent = *resources;
        analysis.resources = units;
    }
}

// A temporary file holding `text`, removed when it goes (or when a signal ends the tool).
class AssemblyFile {
public:
    AssemblyFile() = default;
    // Not copyable, since two owners would both remove the same file.
    AssemblyFile(const AssemblyFile&) = delete;
    AssemblyFile& operator=(const AssemblyFile&) = delete;
    // The path is empty if no file was made. The body runs before the members are destroyed, so
    // the signal registration is still held while the file is removed.
    ~AssemblyFile() {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }

    // Meant to be called once per object: a second call would replace path_ and leave the first
    // file behind.
    Status write(const std::string& text) {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                              "/ccbench-compare-loop-XXXXXX.s";
        // mkstemps replaces the six X's in place with a unique name, hence the writable buffer; 2
        // is the length of the ".s" it must leave alone.
        const int descriptor = mkstemps(pattern.data(), 2);
        if (descriptor < 0) {
            return failure("no file for the loop's assembly: " + pattern + ": " +
                           std::strerror(errno));
        }
        // Recorded before anything is written, so a file whose writing fails is removed as well.
        path_ = pattern;
        removed_ = std::make_unique<RemovedOnSignal>(path_);
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
            // A signal arrived before anything was written; the same bytes are tried again.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                // Copied before the close, which may change errno.
                const std::string reason = std::strerror(errno);
                ::close(descriptor);
                return failure("the loop's assembly could not be written to " + path_ + ": " +
                               reason);
            }
            // write may take less than it was given; the loop goes on from there.
            written += static_cast<std::size_t>(count);
        }
        ::close(descriptor);
        return {};
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<RemovedOnSignal> removed_;
};

// Runs `argv`: its result, or a failure naming the tool (and `timed_out` set, where it was ended
// at the time limit).
Result<ProcessResult> run_tool(const std::vector<std::string>& argv, bool& timed_out) {
    Result<ChildProcess> process = start_process(argv, {"LC_ALL=C"});
    if (!process) {
        return failure(argv[0] + " cannot be run: " + process.error());
    }
    Result<ProcessResult> result = process->finish(mca_time_limit, largest_mca_output);
    if (!result) {
        return failure(argv[0] + " could not be waited for: " + result.error());
    }
    timed_out = result->timed_out;
    if (result->timed_out) {
        return failure(argv[0] + " did not finish within " +
                       std::to_string(static_cast<int>(mca_time_limit)) + " s");
    }
    return result;
}

}  // namespace

Result<LoopAnalysis> parse_mca_output(std::string_view text, std::size_t instructions) {
    const std::vector<std::string_view> lines = lines_of(text);
    const std::optional<double> iterations = summary_value(lines, "Iterations");
    const std::optional<double> simulated = summary_value(lines, "Instructions");
    const std::optional<double> cycles = summary_value(lines, "Total Cycles");
    const std::optional<double> bound = summary_value(lines, "Block RThroughput");
    if (!iterations || !simulated || !cycles || !bound || *iterations < 1) {
        return failure(
            "llvm-mca's output has no summary (Iterations, Instructions, Total Cycles, "
            "Block RThroughput)");
    }
    // Counts, echoed back: "inf" or a fraction there is no summary of a simulation.
    for (const auto& [name, count] : {std::pair<const char*, double>{"iterations", *iterations},
                                      {"instructions", *simulated}}) {
        if (!(count <= largest_count) || count != std::floor(count)) {
            return failure("llvm-mca's summary gives " + std::string(name) + " as " +
                           printed_count(count) + ", not a count");
        }
    }
    if (*simulated != *iterations * static_cast<double>(instructions)) {
        return failure(
            "llvm-mca simulated " + std::to_string(static_cast<std::uint64_t>(*simulated)) +
            " instructions in " + std::to_string(static_cast<std::uint64_t>(*iterations)) +
            " iterations, not the loop's " + std::to_string(instructions) +
            " in each: it left some out");
    }
    LoopAnalysis analysis;
    analysis.cycles_per_iteration = *cycles / *iterations;
    analysis.throughput_bound = *bound;
    read_bottlenecks(lines, instructions, analysis);
    return analysis;
}

Status check_mca_errors(std::string_view errors, std::string_view assembly) {
    for (const std::string_view line : lines_of(errors)) {
        const std::size_t at = line.find("error: ");
        if (at == std::string_view::npos) {
            continue;
        }
        const std::string message(trimmed(line.substr(at + 7)));
        // "<file>:<line>:<column>: error: ..."; the file name may hold colons of its own.
        std::string_view place = line.substr(0, at);
        place = place.substr(0, place.find_last_not_of(": ") + 1);
        const std::size_t column = place.rfind(':');
        const std::size_t row = column == std::string_view::npos || column == 0
                                    ? std::string_view::npos
                                    : place.rfind(':', column - 1);
        std::size_t number = 0;  // from 1; 0: none named
        if (row != std::string_view::npos) {
            const std::string_view digits = place.substr(row + 1, column - row - 1);
            const auto [end, failed] =
                std::from_chars(digits.data(), digits.data() + digits.size(), number);
            number = failed == std::errc() && end == digits.data() + digits.size() ? number : 0;
        }
        const std::vector<std::string_view> lines = lines_of(assembly);
        const std::string text = number >= 1 && number <= lines.size()
                                     ? " \"" + std::string(trimmed(lines[number - 1])) + "\""
                                     : "";
        return failure("llvm-mca cannot read" + (text.empty() ? " the loop" : text) + ": " +
                       message);
    }
    return {};
}

McaProcessor mca_processor(std::string_view host_cpu, std::string_view processor_name) {
    // The x86-64 processors LLVM 14 has a scheduling model for, directly or through a model of
    // the same core (sapphirerapids and alderlake take an older core's).
    static constexpr std::string_view scheduled[] = {
        "sandybridge",    "ivybridge",   "haswell",    "broadwell",      "skylake",
        "skylake-avx512", "cascadelake", "cooperlake", "cannonlake",     "icelake-client",
        "icelake-server", "tigerlake",   "rocketlake", "sapphirerapids", "alderlake",
        "znver1",         "znver2",      "znver3",     "btver2",         "bdver1",
        "bdver2",         "bdver3",      "bdver4",     "silvermont",     "goldmont",
        "goldmont-plus",  "tremont",     "atom",       "x86-64"};
    if (std::find(std::begin(scheduled), std::end(scheduled), host_cpu) != std::end(scheduled)) {
        return {std::string(host_cpu), "the host processor as llvm-mca detects it"};
    }
    const std::string unknown =
        "llvm-mca does not know this processor (" +
        (host_cpu.empty() ? std::string("no host named") : "host " + std::string(host_cpu)) + "): ";
    if (processor_name.find("AMD") != std::string_view::npos) {
        return {"znver3", unknown + "the newest AMD core it models, Zen 3"};
    }
    if (processor_name.find("Intel") != std::string_view::npos) {
        return {"icelake-server", unknown + "the newest Intel core it models, Ice Lake"};
    }
    return {"x86-64", unknown + "its generic x86-64 model"};
}

// Finds the "Host CPU:" line of the version text; 9 is the length of that label. The result is
// empty if there is no such line, which mca_processor words as "no host named".
std::string host_cpu_of(std::string_view version_text) {
    for (const std::string_view line : lines_of(version_text)) {
        const std::string_view text = trimmed(line);
        if (starts_with(text, "Host CPU:")) {
            return std::string(trimmed(text.substr(9)));
        }
    }
    return "";
}

Result<std::string> find_llvm_mca() {
    const std::string versioned = find_on_path("llvm-mca-14");
    const std::string tool = versioned.empty() ? find_on_path("llvm-mca") : versioned;
    if (tool.empty()) {
        return failure("llvm-mca was not found on PATH (Debian: apt-get install llvm-14)");
    }
    return tool;
}

Result<McaProcessor> this_processor(const std::string& tool, const std::string& processor_name) {
    bool timed_out = false;
    const Result<ProcessResult> version = run_tool({tool, "--version"}, timed_out);
    if (!version) {
        return failure(version.error());
    }
    if (version->exit_status != 0) {
        return failure(tool + " --version failed: " + telling_line(version->err, tool));
    }
    return mca_processor(host_cpu_of(version->out), processor_name);
}

Result<LoopAnalysis> run_llvm_mca(const std::string& tool, const std::string& assembly,
                                  std::size_t instructions, const std::string& mcpu,
                                  bool& timed_out) {
    AssemblyFile file;
    const Status written = file.write(assembly);
    if (!written) {
        return failure(written.error());
    }
    const Result<ProcessResult> result =
        run_tool({tool, "-mtriple=x86_64-unknown-linux-gnu", "-mcpu=" + mcpu,
                  "--iterations=" + std::to_string(mca_iterations), "--bottleneck-analysis",
                  "--instruction-info=false", "--resource-pressure=false", file.path()},
                 timed_out);
    if (!result) {
        return failure(result.error());
    }
    const Status read = check_mca_errors(result->err, assembly);
    if (!read) {
        return failure(read.error());
    }
    if (result->exit_status != 0) {
        return failure("llvm-mca failed (" +
                       (result->signal != 0 ? "signal " + std::to_string(result->signal)
                                            : "status " + std::to_string(result->exit_status)) +
                       "): " + telling_line(result->err, tool));
    }
    if (result->err.find("is not a recognized processor") != std::string::npos) {
        return failure("llvm-mca does not know the processor " + mcpu);
    }
    return parse_mca_output(result->out, instructions);
}

LoopModeller::LoopModeller(const std::string& processor_name) {
    const Result<std::string> tool = find_llvm_mca();
    const Result<McaProcessor> processor =
        tool ? this_processor(*tool, processor_name) : Result<McaProcessor>(failure(tool.error()));
    if (!processor) {
        available_ = failure(processor.error());
        processor_.reason = processor.error();
        return;
    }
    tool_ = *tool;
    processor_ = *processor;
}

Result<LoopAnalysis> LoopModeller::analyse(const std::string& assembly, std::size_t instructions) {
    if (!available_) {
        return failure(available_.error());
    }
    if (!stopped_.empty()) {
        return failure(stopped_);
    }
    bool timed_out = false;
    Result<LoopAnalysis> analysis =
        run_llvm_mca(tool_, assembly, instructions, processor_.name, timed_out);
    if (!analysis && timed_out) {
        stopped_ = "llvm-mca did not finish within " +
                   std::to_string(static_cast<int>(mca_time_limit)) +
                   " s on an earlier loop, so it was not run again";
        return failure(analysis.error() + "; no later loop is modelled");
    }
    return analysis;
}
