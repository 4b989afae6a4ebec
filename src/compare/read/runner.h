// Running the executables: a round at a time, as a RoundPlan lays it out, a batch of counter
// readings before every run, each run checked as soon as it ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "child_process.h"
#include "comparison_input.h"
#include "executable_file.h"
#include "round_plan.h"

// Starts the executable at `path` with `environment` added to the tool's and waits for it, at most
// `timeout_seconds`: what it printed and how it ended, or why it could not be started or waited
// for. The runs below go through one, so that a test can give the executables' output from memory.
using ExecutableRun = std::function<Result<ProcessResult>(
    const std::string& path, const std::vector<std::string>& environment, double timeout_seconds)>;

// The real one: the executable started without a shell, in its own process group.
Result<ProcessResult> run_executable(const std::string& path,
                                     const std::vector<std::string>& environment,
                                     double timeout_seconds);

struct RunSettings {
    double timeout_seconds = 0;  // limit of each run
    bool show_progress = false;  // a progress line on standard error
    ExecutableRun run = run_executable;
};

// The programs of `programs` that run in this session (those not loaded), in order: the ones a
// RoundPlan's program indices refer to.
std::vector<Program*> programs_to_run(std::vector<Program>& programs);

// Runs `runs` (a round of a RoundPlan) in order, each in the layout it names (its program's
// layouts, where it has them, else the program itself). A settled batch of counter readings
// precedes every run (into `cost`, when not null); each run's figures, layout, padding and batch
// are appended to its program's runs, run_layouts, run_paddings and run_reading_costs when `keep`,
// else thrown away (the warm-up). `round_name` names the round in messages ("run 3",
// "warm-up run"). The first run that cannot be started, fails or does not print a valid report
// stops everything, with a message naming the executable, the run and what was wrong; so does an
// executable that is no longer the file it was when the comparison began (its identity, checked
// before the run starts and after it ends: executable_file.h). After each
// run, whatever the run left in its process group is killed; a process that left the group
// (setsid, setpgid) is out of reach. A signal that ends the tool ends the run in progress too
// (ending_signals.h).
Status run_round(const std::vector<Program*>& to_run, const std::vector<PlannedRun>& runs,
                 const RunSettings& settings, const std::string& round_name, bool keep,
                 ReadingCost* cost);

// Whether `program`, when run now, is still the file it was when the comparison began, and each of
// its layouts too; if not, a message naming the first that changed. For the end of a comparison,
// once its counts and code have been read from the executables as well.
Status check_program_unchanged(const Program& program);

// The figures of a finished run that exited with 0 and printed a valid report; otherwise what
// was wrong with it.
Result<Figures> run_figures(const ProcessResult& result, double timeout_seconds);
