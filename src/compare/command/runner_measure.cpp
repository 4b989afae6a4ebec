#include "runner_measure.h"

#include <cstdio>
#include <random>

#include "block_schedule.h"
#include "header.h"
#include "kernel_archive.h"
#include "kernel_runner.h"
#include "kernel_runner_runs.h"
#include "processor_pin.h"
#include "round_plan.h"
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

// One whole run of each program that is an executable here (a stored build measured again from
// its archive has none), kept as its whole_run: ccbench's own figures.
Status whole_runs(const std::vector<Program*>& in_runner, const RunSettings& run,
                  Session& session) {
    std::vector<Program*> to_run;
    for (Program* program : in_runner) {
        if (executable_run_now(*program)) {
            to_run.push_back(program);
        }
    }
    if (to_run.empty()) {
        return {};
    }
    const Status ran = run_round(to_run, RoundPlan(to_run.size(), 0).warm_up(), run, "whole run",
                                 true, &session.reading_cost);
    if (!ran) {
        return ran;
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

// Progress on a terminal: the slots measured and the time left at the plan's pace.
class Progress {
public:
    Progress(bool shown, double planned) : shown_(shown), planned_(planned) {}
    void operator()(std::size_t done, std::size_t slots) const {
        if (!shown_ || slots == 0) {
            return;
        }
        const double left =
            planned_ * static_cast<double>(slots - done) / static_cast<double>(slots);
        std::fprintf(stderr, "\rccbench-compare: kernel runner, slot %zu of %zu, about %s left   ",
                     done, slots, duration_text(left).c_str());
        if (done == slots) {
            std::fputc('\n', stderr);
        }
    }

private:
    bool shown_;
    double planned_;
};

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
    const Pinning pinning = pin_to_processor(settings.processor);
    struct Unpinned {
        const Pinning& pinning;
        ~Unpinned() { unpin(pinning); }
    } unpinned_after_the_runs{pinning};
    session.processor_pinned = pinning.processor;
    session.pinning_problem = pinning.problem;
    session.processor_claim = pinning.claim_state;

    const double started = monotonic_seconds();
    const Status whole = whole_runs(to_run, settings.run, session);
    if (!whole) {
        return failure(whole.error());
    }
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
    if (settings.run.show_progress) {
        std::fprintf(stderr, "ccbench-compare: %s\n", runner_plan_text(measured).c_str());
    }
    const Progress progress(settings.run.show_progress, measured.planned_seconds);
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
    session.runs = static_cast<unsigned>(to_run.front()->runs.size());
    session.look_share = 1;
    session.looks = 1;
    session.stop_reason =
        result->stopped_at_deadline ? StopReason::runner_deadline : StopReason::runner_plan;
    session.run_seconds = monotonic_seconds() - started;
    return true;
}
