#include "measure.h"

#include <algorithm>
#include <random>

#include "paired_verdict.h"
#include "processor_pin.h"
#include "round_plan.h"

namespace {

// Every row's paired interval at the look, for each candidate whose rounds pair with the
// baseline's; a row whose rounds give no ratio has an empty interval and never settles.
std::vector<RatioInterval> look_intervals(const std::vector<Program*>& to_run, unsigned looks) {
    std::vector<RatioInterval> intervals;
    for (std::size_t candidate = 1; candidate < to_run.size(); ++candidate) {
        for (std::size_t label = 0; label < label_count; ++label) {
            const std::vector<double> logs = round_log_ratios(*to_run[0], *to_run[candidate], label);
            if (logs.empty()) {
                intervals.push_back({});
                continue;
            }
            const Estimate ratio = paired_ratio_estimate(logs, paired_confidence(looks));
            intervals.push_back({ratio.low, ratio.high});
        }
    }
    return intervals;
}

// The fewest rounds the layouts need: runs_per_layout turns of the most layouts a program has, or
// none where every program runs as given.
unsigned layout_rounds(const std::vector<Program*>& to_run) {
    std::size_t most = 1;
    for (const Program* program : to_run) {
        most = std::max(most, program->layouts.size());
    }
    return most > 1 ? static_cast<unsigned>(most) * runs_per_layout : 0;
}

// Each program's draw of its layouts, by its index among all the comparison's programs.
std::vector<LayoutDraw> layout_draws(const std::vector<Program>& programs,
                                     const std::vector<Program*>& to_run, std::uint64_t seed) {
    std::vector<LayoutDraw> draws;
    for (const Program* program : to_run) {
        const auto index = static_cast<std::size_t>(program - programs.data());
        draws.emplace_back(seed, index, program->layouts.size());
    }
    return draws;
}

std::string round_name(unsigned round, unsigned planned) {
    return "run " + std::to_string(round + 1) + (planned > 0 ? " of " + std::to_string(planned) : "");
}

}  // namespace

Status make_runs(std::vector<Program>& programs, const MeasureSettings& settings, Session& session) {
    const std::vector<Program*> to_run = programs_to_run(programs);
    session.stopping = settings.stopping;
    if (to_run.empty()) {
        return {};
    }
    const Pinning pinning = pin_to_processor(settings.processor);
    struct Unpinned {
        const Pinning& pinning;
        ~Unpinned() { unpin(pinning); }
    } unpinned_after_the_rounds{pinning};
    session.processor_pinned = pinning.processor;
    session.pinning_problem = pinning.problem;
    const bool pairs = !programs.empty() && programs[0].loaded_from.empty() && to_run.size() > 1;
    const unsigned least = layout_rounds(to_run);
    const unsigned fixed = settings.fixed_runs > 0 ? settings.fixed_runs
                           : pairs                 ? 0
                                                   : std::max(settings.unpaired_runs, least);
    session.looks = fixed > 0 ? 1 : planned_looks;
    session.stop_reason = settings.fixed_runs > 0 ? StopReason::fixed_runs : StopReason::unpaired;

    const double started = monotonic_seconds();
    RoundPlan plan(to_run.size(), std::random_device{}(),
                   layout_draws(programs, to_run, settings.layout_seed));
    const Status warmed = run_round(to_run, plan.warm_up(), settings.run, "warm-up run", false, nullptr);
    if (!warmed) {
        return warmed;
    }
    const double rounds_started = monotonic_seconds();
    StoppingRule rule(settings.stopping);
    for (unsigned round = 0;; ++round) {
        if (fixed > 0 && round == fixed) {
            break;
        }
        const Status ran = run_round(to_run, plan.round(round), settings.run,
                                     round_name(round, fixed), true, &session.reading_cost);
        if (!ran) {
            return ran;
        }
        if (fixed > 0 || round + 1 < least) {
            continue;
        }
        const double seconds = monotonic_seconds() - started;
        const double round_seconds = (monotonic_seconds() - rounds_started) / (round + 1);
        if (rule.is_look(round + 1, seconds, round_seconds) &&
            rule.stop_at_look(look_intervals(to_run, planned_looks), seconds, round_seconds)) {
            session.stop_reason = rule.reason();
            break;
        }
    }
    session.runs = static_cast<unsigned>(to_run[0]->runs.size());
    session.run_seconds = monotonic_seconds() - started;
    return {};
}
