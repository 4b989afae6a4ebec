// The plain data a comparison is computed from: the executables with their runs, and the session
// that measured them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "code_layout.h"
#include "file_identity.h"
#include "hot_loop.h"
#include "instruction_counts.h"
#include "report_format.h"
#include "round_settings.h"
#include "runner_measurement.h"

// What an executable says about its own build (read/build_record.h reads it from its ELF file):
// the compilers named in its .comment section and the command lines in its .GCC.command.line
// section (which -frecord-gcc-switches and -frecord-command-line write).
struct BuildRecord {
    std::vector<std::string> compiler;       // the distinct strings of .comment, in file order
    std::vector<std::string> command_lines;  // the distinct strings of .GCC.command.line
    std::string problem;  // why the file could not be read as an ELF file, or empty
};

// The machine a comparison runs on, as far as it bears on the figures (read/environment.h).
struct Environment {
    std::string processor;         // the processor's brand string, or "unknown"
    bool virtual_machine = false;  // the hypervisor flag of CPUID
    std::string hypervisor;        // the hypervisor's vendor signature, when it gives one
    // Each distinct frequency governor the system exposes ("performance", "powersave", ...), empty
    // where it exposes none (many virtual machines).
    std::vector<std::string> governors;
    std::string host;    // the host name, which tells one machine from another in a store
    std::string kernel;  // the kernel's release
};

// Pairs of readings in one batch of the reading cost (read/reading_cost.h measures it): as many
// samples as the call measurements take, so that a batch's mean is as steady as a figure. At
// ~2,250 ticks a reading on a virtual machine, one batch takes about 9 ms.
constexpr std::uint32_t reading_pairs_per_batch = 10000;

// What one serialised counter reading adds to every figure, measured by the tool itself.
struct ReadingCost {
    std::uint32_t pairs_per_batch = reading_pairs_per_batch;
    std::vector<double> batches;  // mean ticks per pair, one value per batch, in the order taken
};

// A build of a stored comparison measured again now in the kernel runner from the kernel archive
// the store kept of it: it has no executable here (no whole run, code or counts), and what the
// store says of it then stands beside what it measures now.
struct StoredBuild {
    std::string store;  // the store's path, as given
    std::int64_t comparison = 0;
    std::string tag;
    std::string created;        // when that comparison began
    std::string host;           // where it ran
    std::string name;           // the build's name in it
    std::vector<Figures> then;  // its runs there, as the store gives them back
};

// One executable of the comparison: run in this session, or loaded from a saved comparison, or a
// stored build measured again from its kernel archive.
struct Program {
    std::string path;           // as given (or as recorded in the saved comparison)
    std::string sha256;         // of its file, lower-case hexadecimal; empty where not known
    FileIdentity identity;      // the file it was when the comparison began; run now only
    BuildRecord build;          // its compilers and command lines
    std::string loaded_from;    // the saved comparison it was read from; empty when run now
    std::string measured_at;    // UTC time its session began
    std::string processor;      // the processor its runs ran on
    std::vector<Figures> runs;  // one per round, in the order run
    // Its placements: the executable itself first, then its layout variants, if any were used.
    // Empty is the executable alone.
    std::vector<CodeLayout> layouts;
    std::vector<std::size_t> run_layouts;  // per run, the layout it ran (an index into layouts)
    // Per run, the bytes of environment padding it ran with (round_plan.h); empty where not known.
    std::vector<std::size_t> run_paddings;
    std::vector<LeftOutLayout> left_out_layouts;  // variants found beside it and not run
    ReadingCost reading_cost;                     // its session's reading cost
    // Per run, the reading cost measured on its processor right before it: what that run's net
    // figures subtract. Empty for a comparison saved before it was kept.
    std::vector<double> run_reading_costs;
    // Measured in the kernel runner: its archive, copies and blocks (its runs are then the
    // blocks, runner_figures.h); and ccbench's own figures from one whole run of it beside them.
    std::optional<RunnerBuild> runner;
    std::optional<Figures> whole_run;
    // A stored build measured again now from its archive (loaded_from is then empty).
    std::optional<StoredBuild> stored;
    // Why a build loaded from a store was not measured again from its kernel archive (none kept,
    // or none that links now), for a note; empty otherwise.
    std::string not_measured_again;
};

// What is found of a program beyond its runs, after them: callgrind's counts and its rows' hottest
// loops. Apart from Program, which is what a comparison is made of, so that what was measured and
// what came of it are not one record; a saved or stored program brings its own back.
struct ProgramFindings {
    InstructionCounts counts;  // callgrind's counts of its labels, where asked for
    // Its rows' hottest loops, modelled and measured, where its runs were sampled.
    std::optional<HotLoops> hot_loops;
};

// A program read back from a saved comparison, with what was found of it then.
struct LoadedProgram {
    Program program;
    ProgramFindings findings;
};

// Whether the program is an executable run in this session: not loaded, and not a stored build
// measured again from its archive alone.
inline bool executable_run_now(const Program& program) {
    return program.loaded_from.empty() && !program.stored;
}

// Whether a comparison had its processor to itself, as the claims comparisons take on their
// processors tell (read/processor_pin.h).
enum class ProcessorClaim {
    own,        // its claim taken: no other comparison pinned itself there while it ran
    held,       // another comparison held it already: the two take turns on it
    unclaimed,  // no claim could be taken (claim_problem says why): nothing is known
};

// Each claim's name in the saved comparisons: "own", "held", "unclaimed".
inline const char* processor_claim_name(ProcessorClaim claim) {
    switch (claim) {
        case ProcessorClaim::own: return "own";
        case ProcessorClaim::held: return "held";
        case ProcessorClaim::unclaimed: break;
    }
    return "unclaimed";
}

// This invocation.
struct Session {
    std::string created;  // UTC time it began
    Environment environment;
    unsigned runs = 0;  // runs of each executable run now
    double timeout_seconds = 0;
    ReadingCost reading_cost;  // measured between this session's runs
    // Where the layouts each round runs were drawn from; meaningful when some program has more
    // than one layout.
    std::uint64_t layout_seed = 0;
    // What the warm-up's pace planned (none for a fixed number of rounds), how the rounds ended,
    // and the share of the family-wise error the look they ended at spends: all of it for a fixed
    // number of runs, the look's share of the budget otherwise.
    RoundBudget budget;
    unsigned looks = 1;  // the looks planned: 1 for a fixed number of runs
    double look_share = 1;
    StopReason stop_reason = StopReason::fixed_runs;
    StoppingSettings stopping;    // the floor, the target width, the time budget
    double run_seconds = 0;       // wall time of the rounds, warm-up runs included
    int processor_pinned = -1;    // the processor every run and reading ran on; -1: not pinned
    std::string pinning_problem;  // why the runs could not be pinned, when they were not
    Instrument instrument = Instrument::whole_runs;
    std::optional<RunnerSession> runner;  // with the kernel runner
    // Why builds run now were measured in whole runs where the runner was the default.
    std::vector<RunnerFallback> runner_fallbacks;
    // Whether the processor pinned to was this comparison's alone, and why it could not be
    // claimed when it was not.
    ProcessorClaim processor_claim = ProcessorClaim::own;
    std::string claim_problem;
};
