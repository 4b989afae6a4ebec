// What the rounds of a session were to stop at, what was planned from the warm-up, and why they
// stopped: plain data of the runs, decided by the stopping rule and shown by the renderings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A practical floor of 1%: a difference smaller than that is not worth a verdict, since the
// placement of code and stack alone moves a kernel's figure by about that much.
constexpr double default_floor = 0.01;
// A row is settled when its interval is narrower than 4% of the ratio (about +-2%): a 5%
// difference then lies clearly beyond a 1% floor.
constexpr double default_target_width = 0.04;
// Rounds planned when no --max-time is given. Measured with the verdict benchmark on emulated
// two-core machines of a busy shared virtual machine: 24 rounds call a 5% difference in the
// quiet long rows ("ctsort", "cpi", "flops", "vinc") in most comparisons, where the 15 that
// the layouts need alone left most of them unclear; at some 13 s a round of two builds that is
// about 5 minutes.
constexpr unsigned default_rounds = 24;
// Runs of each layout of a build before its figures are judged: with layouts the first look comes
// after at least this many turns of the layouts drawn (15 rounds for a build and 4 variants), and
// a budget too short for that draws fewer layouts. A layout's median of 3 runs stands against one
// disturbed run, where one of 2 is only their mean; fewer turns make the placement figure mostly
// run-to-run noise. --runs N is kept as given.
constexpr unsigned runs_per_layout = 3;
// Without --max-time the limit is the planned rounds' time at the warm-up's pace and a quarter
// more: one round is all the warm-up measures, and on a busy shared machine the rounds after it
// ran up to a fifth slower for minutes at a time, which would cut the planned rounds by as much.
constexpr double round_slack = 0.25;
// The most rounds any budget plans: 200 rounds of two builds is some three quarters of an hour
// here, and the swap test's work grows with the rounds (about a second a row at 200).
constexpr unsigned most_rounds = 200;

struct StoppingSettings {
    double floor = default_floor;
    bool floor_asked = false;  // --floor given: then the kernel runner keeps it too
    double target_width = default_target_width;
    // --max-time: seconds of runs, the warm-up included; 0: the time of default_rounds rounds at
    // the warm-up's pace.
    double max_seconds = 0;
};

// What the rounds were planned to be, from the warm-up's pace, before the first of them.
struct RoundBudget {
    unsigned rounds = 0;       // planned; 0 where --max-time holds none after the warm-up
    double seconds = 0;        // the limit the rounds keep, from the warm-up's start
    double round_seconds = 0;  // one round at the warm-up's pace
    bool asked = false;        // the limit is --max-time's; else the planned rounds' time
    // Layouts drawn of each program, the program itself first: as many of those it has as get
    // runs_per_layout turns in the planned rounds (1: the program alone).
    unsigned layouts = 1;
    unsigned layouts_found = 1;  // the most layouts a program has
    // The rounds after which the stopping rule looks, the last one the planned rounds, and the
    // share of the family-wise error each look spends (they add up to 1).
    std::vector<unsigned> looks;
    std::vector<double> shares;
    // The fewest rounds with which a row can show a clear difference at the last look's level,
    // and the time they take at the warm-up's pace.
    unsigned verdict_rounds = 0;
    double verdict_seconds = 0;

    bool enough() const { return rounds >= verdict_rounds; }
};

enum class StopReason {
    fixed_runs,      // --runs N: no looks, the rounds asked for
    settled,         // every row's interval is narrow or clearly beyond the floor
    time_budget,     // another round would pass the budget's time
    planned_rounds,  // the planned rounds ran: the last look
    unpaired,     // no candidate's rounds pair with the baseline's (a saved baseline): fixed runs
    runner_plan,  // the kernel runner measured every block of its plan
    runner_deadline,  // the kernel runner stopped before a slot that would pass its deadline
};

// Each reason's name in the saved and stored comparisons: "fixed_runs", "settled", ...
// "last_look" is the planned rounds' older name, read from comparisons saved before it.
constexpr std::array<std::pair<StopReason, const char*>, 8> stop_reason_names = {{
    {StopReason::fixed_runs, "fixed_runs"},
    {StopReason::settled, "settled"},
    {StopReason::time_budget, "time_budget"},
    {StopReason::planned_rounds, "planned_rounds"},
    {StopReason::planned_rounds, "last_look"},
    {StopReason::unpaired, "unpaired"},
    {StopReason::runner_plan, "runner_plan"},
    {StopReason::runner_deadline, "runner_deadline"},
}};

inline const char* stop_reason_name(StopReason reason) {
    for (const auto& [each, name] : stop_reason_names) {
        if (each == reason) {
            return name;
        }
    }
    return "unpaired";
}

// The reason of that name; none for a name that is none of them.
inline std::optional<StopReason> stop_reason_named(const std::string& name) {
    for (const auto& [each, each_name] : stop_reason_names) {
        if (name == each_name) {
            return each;
        }
    }
    return std::nullopt;
}
