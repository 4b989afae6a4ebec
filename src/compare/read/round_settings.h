// What the rounds of a session were to stop at and why they stopped: plain data of the runs,
// decided by the stopping rule and shown by the renderings.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>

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

// Each reason's name in the saved and stored comparisons: "fixed_runs", "settled", ...
constexpr std::array<std::pair<StopReason, const char*>, 5> stop_reason_names = {{
    {StopReason::fixed_runs, "fixed_runs"},
    {StopReason::settled, "settled"},
    {StopReason::time_budget, "time_budget"},
    {StopReason::last_look, "last_look"},
    {StopReason::unpaired, "unpaired"},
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
