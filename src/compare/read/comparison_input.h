// The plain data a comparison is computed from: the executables with their runs, and the session
// that measured them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "build_record.h"
#include "environment.h"
#include "hot_loop.h"
#include "instruction_counts.h"
#include "layouts.h"
#include "reading_cost.h"
#include "round_settings.h"
#include "report_format.h"

// One executable of the comparison: run in this session, or loaded from a saved comparison.
struct Program {
    std::string path;          // as given (or as recorded in the saved comparison)
    std::string sha256;        // of its file, lower-case hexadecimal; empty where not known
    FileIdentity identity;     // the file it was when the comparison began; run now only
    BuildRecord build;         // its compilers and command lines
    std::string loaded_from;   // the saved comparison it was read from; empty when run now
    std::string measured_at;   // UTC time its session began
    std::string processor;     // the processor its runs ran on
    std::vector<Figures> runs; // one per round, in the order run
    // Its placements: the executable itself first, then its layout variants, if any were used.
    // Empty is the executable alone.
    std::vector<CodeLayout> layouts;
    std::vector<std::size_t> run_layouts;  // per run, the layout it ran (an index into layouts)
    // Per run, the bytes of environment padding it ran with (round_plan.h); empty where not known.
    std::vector<std::size_t> run_paddings;
    std::vector<LeftOutLayout> left_out_layouts;  // variants found beside it and not run
    ReadingCost reading_cost;  // its session's reading cost
    // Per run, the reading cost measured on its processor right before it: what that run's net
    // figures subtract. Empty for a comparison saved before it was kept.
    std::vector<double> run_reading_costs;
    InstructionCounts counts;  // callgrind's counts of its labels, where asked for
    // Its rows' hottest loops, modelled and measured, where its runs were sampled.
    std::optional<HotLoops> hot_loops;
};

// This invocation.
struct Session {
    std::string created;  // UTC time it began
    Environment environment;
    unsigned runs = 0;    // runs of each executable run now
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
    StoppingSettings stopping;  // the floor, the target width, the time budget
    double run_seconds = 0;     // wall time of the rounds, warm-up runs included
    int processor_pinned = -1;  // the processor every run and reading ran on; -1: not pinned
    std::string pinning_problem;  // why the runs could not be pinned, when they were not
};
