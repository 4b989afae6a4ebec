#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>

#include "comparison.h"
#include "comparison_storing.h"
#include "output_formats.h"
#include "report_format.h"
#include "runner_settings.h"

namespace {

// "1.5": a setting's number as the help text says it.
std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One end of the range a number given to an option may lie in, and whether it belongs to it.
struct Bound {
    double value = 0;
    bool included = true;
};

// These four let a range read as words in the table: {false, above(0), to(86400)} takes 0.5 and
// 86400 and refuses 0.
Bound from(double value) { return {value, true}; }
Bound above(double value) { return {value, false}; }
Bound to(double value) { return {value, true}; }
Bound below(double value) { return {value, false}; }

// `whole` decides only which characters may stand in the text; the range is tested on the value
// read from it.
struct NumberBounds {
    bool whole = true;  // digits alone; otherwise one decimal point may stand among them
    Bound least;
    Bound largest;
};

NumberBounds whole(double least, double largest) { return {true, from(least), to(largest)}; }

// `text` as a number within `bounds`. Only digits (and a decimal point) are read, so that no
// sign, exponent, "nan" or "inf" passes for a number. A whole number up to 2^53 is exact in a
// double, and every bound below lies there.
std::optional<double> read_number(const std::string& text, const NumberBounds& bounds) {
    // The empty text needs its own test: strtod would convert nothing, return 0 and leave `end` at
    // the terminator, and it would pass for a 0.
    if (text.empty() ||
        text.find_first_not_of(bounds.whole ? "0123456789" : "0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // The characters allowed can still make no number: "1.2.3" stops at its second point and "."
    // converts nothing, so `end` is short of the terminator in both. A string of digits too long
    // for a double sets errno, which is why it is cleared before the call.
    if (errno != 0 || *end != '\0') {
        return std::nullopt;
    }
    const Bound& least = bounds.least;
    const Bound& largest = bounds.largest;
    // Each end is tested by its own `included`: with from(0) and below(100), "0" and "99.9" pass
    // and "100" does not.
    if (!(least.included ? value >= least.value : value > least.value) ||
        !(largest.included ? value <= largest.value : value < largest.value)) {
        return std::nullopt;
    }
    return value;
}

std::string whole_range(std::uint64_t least, std::uint64_t largest) {
    return "a whole number from " + std::to_string(least) + " to " + std::to_string(largest);
}

// Six significant digits without trailing zeros, so that a fraction made into a percentage shows
// no rounding error: 0.07 * 100 is slightly more than 7 in a double and prints as "7".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

using Apply = std::function<Status(Options&, const std::string& value)>;

// One option: its name, whether a value follows it, whether it means anything beyond a
// comparison of figures (--code and --disasm refuse the others), and what it does to the options.
struct OptionRule {
    std::string name;
    bool takes_value = true;
    bool figures_only = true;
    Apply apply;
    bool with_history = false;  // it means something with --history too
    // It means something with --history --measure-again, which measures in the kernel runner.
    bool with_measure_again = false;
    // Its entry in the usage text: the option as written there ("--runs N") and what it does,
    // each line after the first indented under the first (usage_entry).
    std::string shown = "";
    std::string help = "";
};

// `rule` with its entry in the usage text.
OptionRule described(OptionRule rule, const std::string& shown, const std::string& help) {
    rule.shown = shown;
    rule.help = help;
    return rule;
}

// An option taking a number within `bounds`; `needs` says what it takes in the message about a
// bad one.
OptionRule number_option(const std::string& name, const NumberBounds& bounds,
                         const std::string& needs, std::function<void(Options&, double)> set,
                         bool figures_only = true) {
    // The lambda copies all it uses: the rule stays in the table for the whole run, while the
    // arguments it was made from are gone once the table is built. `set` gets only numbers within
    // the bounds, which is what lets the table's setters cast to unsigned or int without a check
    // of their own.
    return {name, true, figures_only, [=](Options& options, const std::string& value) -> Status {
                const std::optional<double> read = read_number(value, bounds);
                if (!read) {
                    return failure(name + " needs " + needs + ", not \"" + value + "\"");
                }
                set(options, *read);
                return {};
            }};
}

Status ask_for_help(Options& options, const std::string&) {
    options.help = true;
    return {};
}

Status choose_code_mode(Options& options, const std::string&) {
    options.mode = Mode::code;
    return {};
}

Status choose_disassembly_mode(Options& options, const std::string& function) {
    if (function.empty()) {
        return failure("--disasm needs a function name");
    }
    options.function = function;
    options.mode = Mode::disassembly;
    return {};
}

// "LEFT,RIGHT": two executables, neither empty.
Status choose_sides(Options& options, const std::string& value) {
    // The comma must have text on both sides and be the only one: ",b", "a," and "a,b,c" are all
    // refused. Whether the two names match any executable is not known here.
    const std::size_t comma = value.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == value.size() ||
        value.find(',', comma + 1) != std::string::npos) {
        return failure(
            "--sides needs two executables, LEFT,RIGHT, each a position or a folder "
            "name, not \"" +
            value + "\"");
    }
    options.sides = {value.substr(0, comma), value.substr(comma + 1)};
    return {};
}

Status choose_whole_runs(Options& options, const std::string&) {
    options.whole_runs = true;
    return {};
}

// --plant LABEL=FACTOR[,LABEL=FACTOR...]: each a row of the report, once, with a factor from 1
// to 2.
Status choose_plant(Options& options, const std::string& value) {
    const std::string needs =
        "--plant needs LABEL=FACTOR[,LABEL=FACTOR...], each a row once with a factor from 1 to 2 "
        "(cpi=1.02,flops=1.02), not " +
        quoted(value);
    std::vector<PlantedFactor> plant;
    std::vector<std::string> parts = {""};
    for (const char c : value) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    for (const std::string& part : parts) {
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos) {
            return failure(needs);
        }
        const std::string label = part.substr(0, equals);
        const auto found = std::find(report_labels.begin(), report_labels.end(), label);
        const std::optional<double> factor =
            read_number(part.substr(equals + 1), {false, from(1), to(2)});
        const bool again = std::any_of(plant.begin(), plant.end(), [&](const PlantedFactor& p) {
            return report_labels[p.label] == label;
        });
        if (found == report_labels.end() || !factor || again) {
            return failure(needs);
        }
        plant.push_back({static_cast<std::size_t>(found - report_labels.begin()), *factor});
    }
    options.plant = plant;
    return {};
}

Status choose_no_count(Options& options, const std::string&) {
    options.count = false;
    return {};
}

Status choose_count(Options& options, const std::string& value) {
    if (value != "instructions" && value != "full") {
        return failure("--count needs \"instructions\" or \"full\", not \"" + value + "\"");
    }
    // The test above leaves just two words, so whatever is not "full" is "instructions".
    options.count_mode = value == "full" ? CountMode::full : CountMode::instructions;
    return {};
}

Status add_saved_baseline(Options& options, const std::string& path) {
    if (path.empty()) {
        return failure("--load needs a file name");
    }
    options.sources.push_back({path, true, false, ""});
    return {};
}

Status add_stored_baseline(Options& options, const std::string& value) {
    const StoredSource source = stored_source(value);
    if (source.path.empty()) {
        return failure("--baseline-from needs a store's file name (FILE or FILE:NAME)");
    }
    options.sources.push_back({source.path, false, true, source.build});
    return {};
}

// The options that name one file: `set` takes it, refused when empty.
OptionRule file_option(const std::string& name,
                       std::function<void(Options&, const std::string&)> set,
                       bool with_history = false) {
    // `name` and `set` are captured by copy because the rule outlives this call.
    const Apply apply = [name, set](Options& options, const std::string& path) -> Status {
        if (path.empty()) {
            return failure(name + " needs a file name");
        }
        set(options, path);
        return {};
    };
    return {name, true, true, apply, with_history};
}

Status choose_measure_again(Options& options, const std::string&) {
    options.measure_again = true;
    return {};
}

Status choose_history_mode(Options& options, const std::string& path) {
    if (path.empty()) {
        return failure("--history needs a store's file name");
    }
    options.history_path = path;
    options.mode = Mode::history;
    return {};
}

// --tag, --build and --machine: a text of at most longest_tag bytes, not empty.
OptionRule text_option(const std::string& name,
                       std::function<void(Options&, const std::string&)> set) {
    // The length is in bytes, not characters, so a letter outside ASCII counts as two or more.
    const Apply apply = [name, set](Options& options, const std::string& text) -> Status {
        if (text.empty() || text.size() > longest_tag) {
            return failure(name + " needs a text of 1 to " + std::to_string(longest_tag) +
                           " bytes");
        }
        set(options, text);
        return {};
    };
    // Takes part in --history as a filter. It is also marked as an option of figures, for the sake
    // of --tag with --store; check_combination refuses --build and --machine there by name.
    return {name, true, true, apply, true};
}

// Tells whether an output option of the comparison also writes a history. The table is filled from
// comparison_formats() alone, so a history format is accepted only when a comparison format has
// the same option.
bool is_history_format(const std::string& option) {
    for (const OutputFormat<History>& format : history_formats()) {
        if (option == format.option) {
            return true;
        }
    }
    return false;
}

// The kernel runner's options and the one that leaves it for whole runs.
std::vector<OptionRule> runner_rules() {
    return {
        described({"--whole-runs", false, true, choose_whole_runs}, "--whole-runs",
                  "rounds of whole runs even where every build has its archive"),
        described(number_option("--placements", whole(least_placements, most_placements),
                                whole_range(least_placements, most_placements),
                                [](Options& options, double value) {
                                    options.placements = std::size_t(value);
                                }),
                  "--placements N",
                  "copies of each build in the kernel runner (default " +
                      std::to_string(default_placements) + ")"),
        described(number_option("--sweeps", whole(least_sweeps, most_sweeps),
                                whole_range(least_sweeps, most_sweeps),
                                [](Options& options, double value) {
                                    options.sweeps = std::size_t(value);
                                }),
                  "--sweeps N",
                  "slots of each row of each pair of placements in the kernel\n"
                  "runner, the blocks shorter as it grows (default " +
                      std::to_string(default_sweeps) + ")"),
        described({"--plant", true, true, choose_plant}, "--plant LABEL=FACTOR[,LABEL=FACTOR...]",
                  "for the verdict benchmark only: every call of LABEL in the\n"
                  "last build's copies made FACTOR (1 to 2) times as long"),
    };
}

// The rounds, the stopping rule, the processor, the time limit and the layouts.
std::vector<OptionRule> round_rules() {
    const std::string seconds = "a number of seconds above 0 (at most a day)";
    return {
        described(number_option("--runs", whole(1, largest_runs), whole_range(1, largest_runs),
                                [](Options& options, double value) {
                                    options.runs = unsigned(value);
                                }),
                  "--runs N",
                  "a fixed number of rounds of whole runs instead (" +
                      std::to_string(default_runs) + " or more can show a difference)"),
        described(number_option("--max-time", {false, above(0), to(86400)}, seconds,
                                [](Options& options, double value) {
                                    options.stopping.max_seconds = value;
                                }),
                  "--max-time SECONDS",
                  "in the kernel runner, the seconds of its blocks (default " +
                      number(seconds_per_build) +
                      " a build);\n"
                      "in whole runs, most seconds of runs, the warm-up included\n"
                      "(default: the time of " +
                      std::to_string(default_rounds) + " rounds at the warm-up's pace)"),
        described(number_option("--floor", {false, from(0), below(100)},
                                "a percentage from 0 and below 100",
                                [](Options& options, double value) {
                                    options.stopping.floor = value / 100;
                                    options.stopping.floor_asked = true;
                                }),
                  "--floor PERCENT",
                  "smallest difference a verdict names (default " + number(default_floor * 100) +
                      ", in the\nkernel runner " + number(runner_floor * 100) + ")"),
        described(number_option("--width", {false, above(0), below(100)},
                                "a percentage above 0 and below 100",
                                [](Options& options, double value) {
                                    options.stopping.target_width = value / 100;
                                }),
                  "--width PERCENT",
                  "interval width at which a row is settled (default " +
                      number(default_target_width * 100) + ")"),
        described(number_option("--cpu", whole(0, 99999), "a processor's number (0, 1, ...)",
                                [](Options& options, double value) {
                                    options.processor = int(value);
                                }),
                  "--cpu N",
                  "the processor every run is pinned to (default: the last allowed\n"
                  "that no other comparison holds)"),
        described(number_option("--timeout", {false, above(0), to(86400)}, seconds,
                                [](Options& options, double value) {
                                    options.timeout_seconds = value;
                                }),
                  "--timeout SECONDS",
                  "limit of one run (default " +
                      std::to_string(static_cast<int>(default_timeout_seconds)) + ")"),
        described(number_option("--layouts", whole(0, all_layouts), whole_range(0, all_layouts),
                                [](Options& options, double value) {
                                    options.layouts = unsigned(value);
                                }),
                  "--layouts N",
                  "layout variants of each build to draw from, those found in\n"
                  "layouts/ beside it (default all; 0: run the executables alone)"),
        described(number_option(
                      "--seed", whole(0, double(largest_seed)), whole_range(0, largest_seed),
                      [](Options& options, double value) { options.seed = std::uint64_t(value); }),
                  "--seed N", "seed of the layouts' random order (default: a new one)"),
    };
}

// One option for each output format of a comparison.
std::vector<OptionRule> format_rules() {
    std::vector<OptionRule> rules;
    for (const OutputFormat<Comparison>& format : comparison_formats()) {
        const std::string name = format.option;
        const Apply write_to = [name](Options& options, const std::string& path) -> Status {
            if (path.empty()) {
                return failure(name + " needs a file name");
            }
            options.outputs.push_back({name, path});
            return {};
        };
        rules.push_back(described({name, true, true, write_to, is_history_format(name), true},
                                  name + " FILE", format.writes));
    }
    return rules;
}

// Saved and stored baselines, and the store a comparison is added to.
std::vector<OptionRule> store_rules() {
    return {
        described({"--load", true, true, add_saved_baseline}, "--load FILE",
                  "a saved baseline in place of an executable"),
        described(file_option("--store",
                              [](Options& options, const std::string& path) {
                                  options.store_path = path;
                              }),
                  "--store FILE",
                  "also add the comparison to FILE, an SQLite store of\n"
                  "comparisons (created when missing)"),
        described(text_option("--tag",
                              [](Options& options, const std::string& tag) {
                                  if (options.tags.empty()) {
                                      options.tag = tag;
                                  }
                                  options.tags.push_back(tag);
                              }),
                  "--tag TEXT", "the label stored with it: a commit, a compiler's version"),
        described({"--baseline-from", true, true, add_stored_baseline},
                  "--baseline-from FILE[:NAME]",
                  "the latest stored build NAME (a name as the headings give it,\n"
                  "or its SHA-256; this host's when there are any; no NAME: the\n"
                  "latest baseline) as the baseline, measured again beside the\n"
                  "others from the kernel archive the store keeps of it; where it\n"
                  "keeps none, its stored runs, as --load"),
    };
}

// The history of a store, and a history measured again.
std::vector<OptionRule> history_rules() {
    return {
        described({"--history", true, false, choose_history_mode, true}, "--history FILE",
                  "instead of running anything, show each row's stored\n"
                  "comparisons in time order, marking a ratio that moved outside\n"
                  "the interval of the one before; only those with --tag TEXT, a\n"
                  "build --build NAME, made on --machine NAME (host or processor)"),
        described(text_option("--build",
                              [](Options& options, const std::string& name) {
                                  options.build_filter = name;
                              }),
                  "--build NAME",
                  "with --history, only the comparisons of the build NAME\n"
                  "(a name as the headings give it, or its SHA-256)"),
        described(text_option("--machine",
                              [](Options& options, const std::string& name) {
                                  options.machine_filter = name;
                              }),
                  "--machine NAME",
                  "with --history, only the comparisons made on the machine\n"
                  "NAME (a host name or a processor)"),
        described({"--measure-again", false, true, choose_measure_again, true}, "--measure-again",
                  "with --history: measure the stored builds chosen (the latest\n"
                  "--last N, default " +
                      std::to_string(default_last) +
                      ", or the latest of each --tag TEXT; of each\n"
                      "the build --build NAME, else its baseline) from their stored\n"
                      "kernel archives, and the executables given, side by side in\n"
                      "one kernel runner, the oldest the baseline; print each row's\n"
                      "trend from this sitting beside the stored one; --json and the\n"
                      "other formats write the sitting as a comparison"),
        described(number_option("--last", whole(1, most_last), whole_range(1, most_last),
                                [](Options& options, double value) {
                                    options.last = std::size_t(value);
                                    options.last_given = true;
                                }),
                  "--last N",
                  "with --measure-again, how many of the latest stored builds it\n"
                  "measures again (those the store keeps an archive of)"),
    };
}

// The counts, the time samples and the gate.
std::vector<OptionRule> count_and_gate_rules() {
    return {
        described({"--count", true, true, choose_count}, "--count WHAT",
                  "after the runs, count each label's work per call with\n"
                  "valgrind's callgrind: \"instructions\" (the default) or \"full\",\n"
                  "with the simulated branch mispredictions and cache misses;\n"
                  "the instructions in the kernel runner where it measured;\n"
                  "kept by each executable's SHA-256 (the runner's copies by\n"
                  "their archives') in $CCBENCH_COMPARE_CACHE,\n"
                  "else $XDG_CACHE_HOME/ccbench-compare or ~/.cache/ccbench-compare\n"
                  "(remove the folder to clear it)"),
        described({"--no-count", false, false, choose_no_count}, "--no-count",
                  "count nothing: the figures alone, or --disasm and --code\n"
                  "without their counts"),
        described(
            number_option(
                "--sampled-runs", whole(0, most_sampled_runs), whole_range(0, most_sampled_runs),
                [](Options& options, double value) { options.sampled_runs = unsigned(value); },
                false),
            "--sampled-runs N",
            "runs of each executable under perf for where the time goes\n"
            "(--disasm, --code, the hot spots of the page and Markdown),\n"
            "or where every build has its archive " +
                decimal(runner_seconds_per_sampled_run) +
                " s of each build's\n"
                "rows in the kernel runner for each run (default " +
                std::to_string(default_sampled_runs) + ", 0: none)"),
        // A ratio of 1 or more: 1 fails on any clearly slower row, 1.05 on one more than 5%
        // slower.
        described(
            number_option("--fail-if-slower", {false, from(1), to(largest_gate_ratio)},
                          "a ratio from 1 to " + number(largest_gate_ratio) + " (1.05: 5% slower)",
                          [](Options& options, double value) { options.fail_if_slower = value; }),
            "--fail-if-slower RATIO",
            "after the comparison, exit with 3 when a candidate is clearly\n"
            "slower than the baseline by more than RATIO (1.05: 5%) in a row\n"
            "whose code differs from the baseline's, and with 4 when it\n"
            "cannot tell: a candidate's runs too few for any row to show a\n"
            "clear difference"),
    };
}

// The modes beside the comparison of figures, and --help.
std::vector<OptionRule> mode_rules() {
    return {
        described({"--code", false, false, choose_code_mode}, "--code",
                  "instead of comparing figures, show each kernel function's code:\n"
                  "size, instructions, vector width, calls, whether it is the same;\n"
                  "runs each executable --sampled-runs times under perf for where\n"
                  "each row's time goes and its hottest loop, modelled by llvm-mca\n"
                  "beside its measured ticks"),
        described({"--disasm", true, false, choose_disassembly_mode}, "--disasm FUNCTION",
                  "instead of comparing figures, show one function's disassembly\n"
                  "from two executables side by side; counts each with callgrind\n"
                  "(cached, as --count; none with --no-count) and runs each\n"
                  "--sampled-runs times under perf for each instruction's share"),
        described({"--sides", true, false, choose_sides}, "--sides LEFT,RIGHT",
                  "which two executables --disasm shows of more than two: each a\n"
                  "position (from 1) or a folder name (gcc-o2 for gcc-o2/ccbench)"),
        described({"--help", false, false, ask_for_help, true}, "--help", "show this text"),
    };
}

// Every option the tool takes, each output format's among them, in the order the usage text lists
// them.
std::vector<OptionRule> make_option_rules() {
    std::vector<OptionRule> rules;
    for (const std::vector<OptionRule>& group :
         {runner_rules(), round_rules(), format_rules(), store_rules(), history_rules(),
          count_and_gate_rules(), mode_rules()}) {
        rules.insert(rules.end(), group.begin(), group.end());
    }
    // What the kernel runner's measurement takes, for --history --measure-again too.
    for (OptionRule& rule : rules) {
        for (const char* name :
             {"--placements", "--sweeps", "--plant", "--max-time", "--cpu", "--timeout", "--seed",
              "--floor", "--count", "--no-count", "--sampled-runs", "--tag", "--build", "--machine",
              "--measure-again", "--last", "--history"}) {
            rule.with_measure_again = rule.with_measure_again || rule.name == name;
        }
    }
    return rules;
}

const std::vector<OptionRule>& option_rules() {
    static const std::vector<OptionRule> rules = make_option_rules();
    return rules;
}

const OptionRule* rule_named(const std::string& name) {
    for (const OptionRule& rule : option_rules()) {
        if (rule.name == name) {
            return &rule;
        }
    }
    return nullptr;
}

// Two options refused together: they contradict each other, or one leaves the other without
// effect; `why` ends the message.
struct Conflict {
    // Both names must be spelled as in the table of rules; one that is not would match nothing and
    // the pair would be let through without a word.
    const char* first;
    const char* second;
    const char* why;
};

constexpr Conflict conflicts[] = {
    {"--code", "--disasm", ""},
    {"--count", "--no-count", ": one asks for counts, the other for none"},
    {"--runs", "--max-time",
     ": a fixed number of rounds leaves out the stopping rule, whose time budget it is"},
    {"--runs", "--width",
     ": a fixed number of rounds leaves out the stopping rule, whose settled width it is"},
    {"--whole-runs", "--placements", ": the placements are the kernel runner's"},
    {"--runs", "--placements",
     ": --runs measures whole runs, and the placements are the kernel "
     "runner's"},
    {"--whole-runs", "--sweeps", ": the sweeps are the kernel runner's"},
    {"--runs", "--sweeps", ": --runs measures whole runs, and the sweeps are the kernel runner's"},
    {"--whole-runs", "--plant", ": the plant is made in the kernel runner's calls"},
    {"--runs", "--plant",
     ": --runs measures whole runs, and the plant is made in the kernel runner's calls"},
    {"--history", "--code", ""},
    {"--history", "--disasm", ""},
};

// Whether the gate can fail at all with the rounds asked for: a fixed number too few for a
// paired row to show a difference could only pass it. A saved baseline's runs are known only once
// it is read, and the gate is then undecided rather than passed (gate.h).
Status check_gate_can_fail(const Options& options) {
    // Without a gate or with no executables there is nothing to check. --runs takes no 0, so
    // `runs` at 0 means that it was not given and the number of rounds is not fixed.
    if (!options.fail_if_slower || options.runs == 0 || options.sources.empty() ||
        options.sources.front().loaded()) {
        return {};
    }
    // Rounds pair only between programs run now. The baseline is one of them by this point, so a
    // single candidate that is not loaded is enough.
    bool pairs = false;
    for (std::size_t i = 1; i < options.sources.size(); ++i) {
        pairs = pairs || !options.sources[i].loaded();
    }
    const unsigned needed = runs_needed(true);
    // With a need of 6 rounds, say, --runs 5 is refused and --runs 6 accepted. Where every
    // candidate is loaded nothing pairs, and the number of rounds asked for says nothing about the
    // gate.
    if (!pairs || options.runs >= needed) {
        return {};
    }
    return failure("--fail-if-slower cannot fail with --runs " + std::to_string(options.runs) +
                   ": with so few rounds no row can show a clear difference; give --runs " +
                   std::to_string(needed) + " or more, or no --runs for the stopping rule");
}

// --history --measure-again: the kernel runner's options and the comparison's formats, stored
// builds chosen by --last or by --tag, executables given beside them.
Status check_measure_again(const Options& options, const std::vector<std::string>& given) {
    for (const std::string& name : given) {
        if (!rule_named(name)->with_measure_again) {
            return failure(name + " goes with a comparison, not with --history --measure-again");
        }
    }
    if (options.last_given && !options.tags.empty()) {
        return failure(
            "--last and --tag cannot be combined: --last N measures the latest N stored builds "
            "again, --tag TEXT the latest of each tag");
    }
    return {};
}

// --history: only its own options and formats, and nothing to run.
Status check_history(const Options& options, const std::vector<std::string>& given) {
    if (options.measure_again) {
        return check_measure_again(options, given);
    }
    for (const std::string& name : given) {
        if (!rule_named(name)->with_history) {
            return failure(name == "--last" ? "--last goes with --history --measure-again"
                                            : name + " goes with a comparison, not with --history");
        }
    }
    if (options.tags.size() > 1) {
        return failure(
            "--tag is given twice; give each option once (--history --measure-again takes a "
            "--tag for each stored build it measures again)");
    }
    if (!options.sources.empty()) {
        return failure(
            "--history shows what a store holds and runs nothing: give no "
            "executables");
    }
    return {};
}

// What the options given say together: no contradiction, the modes take no options of the
// figures, --disasm two executables (or --sides choosing two of more), everything at least two.
Status check_combination(const Options& options, const std::vector<std::string>& given) {
    if (options.help) {
        return {};
    }
    const std::set<std::string> named(given.begin(), given.end());
    for (const Conflict& conflict : conflicts) {
        if (named.count(conflict.first) != 0 && named.count(conflict.second) != 0) {
            return failure(std::string(conflict.first) + " and " + conflict.second +
                           " cannot be combined" + conflict.why);
        }
    }
    if (options.mode == Mode::history) {
        return check_history(options, given);
    }
    if (options.tags.size() > 1) {
        return failure(
            "--tag is given twice; give each option once (--history --measure-again takes a "
            "--tag for each stored build it measures again)");
    }
    for (const char* name : {"--build", "--machine", "--measure-again", "--last"}) {
        if (named.count(name) != 0) {
            return failure(std::string(name) + " goes with --history");
        }
    }
    if (named.count("--tag") != 0 && options.store_path.empty()) {
        return failure(
            "--tag goes with --store, which stores it with the comparison, or with "
            "--history");
    }
    if (options.mode != Mode::figures) {
        for (const std::string& name : given) {
            if (rule_named(name)->figures_only) {
                return failure(name + " goes with a comparison of figures, not with " +
                               (options.mode == Mode::code ? "--code" : "--disasm"));
            }
        }
    }
    if (!options.sides.empty() && options.mode != Mode::disassembly) {
        return failure("--sides goes with --disasm");
    }
    if (options.mode == Mode::disassembly && options.sources.size() != 2 &&
        (options.sides.empty() || options.sources.size() < 2)) {
        return failure(
            "--disasm shows two executables side by side: give a baseline and a "
            "candidate, or choose two of more with --sides LEFT,RIGHT");
    }
    if (options.sources.size() < 2) {
        return failure(options.sources.empty()
                           ? "no executables given"
                           : "only one executable given; a comparison needs a baseline and a "
                             "candidate");
    }
    return check_gate_can_fail(options);
}

// "  --json FILE        what it does": an option's entry in the usage text, its words in a column
// of their own (under the option where it is too long to leave room for them).
std::string usage_entry(const OptionRule& rule) {
    constexpr std::size_t column = 21;
    const std::string left = "  " + rule.shown;
    std::string text = left.size() < column ? left + std::string(column - left.size(), ' ')
                                            : left + "\n" + std::string(column, ' ');
    for (const char c : rule.help) {
        text += c;
        if (c == '\n') {
            text += std::string(column, ' ');
        }
    }
    return text + "\n";
}

// The synopsis of a comparison of figures, its options wrapped at 80 columns under the first.
std::string figures_synopsis() {
    std::vector<std::string> words = {"[--runs N]",        "[--max-time SECONDS]",
                                      "[--floor PERCENT]", "[--width PERCENT]",
                                      "[--cpu N]",         "[--timeout SECONDS]",
                                      "[--layouts N]",     "[--seed N]",
                                      "[--whole-runs]",    "[--placements N]",
                                      "[--sweeps N]",      "[--plant LABEL=FACTOR,...]"};
    for (const OutputFormat<Comparison>& format : comparison_formats()) {
        words.push_back(std::string("[") + format.option + " FILE]");
    }
    for (const char* word :
         {"[--sampled-runs N]", "[--fail-if-slower RATIO]", "[--store FILE [--tag TEXT]]",
          "[--count instructions|full | --no-count]", "BASELINE CANDIDATE [MORE ...]"}) {
        words.push_back(word);
    }
    const std::string start = "usage: ccbench-compare";
    std::string text = start;
    std::size_t line_start = 0;
    for (const std::string& word : words) {
        if (text.size() - line_start + 1 + word.size() > 80) {
            line_start = text.size() + 1;
            text += "\n" + std::string(start.size(), ' ');
        }
        text += " " + word;
    }
    return text + "\n";
}

// Every option's entry, in the table's order: none can be missing.
std::string option_entries() {
    std::string text;
    for (const OptionRule& rule : option_rules()) {
        text += usage_entry(rule);
    }
    return text;
}

}  // namespace

std::string usage() {
    return figures_synopsis() +
           "       ccbench-compare --code [--sampled-runs N] [--no-count]\n"
           "                       BASELINE CANDIDATE [MORE ...]\n"
           "       ccbench-compare --disasm FUNCTION [--sides LEFT,RIGHT] [--sampled-runs N]\n"
           "                       [--no-count] BASELINE CANDIDATE [MORE ...]\n"
           "       ccbench-compare --history FILE [--tag TEXT] [--build NAME] [--machine NAME]\n"
           "                       [--json FILE] [--html FILE] [--markdown FILE]\n"
           "       ccbench-compare --history FILE --measure-again [--last N | --tag TEXT ...]\n"
           "                       [--build NAME] [--machine NAME] [--placements N]\n"
           "                       [--max-time SECONDS] [--json FILE] ... [EXECUTABLE ...]\n"
           "\n"
           "Links every build's kernels (the archive each build leaves beside its executable)\n"
           "into one kernel runner, each build at many drawn placements, and times them there\n"
           "in alternating blocks, beside one whole run of each executable; where a build has\n"
           "no archive, runs each executable in alternating rounds instead, as many as the\n"
           "warm-up's pace plans (fewer where every row's answer is clear early). Checks every\n"
           "report, and prints each figure's median with its range, each candidate's ratio\n"
           "to the baseline (the first) and whether it is clearly faster or slower. Any\n"
           "executable may be given as --load FILE instead: the baseline of a comparison\n"
           "saved earlier with --json. Each option is given once (--load once for each saved\n"
           "baseline).\n"
           "\n" +
           option_entries() +
           "\n"
           "Exit status: 0 when the comparison completed; 1 when an executable could not be run\n"
           "or printed no valid report, or --max-time holds no round after the warm-up, or a\n"
           "file could not be read or written (or its code, or the function asked for, not\n"
           "found), or standard output could not be written; 2 for bad usage, also an output\n"
           "that is one of the inputs or another output; 3 when the comparison completed and\n"
           "--fail-if-slower found a row too slow; 4 when it completed and --fail-if-slower\n"
           "could not decide (no row too slow, but a candidate's runs too few for any row to\n"
           "show a clear difference).\n";
}

Result<Options> parse_options(const std::vector<std::string>& arguments) {
    Options options;
    bool only_paths = false;
    std::vector<std::string> given;  // the options given, each once, in order
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (only_paths || argument.empty() || argument[0] != '-' || argument == "-") {
            options.sources.push_back({argument, false, false, ""});
            continue;
        }
        if (argument == "--") {
            only_paths = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument == "-h" ? "--help" : argument.substr(0, equals);
        const OptionRule* rule = rule_named(name);
        if (rule == nullptr || (!rule->takes_value && equals != std::string::npos)) {
            return failure("unknown option " + argument);
        }
        std::string value;
        if (rule->takes_value) {
            if (equals == std::string::npos && i + 1 >= arguments.size()) {
                return failure(name + " needs a value");
            }
            value = equals == std::string::npos ? arguments[++i] : argument.substr(equals + 1);
        }
        // Last wins would silently drop a file or a setting given first. --tag may repeat for
        // --history --measure-again, which takes each (checked with the other options).
        if (name != "--load" && name != "--tag") {
            for (const std::string& earlier : given) {
                if (earlier == name) {
                    return failure(name + " is given twice; give each option once");
                }
            }
        }
        given.push_back(name);
        const Status step = rule->apply(options, value);
        if (!step) {
            return failure(step.error());
        }
    }
    const Status combined = check_combination(options, given);
    if (!combined) {
        return failure(combined.error());
    }
    return options;
}
