#include "runner_measure.h"

#include <cstdio>
#include <random>

#include "block_schedule.h"
#include "counting.h"
#include "header.h"
#include "kernel_archive.h"
#include "kernel_runner.h"
#include "kernel_runner_runs.h"
#include "processor_pin.h"
#include "progress.h"
#include "reading_cost.h"
#include "round_plan.h"
#include "runner_code.h"
#include "runner_figures.h"
#include "statistics.h"

namespace {

// Seeds of the placements and of the plan, apart, from the session's.
constexpr std::uint64_t placement_stream = 0x706c61636573ULL;
constexpr std::uint64_t plan_stream = 0x706c616e73ULL;

std::uint64_t seed_of(std::uint64_t seed, std::uint64_t stream) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(stream)};
    std::mt19937_64 random(sequence);
    return random();
}

// The programs that are executables here, of those in the runner: a stored build measured again
// from its archive has none, so no whole run and no samples of its own code.
std::vector<Program*> executables_of(const std::vector<Program*>& in_runner) {
    std::vector<Program*> executables;
    for (Program* program : in_runner) {
        if (executable_run_now(*program)) {
            executables.push_back(program);
        }
    }
    return executables;
}

// One whole run of each program that is an executable here, kept as its whole_run: ccbench's own
// figures; `seconds` of them planned, for the progress.
Status whole_runs(const std::vector<Program*>& in_runner, const RunSettings& run, double seconds,
                  Session& session) {
    const std::vector<Program*> to_run = executables_of(in_runner);
    if (to_run.empty()) {
        return {};
    }
    const std::vector<PlannedRun> planned = RoundPlan(to_run.size(), 0).warm_up();
    Progress progress(run.show_progress, Wait::whole_runs, planned.size(), seconds);
    RunSettings quiet = run;
    quiet.show_progress = false;
    for (std::size_t index = 0; index < planned.size(); ++index) {
        const Status ran =
            run_round(to_run, {planned[index]}, quiet, "whole run", true, &session.reading_cost);
        if (!ran) {
            return ran;
        }
        progress.advance(index + 1);
    }
    for (Program* program : to_run) {
        program->whole_run = program->runs.front();
        program->runs.clear();
        program->run_layouts.clear();
        program->run_paddings.clear();
        program->run_reading_costs.clear();
    }
    return {};
}

std::vector<std::string> names_of(const std::vector<Program*>& to_run) {
    std::vector<std::string> names;
    for (const Program* program : to_run) {
        names.push_back(program->path);
    }
    return names;
}

// The counts' part of the plan, before the runs pin this process to one processor: the counts
// run after them, on every processor it may use.
double planned_count_seconds(const KernelRunner& runner, const std::vector<Program*>& to_run,
                             const RunnerMeasureSettings& settings) {
    if (!settings.count) {
        return 0;
    }
    if (settings.count_whole_runs) {
        return expected_whole_run_count_seconds(executables_of(to_run).size());
    }
    RunnerCopies copies;
    copies.path = runner.path;
    copies.objects_sha256 = runner.objects_sha256;
    for (std::size_t build = 0; build < to_run.size(); ++build) {
        copies.chosen.push_back(build);
        copies.archives.push_back(to_run[build]->runner->archive.sha256);
        copies.copies.push_back(RunnerCopy{build, 0, 0, 0, {}});
    }
    return expected_runner_count_seconds(copies);
}

// The rest of the plan: the whole runs from the calibration of each executable's first copy, and
// the sampling of the executables' rows (a stored build has no code here to lay samples onto).
void plan_the_rest(RunnerSession& measured, const RunnerCalibration& calibration,
                   const std::vector<Program*>& to_run, unsigned sampled_runs) {
    const double reading = measure_settled_batch(reading_pairs_per_batch);
    std::size_t executables = 0;
    for (std::size_t build = 0; build < to_run.size(); ++build) {
        if (executable_run_now(*to_run[build])) {
            measured.whole_run_seconds +=
                whole_run_seconds(calibration, build * measured.placements, reading);
            ++executables;
        }
    }
    measured.sample_seconds =
        runner_seconds_per_sampled_run * sampled_runs * static_cast<double>(executables);
}

void fill_program(Program& program, std::size_t build, const KernelRunner& runner,
                  const PlanResult& result) {
    const RunnerFigures figures = runner_figures(runner, result, build);
    program.runs = figures.runs;
    program.run_layouts = figures.run_layouts;
    program.run_reading_costs = figures.run_reading_costs;
    program.run_paddings.clear();
    program.reading_cost = figures.reading_cost;
    program.layouts.clear();
    program.runner->copies.clear();
    program.runner->blocks.clear();
    for (const RunnerCopy& copy : runner.copies) {
        if (copy.build == build) {
            program.layouts.push_back({program.path, copy.offset, {}});
            program.runner->copies.push_back(copy);
        }
    }
    program.runner->blocks = build_blocks(runner, result, build);
}

}  // namespace

std::vector<RunnerFallback> find_archives(std::vector<Program>& programs) {
    std::vector<RunnerFallback> fallbacks;
    for (Program& program : programs) {
        if (!executable_run_now(program)) {
            continue;  // loaded, or a stored build whose archive came with it
        }
        const Result<KernelArchive> archive = find_kernel_archive(program.path, program.sha256);
        if (!archive) {
            fallbacks.push_back({program.path, archive.error()});
            continue;
        }
        program.runner = RunnerBuild{*archive, {}, {}};
    }
    return fallbacks;
}

Result<bool> measure_in_runner(std::vector<Program>& programs,
                               const RunnerMeasureSettings& settings, Session& session) {
    const std::vector<Program*> to_run = programs_to_run(programs);
    std::vector<KernelArchive> archives;
    for (const Program* program : to_run) {
        archives.push_back(program->runner->archive);
    }
    const Result<KernelRunner> runner =
        make_kernel_runner(archives, settings.runner.placements,
                           seed_of(session.layout_seed, placement_stream), settings.cache_folder);
    if (!runner) {
        session.runner_fallbacks.push_back({"", runner.error()});
        for (Program* program : to_run) {
            if (executable_run_now(*program)) {
                program->runner.reset();
            }
        }
        return false;
    }
    const double count_seconds = planned_count_seconds(*runner, to_run, settings);
    const Pinning pinning = pin_to_processor(settings.processor);
    struct Unpinned {
        const Pinning& pinning;
        ~Unpinned() { unpin(pinning); }
    } unpinned_after_the_runs{pinning};
    session.processor_pinned = pinning.processor;
    session.pinning_problem = pinning.problem;
    session.processor_claim = pinning.claim_state;

    const double started = monotonic_seconds();
    const Status checked =
        check_kernel_runner(*runner, names_of(to_run), settings.run.timeout_seconds);
    if (!checked) {
        return failure(checked.error());
    }
    const Result<RunnerCalibration> calibration =
        calibrate_kernel_runner(*runner, settings.run.timeout_seconds);
    if (!calibration) {
        return failure(calibration.error());
    }
    const double seconds = settings.runner.seconds > 0
                               ? settings.runner.seconds
                               : seconds_per_build * static_cast<double>(to_run.size());
    const BlockPlan plan =
        draw_block_plan(runner->copies, *calibration, settings.runner.sweeps, seconds,
                        seed_of(session.layout_seed, plan_stream), settings.runner.plant);
    RunnerSession& measured = session.runner.emplace();
    measured.sha256 = runner->sha256;
    measured.path = runner->path;
    measured.objects_sha256 = runner->objects_sha256;
    measured.placements = runner_pairs(runner->copies);
    measured.sweeps = settings.runner.sweeps;
    measured.planted = settings.runner.plant;
    measured.ticks_per_second = calibration->ticks_per_second;
    measured.planned_seconds = planned_seconds(plan);
    measured.deadline_seconds = plan.deadline_seconds;
    measured.slots_planned = plan.slots.size();
    measured.block_seconds =
        plan.slots.empty()
            ? 0
            : measured.planned_seconds / static_cast<double>(plan.slots.size() * to_run.size());
    measured.count_seconds = count_seconds;
    plan_the_rest(measured, *calibration, to_run, settings.sampled_runs);
    if (settings.run.show_progress) {
        std::fprintf(stderr, "ccbench-compare: %s\n", runner_plan_text(measured).c_str());
    }
    const Status whole = whole_runs(to_run, settings.run, measured.whole_run_seconds, session);
    if (!whole) {
        return failure(whole.error());
    }
    Progress slots(settings.run.show_progress, Wait::runner_blocks, plan.slots.size(),
                   measured.planned_seconds);
    const auto progress = [&slots](std::size_t done, std::size_t) { slots.advance(done); };
    const Result<PlanResult> result = run_block_plan(*runner, plan, progress);
    if (!result) {
        return failure(result.error());
    }
    measured.slots_run = result->slots_run;
    measured.stopped_at_deadline = result->stopped_at_deadline;
    measured.seconds = result->seconds;
    for (std::size_t build = 0; build < to_run.size(); ++build) {
        fill_program(*to_run[build], build, *runner, *result);
    }
    session.instrument = Instrument::kernel_runner;
    session.stopping = runner_stopping(session.stopping);
    session.runs = static_cast<unsigned>(to_run.front()->runs.size());
    session.look_share = 1;
    session.looks = 1;
    session.stop_reason =
        result->stopped_at_deadline ? StopReason::runner_deadline : StopReason::runner_plan;
    session.run_seconds = monotonic_seconds() - started;
    return true;
}
