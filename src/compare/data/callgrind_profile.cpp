#include "callgrind_profile.h"

#include <algorithm>
#include <cstdint>

bool add_to(std::uint64_t& sum, std::uint64_t value) {
    // Subtracts because sum + value could itself wrap; a total of exactly UINT64_MAX still fits.
    if (sum > UINT64_MAX - value) {
        sum = UINT64_MAX;
        return false;
    }
    sum += value;
    return true;
}

bool add_costs(Costs& sum, const Costs& costs) {
    sum.resize(std::max(sum.size(), costs.size()), 0);
    bool fits = true;
    for (std::size_t i = 0; i < costs.size(); ++i) {
        // add_to stands before && so that the remaining events are still added after one has
        // overflowed.
        fits = add_to(sum[i], costs[i]) && fits;
    }
    return fits;
}

std::optional<std::size_t> event_index(const CallgrindPart& part, std::string_view event) {
    for (std::size_t i = 0; i < part.events.size(); ++i) {
        if (part.events[i] == event) {
            return i;
        }
    }
    return std::nullopt;
}

std::string_view without_recursion_level(std::string_view name) {
    const std::size_t quote = name.rfind('\'');
    // Only digits after the last quote count as a level: "f'2" gives "f", while "f'" and "f'2a"
    // stay whole.
    if (quote == std::string_view::npos || quote + 1 == name.size()) {
        return name;
    }
    for (std::size_t i = quote + 1; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return name;
        }
    }
    return name.substr(0, quote);
}

std::map<std::string, std::map<std::uint64_t, Costs>> instruction_costs(
    const CallgrindProfile& profile) {
    std::map<std::string, std::map<std::uint64_t, Costs>> costs;
    for (const CallgrindPart& part : profile.parts) {
        for (const auto& [object, instructions] : part.instructions) {
            for (const auto& [address, own] : instructions) {
                add_costs(costs[object][address], own);
            }
        }
    }
    return costs;
}

std::vector<bool> reached_short_of(const CallgrindPart& part, const std::vector<std::string>& names,
                                   const std::string& start, const std::string& kernel) {
    std::vector<bool> reached(part.functions.size(), false);
    std::vector<std::size_t> pending;
    for (std::size_t f = 0; f < part.functions.size(); ++f) {
        if (names[f] == start) {
            reached[f] = true;
            pending.push_back(f);
        }
    }
    while (!pending.empty()) {
        const std::size_t caller = pending.back();
        pending.pop_back();
        for (const CallgrindCall& call : part.calls) {
            if (call.caller == caller && !reached[call.callee] && names[call.callee] != kernel) {
                reached[call.callee] = true;
                pending.push_back(call.callee);
            }
        }
    }
    return reached;
}
