#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

bool read_runs(const std::string& text, unsigned& runs) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 6) {
        return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value < 1 || value > largest_runs) {
        return false;
    }
    runs = static_cast<unsigned>(value);
    return true;
}

bool read_count(const std::string& text, std::uint64_t largest, std::uint64_t& count) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 20) {
        return false;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || value > largest) {
        return false;
    }
    count = value;
    return true;
}

bool read_seconds(const std::string& text, double& seconds) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(value > 0) || value > 86400) {
        return false;
    }
    seconds = value;
    return true;
}

// A percentage from 0 (below 100) as a fraction.
bool read_percent(const std::string& text, double& fraction) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !(value >= 0) || !(value < 100)) {
        return false;
    }
    fraction = value / 100;
    return true;
}

bool read_processor(const std::string& text, int& processor) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    processor = std::atoi(text.c_str());
    return true;
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A ratio of 1 or more: 1 fails on any clearly slower row, 1.05 on one more than 5% slower.
bool read_ratio(const std::string& text, double& ratio) {
    double value = 0;
    if (!read_seconds(text, value) || value < 1 || value > largest_gate_ratio) {
        return false;
    }
    ratio = value;
    return true;
}

// "LEFT,RIGHT": two executables, neither empty.
bool read_sides(const std::string& text, std::vector<std::string>& sides) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == text.size() ||
        text.find(',', comma + 1) != std::string::npos) {
        return false;
    }
    sides = {text.substr(0, comma), text.substr(comma + 1)};
    return true;
}

// 0 to most_sampled_runs.
bool read_sampled_runs(const std::string& text, unsigned& runs) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 4) {
        return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value > most_sampled_runs) {
        return false;
    }
    runs = static_cast<unsigned>(value);
    return true;
}

}  // namespace

std::string usage() {
    return "usage: ccbench-compare [--runs N] [--max-time SECONDS] [--floor PERCENT]\n"
           "                       [--width PERCENT] [--cpu N] [--timeout SECONDS]\n"
           "                       [--layouts N] [--seed N]\n"
           "                       [--json FILE] [--csv FILE] [--svg FILE] [--html FILE]\n"
           "                       [--markdown FILE] [--fail-if-slower RATIO]\n"
           "                       [--count instructions|full | --no-count]\n"
           "                       BASELINE CANDIDATE [MORE ...]\n"
           "       ccbench-compare --code BASELINE CANDIDATE [MORE ...]\n"
           "       ccbench-compare --disasm FUNCTION [--sides LEFT,RIGHT] BASELINE CANDIDATE [MORE ...]\n"
           "\n"
           "Runs each executable in alternating rounds until every row's answer is clear (or N\n"
           "times with --runs N), checks every report, and prints\n"
           "each figure's median with its range, each candidate's ratio to the baseline (the\n"
           "first) and whether it is clearly faster or slower. Any executable may be given as\n"
           "--load FILE instead: the baseline of a comparison saved earlier with --json.\n"
           "\n"
           "  --runs N           a fixed number of rounds instead (" + std::to_string(default_runs) +
           " or more can show a difference)\n"
           "  --max-time SECONDS most seconds of runs, the warm-up included (default: the\n"
           "                     time of " + std::to_string(default_rounds) + " rounds at the warm-up's pace)\n"
           "  --floor PERCENT    smallest difference a verdict names (default " +
           number(default_floor * 100) + ")\n"
           "  --width PERCENT    interval width at which a row is settled (default " +
           number(default_target_width * 100) + ")\n"
           "  --cpu N            the processor every run is pinned to (default: the last allowed\n"
           "                     that no other comparison holds)\n"
           "  --timeout SECONDS  limit of one run (default " +
           std::to_string(static_cast<int>(default_timeout_seconds)) +
           ")\n"
           "  --layouts N        layout variants of each build to draw from, those found in\n"
           "                     layouts/ beside it (default all; 0: run the executables alone)\n"
           "  --seed N           seed of the layouts' random order (default: a new one)\n"
           "  --json FILE        also write every run and result as JSON\n"
           "  --csv FILE         also write one row per label and executable as CSV\n"
           "  --svg FILE         also draw the ratios as a chart (SVG)\n"
           "  --html FILE        also write the comparison as one self-contained page\n"
           "  --markdown FILE    also write the header, notes and tables as Markdown (GitHub)\n"
           "  --load FILE        a saved baseline in place of an executable\n"
           "  --count WHAT       after the runs, count each label's work per call with\n"
           "                     valgrind's callgrind: \"instructions\" (the default) or \"full\",\n"
           "                     with the simulated branch mispredictions and cache misses;\n"
           "                     kept by each executable's SHA-256 in $CCBENCH_COMPARE_CACHE,\n"
           "                     else $XDG_CACHE_HOME/ccbench-compare or ~/.cache/ccbench-compare\n"
           "                     (remove the folder to clear it)\n"
           "  --no-count         count nothing: the figures alone, or --disasm without its\n"
           "                     count shares\n"
           "  --sampled-runs N   runs of each executable under perf for where the time goes\n"
           "                     (--disasm, --code, the hot spots of the page and Markdown;\n"
           "                     default " +
           std::to_string(default_sampled_runs) +
           ", 0: none)\n"
           "  --fail-if-slower RATIO\n"
           "                     after the comparison, exit with 3 when a candidate is clearly\n"
           "                     slower than the baseline by more than RATIO (1.05: 5%) in a row\n"
           "                     whose code differs from the baseline's\n"
           "  --code             instead of running them, show each kernel function's code:\n"
           "                     size, instructions, vector width, calls, whether it is the same\n"
           "  --disasm FUNCTION  instead of running them, show one function's disassembly from\n"
           "                     both executables side by side\n"
           "  --sides LEFT,RIGHT which two executables --disasm shows of more than two: each a\n"
           "                     position (from 1) or a folder name (gcc-o2 for gcc-o2/ccbench)\n"
           "  --help             show this text\n"
           "\n"
           "Exit status: 0 when the comparison completed; 1 when an executable could not be run\n"
           "or printed no valid report, or a file could not be read or written (or its code, or\n"
           "the function asked for, not found), or standard output could not be written; 2 for\n"
           "bad usage, also an output that is one of the inputs or another output; 3 when the\n"
           "comparison completed and --fail-if-slower found a row too slow.\n";
}

namespace {

bool takes_value(const std::string& name) {
    for (const char* each : {"--runs", "--timeout", "--max-time", "--floor", "--width", "--cpu",
                             "--json", "--csv", "--svg", "--html", "--markdown", "--load",
                             "--disasm", "--layouts", "--seed", "--count", "--sampled-runs",
                             "--fail-if-slower", "--sides"}) {
        if (name == each) {
            return true;
        }
    }
    return false;
}

Status set_mode(Options& options, Mode mode) {
    if (options.mode != Mode::figures && options.mode != mode) {
        return failure("--code and --disasm cannot be combined");
    }
    options.mode = mode;
    return {};
}

// The output file an option names.
std::string* output_path(Options& options, const std::string& name) {
    if (name == "--json") {
        return &options.json_path;
    }
    if (name == "--csv") {
        return &options.csv_path;
    }
    if (name == "--svg") {
        return &options.svg_path;
    }
    if (name == "--markdown") {
        return &options.markdown_path;
    }
    return name == "--html" ? &options.html_path : nullptr;
}

Status apply_value(Options& options, const std::string& name, const std::string& value) {
    if (name == "--disasm") {
        const Status mode = set_mode(options, Mode::disassembly);
        if (mode && value.empty()) {
            return failure("--disasm needs a function name");
        }
        options.function = value;
        return mode;
    }
    if (name == "--runs") {
        return read_runs(value, options.runs)
                   ? Status()
                   : failure("--runs needs a whole number from 1 to " +
                             std::to_string(largest_runs) + ", not \"" + value + "\"");
    }
    if (name == "--sampled-runs") {
        return read_sampled_runs(value, options.sampled_runs)
                   ? Status()
                   : failure("--sampled-runs needs a whole number from 0 to " +
                             std::to_string(most_sampled_runs) + ", not \"" + value + "\"");
    }
    if (name == "--timeout" || name == "--max-time") {
        double& seconds = name == "--timeout" ? options.timeout_seconds : options.stopping.max_seconds;
        return read_seconds(value, seconds)
                   ? Status()
                   : failure(name + " needs a number of seconds above 0 (at most a day), not \"" +
                             value + "\"");
    }
    std::uint64_t count = 0;
    if (name == "--layouts") {
        if (!read_count(value, all_layouts, count)) {
            return failure("--layouts needs a whole number from 0 to " +
                           std::to_string(all_layouts) + ", not \"" + value + "\"");
        }
        options.layouts = static_cast<unsigned>(count);
        return {};
    }
    if (name == "--seed") {
        if (!read_count(value, largest_seed, count)) {
            return failure("--seed needs a whole number from 0 to " + std::to_string(largest_seed) +
                           ", not \"" + value + "\"");
        }
        options.seed = count;
        return {};
    }
    if (name == "--count") {
        if (value != "instructions" && value != "full") {
            return failure("--count needs \"instructions\" or \"full\", not \"" + value + "\"");
        }
        options.count_mode = value == "full" ? CountMode::full : CountMode::instructions;
        return {};
    }
    if (name == "--floor" || name == "--width") {
        const bool floor = name == "--floor";
        double& fraction = floor ? options.stopping.floor : options.stopping.target_width;
        return read_percent(value, fraction) && (floor || fraction > 0)
                   ? Status()
                   : failure(name + " needs a percentage " + (floor ? "from 0" : "above 0") +
                             " and below 100, not \"" + value + "\"");
    }
    if (name == "--cpu") {
        return read_processor(value, options.processor)
                   ? Status()
                   : failure("--cpu needs a processor's number (0, 1, ...), not \"" + value + "\"");
    }
    if (name == "--fail-if-slower") {
        double ratio = 0;
        if (!read_ratio(value, ratio)) {
            return failure("--fail-if-slower needs a ratio from 1 to " +
                           std::to_string(static_cast<int>(largest_gate_ratio)) +
                           " (1.05: 5% slower), not \"" + value + "\"");
        }
        options.fail_if_slower = ratio;
        return {};
    }
    if (name == "--sides") {
        return read_sides(value, options.sides)
                   ? Status()
                   : failure("--sides needs two executables, LEFT,RIGHT, each a position or a "
                             "folder name, not \"" + value + "\"");
    }
    if (value.empty()) {
        return failure(name + " needs a file name");
    }
    if (std::string* path = output_path(options, name)) {
        *path = value;
    } else {
        options.sources.push_back({value, true});
    }
    return {};
}

// What the options given say together: the modes take no options of the figures, --disasm two
// executables (or --sides choosing two of more), everything at least two.
Status check_combination(const Options& options, const std::vector<std::string>& figures_options) {
    if (options.help) {
        return {};
    }
    if (options.mode != Mode::figures && !figures_options.empty()) {
        return failure(figures_options.front() + " goes with a comparison of figures, not with " +
                       (options.mode == Mode::code ? "--code" : "--disasm"));
    }
    if (!options.sides.empty() && options.mode != Mode::disassembly) {
        return failure("--sides goes with --disasm");
    }
    // --disasm counts too, for its count shares; --code counts nothing.
    if (!options.count && options.mode == Mode::code) {
        return failure("--no-count goes with a comparison of figures or --disasm, not with --code");
    }
    if (options.mode == Mode::disassembly && options.sources.size() != 2 &&
        (options.sides.empty() || options.sources.size() < 2)) {
        return failure("--disasm shows two executables side by side: give a baseline and a "
                       "candidate, or choose two of more with --sides LEFT,RIGHT");
    }
    if (options.sources.size() < 2) {
        return failure(options.sources.empty()
                           ? "no executables given"
                           : "only one executable given; a comparison needs a baseline and a "
                             "candidate");
    }
    return {};
}

}  // namespace

Result<Options> parse_options(const std::vector<std::string>& arguments) {
    Options options;
    bool only_paths = false;
    std::vector<std::string> figures_options;  // given, and meaningful only for the figures
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        Status step;
        if (only_paths || argument.empty() || argument[0] != '-' || argument == "-") {
            options.sources.push_back({argument, false});
        } else if (argument == "--") {
            only_paths = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--no-count") {
            options.count = false;
        } else if (argument == "--code") {
            step = set_mode(options, Mode::code);
        } else {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(0, equals);
            if (!takes_value(name)) {
                return failure("unknown option " + argument);
            }
            if (equals == std::string::npos && i + 1 >= arguments.size()) {
                return failure(name + " needs a value");
            }
            const std::string value =
                equals == std::string::npos ? arguments[++i] : argument.substr(equals + 1);
            if (name != "--disasm" && name != "--sampled-runs" && name != "--sides") {
                figures_options.push_back(name);
            }
            step = apply_value(options, name, value);
        }
        if (!step) {
            return failure(step.error());
        }
    }
    const Status combined = check_combination(options, figures_options);
    if (!combined) {
        return failure(combined.error());
    }
    return options;
}
