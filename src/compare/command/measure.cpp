#include "measure.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "header.h"
#include "paired_verdict.h"
#include "processor_pin.h"
#include "round_plan.h"
#include "statistics.h"

namespace {

// Every row's paired interval at the look, for each candidate whose rounds pair with the
// baseline's; a row whose rounds give no ratio has an empty interval and never settles.
std::vector<RatioInterval> look_intervals(const std::vector<Program*>& to_run, double share) {
    std::vector<RatioInterval> intervals;
    for (std::size_t candidate = 1; candidate < to_run.size(); ++candidate) {
        for (std::size_t label = 0; label < label_count; ++label) {
            const RoundLogs logs = round_logs(*to_run[0], *to_run[candidate], label);
            if (logs.baseline.empty()) {
                intervals.push_back({});
                continue;
            }
            const Estimate ratio = paired_ratio(logs, paired_confidence(share)).ratio;
            intervals.push_back({ratio.low, ratio.high});
        }
    }
    return intervals;
}

// The most layouts a program has.
unsigned most_layouts(const std::vector<Program*>& to_run) {
    std::size_t most = 1;
    for (const Program* program : to_run) {
        most = std::max(most, program->layouts.size());
    }
    return static_cast<unsigned>(most);
}

// The fewest rounds a fixed comparison of a saved baseline runs: runs_per_layout turns of the
// most layouts a program has, or none where every program runs as given.
unsigned layout_rounds(const std::vector<Program*>& to_run) {
    const unsigned most = most_layouts(to_run);
    return most > 1 ? most * runs_per_layout : 0;
}

// Every program keeps the first `layouts` of its layouts: those the budget draws.
void keep_layouts(const std::vector<Program*>& to_run, unsigned layouts) {
    for (Program* program : to_run) {
        if (program->layouts.size() > layouts) {
            program->layouts.resize(layouts);
        }
    }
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
    return "run " + std::to_string(round + 1) +
           (planned > 0 ? " of " + std::to_string(planned) : "");
}

// Before the rounds: the plan on a terminal, and always a warning where no verdict is possible.
void say_plan(const RoundBudget& budget, bool show_progress) {
    if (!budget.enough()) {
        std::fprintf(stderr, "ccbench-compare: warning: %s\n",
                     budget_shortfall_text(budget).c_str());
    } else if (show_progress) {
        std::fprintf(stderr, "ccbench-compare: %s\n", budget_text(budget).c_str());
    }
}

// The processor the rounds are pinned to, or why none, in the session; a warning where another
// comparison may share it.
void record_pinning(const Pinning& pinning, Session& session) {
    session.processor_pinned = pinning.processor;
    session.pinning_problem = pinning.problem;
    session.processor_claim = pinning.claim_state;
    session.claim_problem = pinning.claim_problem;
    const std::string shared = shared_processor_text(session);
    if (!shared.empty()) {
        std::fprintf(stderr, "ccbench-compare: warning: %s\n", shared.c_str());
    }
}

}  // namespace

Status make_runs(std::vector<Program>& programs, const MeasureSettings& settings,
                 Session& session) {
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
    record_pinning(pinning, session);
    const bool pairs = !programs.empty() && programs[0].loaded_from.empty() && to_run.size() > 1;
    const unsigned least = layout_rounds(to_run);
    const unsigned fixed = settings.fixed_runs > 0 ? settings.fixed_runs
                           : pairs                 ? 0
                                                   : std::max(settings.unpaired_runs, least);
    session.look_share = 1;
    session.stop_reason = settings.fixed_runs > 0 ? StopReason::fixed_runs : StopReason::unpaired;

    const double started = monotonic_seconds();
    const std::uint64_t padding_seed = std::random_device{}();
    const Status warmed = run_round(to_run, RoundPlan(to_run.size(), padding_seed).warm_up(),
                                    settings.run, "warm-up run", false, nullptr);
    if (!warmed) {
        return warmed;
    }
    if (fixed == 0) {
        // The warm-up is one round of every program: the pace of the rounds to come.
        const double warm_up = monotonic_seconds() - started;
        session.budget = plan_budget(warm_up, warm_up, most_layouts(to_run), settings.stopping);
        // No round may start that would end after --max-time: too short for one, it is refused.
        if (session.budget.rounds == 0) {
            return failure(budget_shortfall_text(session.budget));
        }
        session.looks = static_cast<unsigned>(session.budget.looks.size());
        keep_layouts(to_run, session.budget.layouts);
        say_plan(session.budget, settings.run.show_progress);
    }
    RoundPlan plan(to_run.size(), padding_seed,
                   layout_draws(programs, to_run, settings.layout_seed));
    const unsigned planned = fixed > 0 ? fixed : session.budget.rounds;
    StoppingRule rule(session.budget, settings.stopping);
    std::vector<double> round_seconds;
    for (unsigned round = 0; fixed == 0 || round < fixed; ++round) {
        const double round_started = monotonic_seconds();
        const Status ran = run_round(to_run, plan.round(round), settings.run,
                                     round_name(round, planned), true, &session.reading_cost);
        if (!ran) {
            return ran;
        }
        // The pace is the median round so far: one disturbed round neither ends the rounds early
        // nor lets one quick round run them late.
        round_seconds.push_back(monotonic_seconds() - round_started);
        if (fixed > 0) {
            continue;
        }
        const unsigned rounds = round + 1;
        const bool last =
            rule.must_stop(rounds, monotonic_seconds() - started, median(round_seconds));
        if (last ||
            (rule.is_look(rounds) &&
             rule.settled_at_look(rounds, look_intervals(to_run, rule.look_share(rounds))))) {
            session.stop_reason = rule.reason();
            session.look_share = rule.spent_share();
            break;
        }
    }
    session.runs = static_cast<unsigned>(to_run[0]->runs.size());
    session.run_seconds = monotonic_seconds() - started;
    return {};
}
