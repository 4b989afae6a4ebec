// What every rendering of a comparison says about its executables: how they ran, what built them,
// the titles over their columns.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// The title over an executable's columns: its name, "(baseline)" after the baseline's.
std::string column_title(const Executable& executable);
// The title over a candidate's columns of comparison with the baseline: "second / first".
std::string versus_title(const Comparison& comparison, const Executable& candidate);
// Whether some executable's code was read: then the tables show the code.
bool shows_code(const std::vector<Executable>& executables);

// What the header's first line says after the time: how many runs of which executables, in
// alternating rounds, and how many of each saved one's were loaded.
std::string runs_description(const Comparison& comparison);

// "3 min 20 s", "45 s": a duration in whole seconds.
std::string duration_text(double seconds);

// What the budget planned, before the rounds: "24 rounds planned, about 5 min 16 s (13.1 s a round
// in the warm-up); looks after 15 and 24 rounds, each at 0.025".
std::string budget_text(const RoundBudget& budget);

// Where the budget cannot hold the rounds a verdict needs: how many it holds (perhaps none), how
// many are needed and the --max-time that would hold them.
std::string budget_shortfall_text(const RoundBudget& budget);

// What the kernel runner planned, before its blocks, and what the comparison takes besides: "16
// placements of each build in the kernel runner, 4 sweeps over every row of every pair of
// placements, 704 slots of one block of each build, about 42 ms a block; about 1 min planned, at
// most 1 min 15 s; about 1 min 18 s in all, with 8 s of a whole run of each executable, 1 s of
// counting and 9 s of sampling".
std::string runner_plan_text(const RunnerSession& runner);

// What the verdict benchmark planted (--plant), so that such a comparison never passes for a real
// one: "planted for the verdict benchmark: cpi 1.02x, flops 1.02x in second's calls"; "" when
// nothing was.
std::string planted_text(const Comparison& comparison);

// Where the runs' processor may not have been theirs alone: held by another comparison, or not
// claimed (and why); "" when it was theirs, or they were not pinned.
std::string shared_processor_text(const Session& session);

// Why the rounds ended: "the 24 planned rounds", "another round would pass the 300 s of
// --max-time".
std::string stop_reason_text(const Session& session);

// The header's rows on the rounds: what was planned, why they ended and after how long, and the
// processor they were pinned to; none when nothing ran now.
std::vector<std::vector<std::string>> rounds_rows(const Comparison& comparison);

// What the header says an executable was compiled by and with: the compilers of its build record
// and the flags common to its command lines, or why they are not known.
std::string compiler_description(const BuildRecord& build);
// The compiler of a program's kernels: its kernel archive's record where it has one, else its
// build record's, the program's own compilers first.
std::string compiler_description(const Program& program);
std::string flags_description(const BuildRecord& build);
