#include "counted_code.h"

#include <set>

namespace {

// Code is mapped in whole pages: a shift is a multiple of the page.
constexpr std::uint64_t page = 0x1000;

struct Fit {
    std::uint64_t shift = 0;
    std::size_t starts = 0;  // addresses that are instruction starts under the shift
};

std::set<std::uint64_t> instruction_starts(const ProgramCode& code) {
    std::set<std::uint64_t> starts;
    for (const Function& function : code.functions) {
        for (const Instruction& instruction : function.instructions) {
            starts.insert(instruction.address);
        }
    }
    return starts;
}

// The shift under which most of `addresses` are instruction starts. Candidates: no shift, and
// each shift that puts one of the lowest few addresses on an instruction start (the lowest alone
// may lie outside every function).
Fit best_fit(const std::map<std::uint64_t, Costs>& addresses, const std::set<std::uint64_t>& starts) {
    constexpr std::size_t anchors = 8;
    Fit best;
    std::set<std::uint64_t> shifts = {0};
    std::size_t anchor = 0;
    for (auto at = addresses.begin(); at != addresses.end() && anchor < anchors; ++at, ++anchor) {
        for (const std::uint64_t start : starts) {
            if (start <= at->first && (at->first - start) % page == 0) {
                shifts.insert(at->first - start);
            }
        }
    }
    for (const std::uint64_t shift : shifts) {
        Fit fit{shift, 0};
        for (const auto& [address, cost] : addresses) {
            fit.starts += starts.count(address - shift);
        }
        if (fit.starts > best.starts) {
            best = fit;
        }
    }
    return best;
}

}  // namespace

bool lay_counts(const ProgramCode& code, const ObjectCosts& counts, std::size_t event,
                CodeCosts& costs, std::string& problem) {
    costs = empty_costs(code);
    const std::set<std::uint64_t> starts = instruction_starts(code);
    const ObjectCosts::value_type* executable = nullptr;
    Fit fit;
    for (const auto& object : counts) {
        const Fit each = best_fit(object.second, starts);
        if (each.starts > fit.starts) {
            fit = each;
            executable = &object;
        }
    }
    if (executable == nullptr || fit.starts * 2 < executable->second.size()) {
        problem = "no object of the profile matches the code of " + code.path;
        return false;
    }
    for (const auto& [object, addresses] : counts) {
        for (const auto& [address, cost] : addresses) {
            const std::uint64_t count = event < cost.size() ? cost[event] : 0;
            if (&object == &executable->first) {
                add_cost(code, address - fit.shift, count, costs);
            } else {
                costs.total += count;
                costs.outside_executable += count;
            }
        }
    }
    return true;
}
