// Running a program from a test, with the project's process runner.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

// How long a test waits for a program it started, or for a sign of it, before calling it hung.
// Only a guard against a hang, never a timing check: what takes seconds on an idle machine took
// over two minutes on a shared one at a load of 30, so the guard is ten minutes.
constexpr double hang_guard_seconds = 600;

// Starts a program as start_process does; aborts the test program if it cannot be started at all.
ChildProcess spawn_process(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment = {});

// Waits for it as ChildProcess::finish does; aborts the test program if the system cannot.
ProcessResult finish_process(ChildProcess& process, double time_limit_seconds = 0.0);

// spawn_process and finish_process in one.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {},
                          double time_limit_seconds = 0.0);

// What a test prints about a result when it fails.
std::string describe(const ProcessResult& result);

// ccbench-compare's standard error less its warning that the processor it pinned to was held by
// another comparison, or could not be claimed: that depends on what else runs on the machine (the
// suite in parallel, other users' comparisons), not on the case.
std::string without_processor_warning(const std::string& err);
