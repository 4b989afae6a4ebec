#include "counted_code.h"

#include <optional>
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

namespace {

// The counts of `event` in `counts` (per object and address) laid onto `code`.
Result<CodeCosts> laid_onto(const ProgramCode& code,
                            const std::map<std::string, std::map<std::uint64_t, Costs>>& counts,
                            std::size_t event) {
    CodeCosts costs = empty_costs(code);
    const std::set<std::uint64_t> starts = instruction_starts(code);
    const std::string* executable = nullptr;
    Fit fit;
    for (const auto& [object, addresses] : counts) {
        const Fit each = best_fit(addresses, starts);
        if (each.starts > fit.starts) {
            fit = each;
            executable = &object;
        }
    }
    if (executable == nullptr || fit.starts * 2 < counts.at(*executable).size()) {
        return failure("no object of the profile matches the code of " + code.path);
    }
    for (const auto& [object, addresses] : counts) {
        for (const auto& [address, cost] : addresses) {
            const std::uint64_t count = event < cost.size() ? cost[event] : 0;
            if (&object == executable) {
                add_cost(code, address - fit.shift, count, costs);
            } else {
                costs.total += count;
                costs.outside_executable += count;
            }
        }
    }
    return costs;
}

std::string no_instructions(const ProgramCode& code) {
    return "the profile of " + code.path + " counts no executed instructions (Ir)";
}

}  // namespace

Result<CodeCosts> counted_costs(const ProgramCode& code, const CallgrindProfile& profile) {
    const std::optional<std::size_t> event =
        profile.parts.empty() ? std::nullopt : event_index(profile.parts.front(), "Ir");
    if (!event) {
        return failure(no_instructions(code));
    }
    return laid_onto(code, instruction_costs(profile), *event);
}

Result<CodeCosts> counted_costs(const ProgramCode& code, const CallgrindPart& part) {
    const std::optional<std::size_t> event = event_index(part, "Ir");
    if (!event) {
        return failure(no_instructions(code));
    }
    return laid_onto(code, part.instructions, *event);
}
