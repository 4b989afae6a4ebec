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
bool check_runnable(const std::string& path, std::string& problem);

// Runs every program of `programs` (those not loaded) plan.runs times; a program with layouts
// runs, in round r, the layout its run_layouts[r] names. Round r runs them in turn
// starting from program r mod k, so that a drift of the machine within a round falls on each
// alike and none always runs first; one batch of counter readings precedes every run, and one
// more follows the last. On success fills each program's runs and `cost`. The first run that
// cannot be started, fails or does not print a valid report stops everything: false, with
// `failure` naming the executable, the run and what was wrong.
// After each run, whatever the run left in its process group is killed; a process that left the
// group (setsid, setpgid) is out of reach.
bool run_rounds(std::vector<Program>& programs, const RunPlan& plan, ReadingCost& cost,
                std::string& failure);

// What was wrong with a finished run, or empty when it exited with 0 and printed a valid report
// (whose figures are then in `figures`).
std::string run_problem(const ProcessResult& result, double timeout_seconds, Figures& figures);
