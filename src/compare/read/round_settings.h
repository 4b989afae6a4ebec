// What the rounds of a session were to stop at and why they stopped: plain data of the runs,
// decided by the stopping rule and shown by the renderings.
#pragma once

// A practical floor of 1%: a difference smaller than that is not worth a verdict, since the
// placement of code and stack alone moves a kernel's figure by about that much.
constexpr double default_floor = 0.01;
// A row is settled when its interval is narrower than 4% of the ratio (about +-2%): a 5%
// difference then lies clearly beyond a 1% floor.
constexpr double default_target_width = 0.04;
// Seconds of runs before the rule stops looking: about 20 rounds of two 3-second runs, on a
// two-core virtual machine.
constexpr double default_max_seconds = 120;

struct StoppingSettings {
    double floor = default_floor;
    double target_width = default_target_width;
    double max_seconds = default_max_seconds;
};

enum class StopReason {
    fixed_runs,  // --runs N: no looks, the rounds asked for
    settled,     // every row's interval is narrow or clearly beyond the floor
    time_budget, // another round would pass --max-time
    last_look,   // the last planned look
    unpaired,    // no candidate's rounds pair with the baseline's (a saved baseline): fixed runs
};

