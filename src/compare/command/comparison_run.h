// A comparison of figures measured: the programs gathered (executables checked, saved and stored
// baselines read, stored builds taken to be measured again from their kernel archives), run in
// the kernel runner or in whole runs as the options and the loaded programs allow, then compared
// with their code read and the gate applied.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "comparison.h"
#include "executable_code.h"
#include "options.h"
#include "result.h"
#include "runner.h"

// What the run of a comparison reads from its executables by starting programs: each run's output
// (the report read from it as from any run) and each executable's code (objdump). The real ones
// start them; a test gives its own from memory and starts nothing. The kernel runner's path, which
// links and runs a runner of its own, takes neither: a test of whole runs gives --whole-runs.
struct ExecutableReader {
    ExecutableRun run = run_executable;
    std::function<std::vector<ExecutableCode>(const std::vector<Executable>&)> code = read_code;
};

// The programs of a comparison with what a loaded one brings of its findings, and, for each stored
// build to be measured again, its stored numbers, which stand in its place where its archive no
// longer links.
struct GatheredPrograms {
    std::vector<Program> programs;
    std::vector<ProgramFindings> findings;                     // one per program: a loaded one's
    std::vector<std::optional<LoadedProgram>> stored_numbers;  // one per program
};

// A new session: its time, machine and settings.
Session new_session(const Options& options);

// The executables given, each run now checked, each saved or stored baseline read.
Result<GatheredPrograms> gather_programs(const Options& options, const Session& session);

// Runs what `gathered` holds in `session` as the options say, and compares it.
Result<Comparison> measure_programs(const Options& options, Session session,
                                    GatheredPrograms gathered,
                                    const ExecutableReader& reader = ExecutableReader());

// The options' comparison, gathered, measured, compared, its code read and its gate applied; or
// the first failure. Writes nothing but warnings and progress on standard error.
Result<Comparison> run_comparison(const Options& options,
                                  const ExecutableReader& reader = ExecutableReader());

// After the comparison's table is shown: where the formats asked for show where the time goes,
// each executable's runs sampled under perf and its hottest loops placed and measured.
void add_time_samples(const Options& options, Comparison& comparison);
