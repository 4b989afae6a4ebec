// Running a kernel runner (kernel_runner.h) through the project's process runner: its check, its
// calibration and a plan of blocks, each line of its output checked whole and returned as data.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "kernel_runner_data.h"
#include "result.h"

// Every copy's check of its kernels' results; refused with the first failure, naming the build's
// archive and `build_names[build]`: "second/ccbench-kernels.a: cisort's output is not 1, 2, ...,
// 1024: element 0 is 1024 (copy 0 of second)".
Status check_kernel_runner(const KernelRunner& runner, const std::vector<std::string>& build_names,
                           double timeout_seconds);

// The counter's ticks per second and every copy's mean ticks per call of each label.
Result<RunnerCalibration> calibrate_kernel_runner(const KernelRunner& runner,
                                                  double timeout_seconds);

// Runs `plan` (checked first: every label and copy in range, at least one timed call per block, a
// positive deadline) and returns every block's figures in the plan's order; `progress`, when set,
// is called after every slot with the slots done and the plan's slots. The run's time limit is
// twice the deadline and a minute.
Result<PlanResult> run_block_plan(
    const KernelRunner& runner, const BlockPlan& plan,
    const std::function<void(std::size_t slots_done, std::size_t slots)>& progress);

// The plan as the runner reads it.
std::string plan_text(const BlockPlan& plan);

// The runner's output of `plan` read back: every line whole and as the plan makes it; or what is
// wrong, naming the first line that does not fit.
Result<PlanResult> parse_plan_output(const std::string& out, const BlockPlan& plan);
