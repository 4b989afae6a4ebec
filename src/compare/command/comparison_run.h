// A comparison of figures measured: the programs gathered (executables checked, saved and stored
// baselines read, stored builds taken to be measured again from their kernel archives), run in
// the kernel runner or in whole runs as the options and the loaded programs allow, then compared
// with their code read and the gate applied.
#pragma once

#include <optional>
#include <vector>

#include "comparison.h"
#include "options.h"
#include "result.h"

// The programs of a comparison, with, for each stored build to be measured again, its stored
// numbers, which stand in its place where its archive no longer links.
struct GatheredPrograms {
    std::vector<Program> programs;
    std::vector<std::optional<Program>> stored_numbers;  // one per program
};

// A new session: its time, machine and settings.
Session new_session(const Options& options);

// The executables given, each run now checked, each saved or stored baseline read.
Result<GatheredPrograms> gather_programs(const Options& options, const Session& session);

// Runs what `gathered` holds in `session` as the options say, and compares it.
Result<Comparison> measure_programs(const Options& options, Session session,
                                    GatheredPrograms gathered);

// The options' comparison, gathered and measured.
Result<Comparison> measure(const Options& options);
