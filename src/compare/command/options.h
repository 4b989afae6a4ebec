// The command line of ccbench-compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "count_runs.h"
#include "perf_samples.h"
#include "result.h"
#include "runner_settings.h"
#include "stopping_rule.h"

// Rounds of a comparison whose runs nothing pairs (a saved baseline), and the fewest --runs with
// which a paired row can show a difference at all. The swap test of n rounds gives at best
// 2 / 2^n, below 0.05 / 11 = 0.0045 from n = 9 on; the rank-sum test of 9 runs against 9 allows
// up to 9 of the 81 pairs of runs out of order. 9 rounds of two runs take about two minutes where
// a full run takes 6 s.
constexpr unsigned default_runs = 9;
// Limit of one run. A full run takes 5 to 15 s on a slow virtual machine; eight times the slowest
// leaves room for a loaded machine and still ends a hung run within minutes.
constexpr double default_timeout_seconds = 120;
// The most runs accepted: far beyond any useful comparison, so that a slip of the keyboard does
// not start days of runs.
constexpr unsigned largest_runs = 10000;
// The largest ratio --fail-if-slower takes: a thousand times slower is beyond any gate in use, and
// a larger number is more likely a slip than a threshold.
constexpr double largest_gate_ratio = 1000;

// Layout variants of each build used: all those found beside it (--layouts N takes the first N,
// by offset; 0 measures the executables exactly as given).
constexpr unsigned all_layouts = 1000;

// The largest seed: 2^53 - 1, so that a JSON number holds it exactly.
constexpr std::uint64_t largest_seed = (std::uint64_t{1} << 53) - 1;

// The most runs sampled with perf: each takes as long as a run of the comparison.
constexpr unsigned most_sampled_runs = 100;

// An executable to run, or a saved comparison whose baseline takes an executable's place, or a
// store of comparisons whose latest runs of a build do.
struct Source {
    std::string path;
    bool saved = false;   // given with --load
    bool stored = false;  // given with --baseline-from: `path` is the store
    std::string build;    // --baseline-from's build, by name or SHA-256; empty: the latest baseline

    // Its runs were made before: they pair with no others.
    bool loaded() const { return saved || stored; }
};

// Stored builds --history --measure-again measures by default: the latest 4. Each build keeps the
// runner's 30 s of blocks (seconds_per_build) that measure the quiet rows to +-0.5%, so four take
// two minutes, the oldest the baseline of the three after it: a regression hunt over the last
// commits in a sitting, with no drift between them.
constexpr std::size_t default_last = 4;
// The most: 32 builds of 16 placements fill the runner's 512 copies.
constexpr std::size_t most_last = 32;

// The longest --tag: a commit's hash, a compiler's version or a branch name fit many times over.
constexpr std::size_t longest_tag = 200;

// An output file asked for: its format's option ("--json") and its path.
struct NamedOutput {
    std::string option;
    std::string path;
};

// What the tool shows: the figures of runs side by side (the default), the kernels' code
// (--code), one function's disassembly (--disasm NAME), or a store's history (--history FILE).
enum class Mode { figures, code, disassembly, history };

struct Options {
    Mode mode = Mode::figures;
    std::string function;  // the function --disasm shows
    // --sides LEFT,RIGHT: the two of the executables --disasm shows, each a position (from 1) or
    // a folder name as the headings show it; empty: the only two given.
    std::vector<std::string> sides;
    unsigned runs = 0;  // --runs N: a fixed number of rounds; 0: rounds until the answer is clear
    // --whole-runs: rounds of whole runs even where every build has its kernel archive.
    bool whole_runs = false;
    std::size_t placements = default_placements;  // --placements N, in the kernel runner
    std::size_t sweeps = default_sweeps;          // --sweeps N, in the kernel runner
    // --plant LABEL=FACTOR,...: the verdict benchmark's planted difference in the last build.
    std::vector<PlantedFactor> plant;
    StoppingSettings stopping;                     // --floor, --width, --max-time
    int processor = -1;                            // --cpu N; -1: the tool chooses one
    unsigned sampled_runs = default_sampled_runs;  // under perf, for the time shares; 0: none
    double timeout_seconds = default_timeout_seconds;
    // The output files asked for, in the order given, each by its format's option
    // (output_formats.h).
    std::vector<NamedOutput> outputs;
    unsigned layouts = all_layouts;  // layout variants of each build to draw from
    // The seed of the layouts' order; drawn anew for each comparison unless given.
    std::optional<std::uint64_t> seed;
    // Counting each label's instructions per call after the runs: exact, and cheap to repeat
    // since the counts are cached, so on unless --no-count.
    bool count = true;
    CountMode count_mode = CountMode::instructions;
    // --fail-if-slower: the largest ratio a clearly slower row may have; none: no gate.
    std::optional<double> fail_if_slower;
    std::vector<Source> sources;  // in the order given; the first is the baseline
    std::string store_path;       // --store FILE: the store the comparison is added to; empty: none
    // --tag TEXT: the label stored with the comparison; with --history, the tag shown.
    std::string tag;
    std::string history_path;    // --history FILE: the store whose history is shown
    std::string build_filter;    // --build NAME, with --history
    std::string machine_filter;  // --machine NAME, with --history
    // --measure-again, with --history: the chosen stored builds (and the executables given)
    // measured side by side in one kernel runner.
    bool measure_again = false;
    std::size_t last = default_last;  // --last N: the latest N stored builds measured again
    bool last_given = false;
    // Every --tag given, in order: with --measure-again each chooses its latest comparison.
    std::vector<std::string> tags;
    bool help = false;
};

// Reads the arguments after the program name, or says what is wrong with them: a value out of
// its bounds, an option given twice (only --load, each a baseline's place, may repeat: a second
// --json would otherwise silently replace the first), options that contradict each other or that
// the mode ignores, or a gate that could not fail.
Result<Options> parse_options(const std::vector<std::string>& arguments);

// The usage text, ending with a line feed.
std::string usage();
