#include "header.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "build_flags.h"
#include "stopping_rule.h"
#include "text_layout.h"

std::string runs_description(const Comparison& comparison) {
    const Session& session = comparison.session;
    std::vector<std::string> run_now;
    std::vector<std::string> loaded;
    for (const Executable& executable : comparison.executables) {
        if (executable.program.loaded_from.empty()) {
            run_now.push_back(executable.name);
        } else {
            loaded.push_back(executable.name + "'s " +
                             std::to_string(executable.program.runs.size()));
        }
    }
    if (run_now.empty()) {
        return "saved runs only, nothing run now";
    }
    if (session.runner) {
        std::vector<std::string> stored;
        std::vector<std::string> whole;
        for (const Executable& executable : comparison.executables) {
            if (executable.program.stored) {
                stored.push_back(executable.name + "'s");
            } else if (executable.program.loaded_from.empty()) {
                whole.push_back(executable.name);
            }
        }
        std::string measured = "the kernels of " + joined(run_now, ", ") +
                               " in one kernel runner, " +
                               std::to_string(session.runner->placements) + " placements each";
        if (stored.empty()) {
            measured += ", beside a whole run of each executable";
        } else {
            // A stored build has no executable here: its kernels came from the store.
            measured += ", " + joined(stored, ", ") + " from the store's kernel archive" +
                        (stored.size() == 1 ? "" : "s") +
                        (whole.empty() ? "" : ", beside a whole run of " + joined(whole, ", "));
        }
        std::vector<std::string> loaded_blocks;
        for (const Executable& executable : comparison.executables) {
            if (!executable.program.loaded_from.empty()) {
                loaded_blocks.push_back(executable.name + "'s " +
                                        std::to_string(executable.program.runs.size()));
            }
        }
        return loaded_blocks.empty()
                   ? measured
                   : measured + "; " + joined(loaded_blocks, ", ") +
                         " blocks loaded, measured earlier in another kernel runner";
    }
    const std::string rounds = std::to_string(session.runs);
    if (loaded.empty()) {
        return rounds + " rounds of each executable, in turn, after a warm-up run of each";
    }
    // A saved baseline ran none of the rounds: say what ran now and what was loaded.
    return (run_now.size() == 1 ? rounds + " runs of " + run_now[0] + ", after a warm-up run"
                                : rounds + " rounds of " + joined(run_now, ", ") +
                                      ", in turn, after a warm-up run of each") +
           "; " + joined(loaded, ", ") + " runs loaded, run earlier";
}

std::string duration_text(double seconds) {
    const long whole = std::lround(seconds);
    if (whole < 60) {
        return std::to_string(whole) + " s";
    }
    return std::to_string(whole / 60) + " min" +
           (whole % 60 == 0 ? std::string() : " " + std::to_string(whole % 60) + " s");
}

namespace {

std::string listed(const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == values.size() ? " and " : ", ") + values[i];
    }
    return text;
}

std::string listed(const std::vector<unsigned>& values) {
    std::vector<std::string> texts;
    for (const unsigned value : values) {
        texts.push_back(std::to_string(value));
    }
    return listed(texts);
}

std::string seconds_text(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

std::string budget_text(const RoundBudget& budget) {
    std::string text = std::to_string(budget.rounds) + " rounds planned, ";
    text += budget.asked ? "within the " + format_level(budget.seconds) + " s of --max-time"
                         : "about " + duration_text(budget.seconds);
    text += " (" + seconds_text(budget.round_seconds) + " a round in the warm-up)";
    if (budget.layouts < budget.layouts_found) {
        text += ", drawing " + std::to_string(budget.layouts) + " of the " +
                std::to_string(budget.layouts_found) + " layouts";
    }
    std::vector<std::string> levels;
    for (const double share : budget.shares) {
        levels.push_back(format_level(family_error * share));
    }
    if (budget.looks.size() == 1) {
        text += "; the verdicts are read once, after " + listed(budget.looks) + " rounds";
        return text;
    }
    const std::vector<unsigned> early(budget.looks.begin(), budget.looks.end() - 1);
    const std::vector<std::string> early_levels(levels.begin(), levels.end() - 1);
    text += "; a look after " + listed(early) +
            " rounds ends them early where every row is already clear (spending " +
            listed(early_levels) + " of the " + format_level(family_error) +
            " chance of a false verdict, the end the other " + levels.back() + ")";
    return text;
}

std::string budget_shortfall_text(const RoundBudget& budget) {
    const double needed = std::ceil(budget.verdict_seconds);
    const std::string rounds = budget.rounds == 0   ? "no round"
                               : budget.rounds == 1 ? "1 round"
                                                    : std::to_string(budget.rounds) + " rounds";
    return "the " + format_level(budget.seconds) + " s of --max-time hold " + rounds +
           " at the warm-up's " + seconds_text(budget.round_seconds) +
           " a round, and a row can show a clear difference only with " +
           std::to_string(budget.verdict_rounds) + " or more: --max-time " + format_level(needed) +
           " (" + duration_text(needed) + ") would hold them";
}

std::string planted_text(const Comparison& comparison) {
    const Session& session = comparison.session;
    if (!session.runner || session.runner->planted.empty()) {
        return "";
    }
    std::vector<std::string> factors;
    for (const PlantedFactor& planted : session.runner->planted) {
        char factor[32];
        std::snprintf(factor, sizeof factor, "%gx", planted.factor);
        factors.push_back(std::string(report_labels[planted.label]) + " " + factor);
    }
    return "planted for the verdict benchmark: " + joined(factors, ", ") + " in " +
           comparison.executables.back().name + "'s calls";
}

std::string runner_plan_text(const RunnerSession& runner) {
    char block[32];
    std::snprintf(block, sizeof block, "%.0f ms", runner.block_seconds * 1000);
    std::string text =
        std::to_string(runner.placements) + " placements of each build in the kernel runner, " +
        std::to_string(runner.sweeps) + " sweeps over every row of every pair of placements, " +
        std::to_string(runner.slots_planned) + " slots of one block of each build, about " + block +
        " a block; about " + duration_text(runner.planned_seconds) + " planned, at most " +
        duration_text(runner.deadline_seconds);
    // What the comparison takes besides, in the order it comes: no whole run where every build
    // is a stored one measured again from its archive.
    std::vector<std::string> rest;
    if (runner.whole_run_seconds > 0) {
        rest.push_back(duration_text(runner.whole_run_seconds) +
                       " of a whole run of each executable");
    }
    if (runner.count_seconds > 0) {
        rest.push_back(duration_text(runner.count_seconds) + " of counting");
    }
    if (runner.sample_seconds > 0) {
        rest.push_back(duration_text(runner.sample_seconds) + " of sampling");
    }
    const double all = runner.planned_seconds + runner.whole_run_seconds + runner.count_seconds +
                       runner.sample_seconds;
    return rest.empty() ? text
                        : text + "; about " + duration_text(all) + " in all, with " + listed(rest);
}

std::string shared_processor_text(const Session& session) {
    const std::string processor = "processor " + std::to_string(session.processor_pinned);
    if (session.processor_pinned < 0 || session.processor_claim == ProcessorClaim::own) {
        return "";
    }
    if (session.processor_claim == ProcessorClaim::held) {
        return processor +
               " was held by another comparison already (every processor this one may use was, "
               "or --cpu asked for it): the two take turns on it, and a run's figures may hold "
               "time the other's runs took";
    }
    return processor + " could not be claimed (" + session.claim_problem +
           "): another comparison may run on it too, unseen";
}

std::string stop_reason_text(const Session& session) {
    const StoppingSettings& settings = session.stopping;
    const RoundBudget& budget = session.budget;
    char text[160];
    switch (session.stop_reason) {
        case StopReason::fixed_runs: return "the rounds asked for with --runs";
        case StopReason::unpaired:
            return "the runs a comparison with a saved baseline makes (the saved runs pair with "
                   "none of them, so no look can end them early)";
        case StopReason::settled:
            std::snprintf(text, sizeof text,
                          "every row's interval is narrower than %g%% or clearly beyond the %g%% "
                          "floor",
                          settings.target_width * 100, settings.floor * 100);
            return text;
        case StopReason::time_budget:
            return "another round would pass " +
                   (budget.asked ? "the " + format_level(budget.seconds) + " s of --max-time"
                                 : "the planned " + duration_text(budget.seconds));
        case StopReason::runner_plan: return "every planned block";
        case StopReason::runner_deadline:
            return std::to_string(session.runner ? session.runner->slots_run : 0) + " of the " +
                   std::to_string(session.runner ? session.runner->slots_planned : 0) +
                   " planned slots: the next would have passed the deadline";
        case StopReason::planned_rounds: break;
    }
    return "the " + std::to_string(budget.rounds) + " planned rounds";
}

std::vector<std::vector<std::string>> rounds_rows(const Comparison& comparison) {
    const Session& session = comparison.session;
    if (session.runs == 0) {
        return {};
    }
    // Stored builds measured again have no executable here: no whole run of them.
    const bool whole_runs =
        std::any_of(comparison.executables.begin(), comparison.executables.end(),
                    [](const Executable& executable) {
                        return executable_run_now(executable.program);
                    });
    std::vector<std::vector<std::string>> rows;
    if (session.runner) {
        if (!session.runner->planted.empty()) {
            rows.push_back({"planted", planted_text(comparison)});
        }
        rows.push_back({"plan", runner_plan_text(*session.runner)});
        // The runner's own seconds to a tenth, beside the plan's: whether it kept the plan.
        rows.push_back(
            {"measured", "ended: " + stop_reason_text(session) + "; " +
                             seconds_text(session.runner->seconds) + " in the kernel runner of " +
                             seconds_text(session.runner->planned_seconds) + " planned, " +
                             duration_text(session.run_seconds) +
                             (whole_runs ? " with a whole run of each executable" : " in all")});
    } else {
        if (!session.budget.looks.empty()) {
            rows.push_back({"plan", budget_text(session.budget)});
        }
        rows.push_back({"rounds", "ended: " + stop_reason_text(session) + "; " +
                                      duration_text(session.run_seconds) + " of runs"});
    }
    if (session.processor_pinned >= 0) {
        const char* shared =
            session.processor_claim == ProcessorClaim::held        ? "; shared (see the notes)"
            : session.processor_claim == ProcessorClaim::unclaimed ? "; not claimed (see the notes)"
                                                                   : "";
        rows.push_back(
            {"pinned", "processor " + std::to_string(session.processor_pinned) +
                           (!session.runner ? ", every run and every reading-cost batch"
                            : whole_runs    ? ", every whole run, the kernel runner and every "
                                              "reading-cost batch"
                                            : ", the kernel runner") +
                           shared});
    } else if (!session.pinning_problem.empty()) {
        rows.push_back({"pinned", "no (see the notes)"});
    }
    return rows;
}

std::string compiler_description(const BuildRecord& build) {
    if (!build.problem.empty()) {
        return "unknown: " + build.problem;
    }
    if (build.compiler.empty()) {
        return "not recorded (no .comment section)";
    }
    if (build.compiler.size() == 1) {
        return build.compiler.front();
    }
    // The startup objects the link puts first were compiled by the system's C compiler: their
    // comment comes first, and the program's own compilers after it.
    const std::vector<std::string> own(build.compiler.begin() + 1, build.compiler.end());
    return joined(own, " | ") + " (the startup files: " + build.compiler.front() + ")";
}

std::string compiler_description(const Program& program) {
    if (program.runner && !program.runner->archive.compiler_id.empty()) {
        const KernelArchive& archive = program.runner->archive;
        return archive.compiler_id + " " + archive.compiler_version + ", " + archive.compiler_path +
               " (the kernels' record)";
    }
    return compiler_description(program.build);
}

std::string flags_description(const BuildRecord& build) {
    if (build.command_lines.empty()) {
        return build.problem.empty() ? "not recorded (no .GCC.command.line section)" : "unknown";
    }
    return common_flags(build.command_lines);
}

std::string column_title(const Executable& executable) {
    return executable.name + (executable.is_baseline() ? " (baseline)" : "");
}

std::string versus_title(const Comparison& comparison, const Executable& candidate) {
    return candidate.name + " / " + comparison.baseline().name;
}

bool shows_code(const std::vector<Executable>& executables) {
    return std::any_of(executables.begin(), executables.end(),
                       [](const Executable& executable) { return code_read(executable.code); });
}
