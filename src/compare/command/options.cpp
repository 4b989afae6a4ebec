#include "options.h"

#include <cerrno>
#include <cmath>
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

}  // namespace

std::string usage() {
    return "usage: ccbench-compare [--runs N] [--timeout SECONDS] [--layouts N] [--seed N]\n"
           "                       [--json FILE] [--csv FILE] [--svg FILE] [--html FILE]\n"
           "                       BASELINE CANDIDATE [MORE ...]\n"
           "       ccbench-compare --code BASELINE CANDIDATE [MORE ...]\n"
           "       ccbench-compare --disasm FUNCTION BASELINE CANDIDATE\n"
           "\n"
           "Runs each executable N times in alternating rounds, checks every report, and prints\n"
           "each figure's median with its range, each candidate's ratio to the baseline (the\n"
           "first) and whether it is clearly faster or slower. Any executable may be given as\n"
           "--load FILE instead: the baseline of a comparison saved earlier with --json.\n"
           "\n"
           "  --runs N           runs of each executable (default " +
           std::to_string(default_runs) + ", or " + std::to_string(runs_per_layout) +
           " of each layout\n"
           "                     when there are more)\n"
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
           "  --load FILE        a saved baseline in place of an executable\n"
           "  --code             instead of running them, show each kernel function's code:\n"
           "                     size, instructions, vector width, calls, whether it is the same\n"
           "  --disasm FUNCTION  instead of running them, show one function's disassembly from\n"
           "                     both executables side by side\n"
           "  --help             show this text\n"
           "\n"
           "Exit status: 0 when the comparison completed; 1 when an executable could not be run\n"
           "or printed no valid report, or a file could not be read or written (or its code, or\n"
           "the function asked for, not found), or standard output could not be written; 2 for\n"
           "bad usage, also an output that is one of the inputs or another output.\n";
}

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& options = parsed.options;
    bool only_paths = false;
    std::vector<std::string> figures_options;  // given, and meaningful only for the figures
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (only_paths || argument.empty() || argument[0] != '-' || argument == "-") {
            options.sources.push_back({argument, false});
            continue;
        }
        if (argument == "--") {
            only_paths = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (argument == "--code") {
            if (options.mode == Mode::disassembly) {
                parsed.error = "--code and --disasm cannot be combined";
                return parsed;
            }
            options.mode = Mode::code;
            continue;
        }
        std::string name = argument;
        std::string value;
        bool has_value = false;
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            has_value = true;
        }
        if (name != "--runs" && name != "--timeout" && name != "--json" && name != "--csv" &&
            name != "--svg" && name != "--html" && name != "--load" && name != "--disasm" &&
            name != "--layouts" && name != "--seed") {
            parsed.error = "unknown option " + argument;
            return parsed;
        }
        if (!has_value) {
            if (i + 1 >= arguments.size()) {
                parsed.error = name + " needs a value";
                return parsed;
            }
            value = arguments[++i];
        }
        if (name != "--disasm") {
            figures_options.push_back(name);
        }
        if (name == "--disasm") {
            if (options.mode == Mode::code) {
                parsed.error = "--code and --disasm cannot be combined";
                return parsed;
            }
            if (value.empty()) {
                parsed.error = "--disasm needs a function name";
                return parsed;
            }
            options.mode = Mode::disassembly;
            options.function = value;
        } else if (name == "--runs") {
            options.runs_given = true;
            if (!read_runs(value, options.runs)) {
                parsed.error = "--runs needs a whole number from 1 to " +
                               std::to_string(largest_runs) + ", not \"" + value + "\"";
                return parsed;
            }
        } else if (name == "--timeout") {
            if (!read_seconds(value, options.timeout_seconds)) {
                parsed.error = "--timeout needs a number of seconds above 0 (at most a day), not \"" +
                               value + "\"";
                return parsed;
            }
        } else if (name == "--layouts") {
            std::uint64_t count = 0;
            if (!read_count(value, all_layouts, count)) {
                parsed.error = "--layouts needs a whole number from 0 to " +
                               std::to_string(all_layouts) + ", not \"" + value + "\"";
                return parsed;
            }
            options.layouts = static_cast<unsigned>(count);
        } else if (name == "--seed") {
            std::uint64_t seed = 0;
            if (!read_count(value, largest_seed, seed)) {
                parsed.error = "--seed needs a whole number from 0 to " +
                               std::to_string(largest_seed) + ", not \"" + value + "\"";
                return parsed;
            }
            options.seed = seed;
        } else if (value.empty()) {
            parsed.error = name + " needs a file name";
            return parsed;
        } else if (name == "--json") {
            options.json_path = value;
        } else if (name == "--csv") {
            options.csv_path = value;
        } else if (name == "--svg") {
            options.svg_path = value;
        } else if (name == "--html") {
            options.html_path = value;
        } else {
            options.sources.push_back({value, true});
        }
    }
    if (!options.help && options.mode != Mode::figures && !figures_options.empty()) {
        parsed.error = figures_options.front() + " goes with a comparison of figures, not with " +
                       (options.mode == Mode::code ? "--code" : "--disasm");
        return parsed;
    }
    if (!options.help && options.mode == Mode::disassembly && options.sources.size() != 2) {
        parsed.error = "--disasm shows two executables side by side: give a baseline and a "
                       "candidate";
        return parsed;
    }
    if (!options.help && options.sources.size() < 2) {
        parsed.error = options.sources.empty()
                           ? "no executables given"
                           : "only one executable given; a comparison needs a baseline and a candidate";
    }
    return parsed;
}
