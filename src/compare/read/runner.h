// Running the executables: rounds of one run each, their order rotating from round to round, a
// batch of counter readings before every run, each run checked as soon as it ends.
#pragma once

#include <string>
#include <vector>

#include "comparison_input.h"
#include "child_process.h"

struct RunPlan {
    unsigned runs = 0;           // runs of each executable
    double timeout_seconds = 0;  // limit of each run
    bool show_progress = false;  // a progress line on standard error
};

// Whether `path` can be started at all; if not, why (a message naming it).
Status check_runnable(const std::string& path);

// Runs every program of `programs` (those not loaded) plan.runs times; a program with layouts
// runs, in round r, the layout its run_layouts[r] names. Round r runs them in turn
// starting from program r mod k, so that a drift of the machine within a round falls on each
// alike and none always runs first; one batch of counter readings precedes every run, and one
// more follows the last. On success fills each program's runs and `cost`. The first run that
// cannot be started, fails or does not print a valid report stops everything, with a message
// naming the executable, the run and what was wrong. After each run, whatever the run left in its
// process group is killed; a process that left the group (setsid, setpgid) is out of reach. A
// signal that ends the tool ends the run in progress too (ending_signals.h).
Status run_rounds(std::vector<Program>& programs, const RunPlan& plan, ReadingCost& cost);

// The figures of a finished run that exited with 0 and printed a valid report; otherwise what
// was wrong with it.
Result<Figures> run_figures(const ProcessResult& result, double timeout_seconds);
