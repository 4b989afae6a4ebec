#include "counted_code.h"

#include <optional>
#include <set>

#include "label_counts.h"
#include "runner_code.h"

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
Fit best_fit(const std::map<std::uint64_t, Costs>& addresses,
             const std::set<std::uint64_t>& starts) {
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

using AddressCosts = std::map<std::string, std::map<std::uint64_t, Costs>>;

// The object of `counts` that is the executable, and the shift of its addresses.
struct Placed {
    const std::string* object = nullptr;
    Fit fit;
};

Result<Placed> place_executable(const ProgramCode& code, const AddressCosts& counts) {
    const std::set<std::uint64_t> starts = instruction_starts(code);
    Placed placed;
    for (const auto& [object, addresses] : counts) {
        const Fit each = best_fit(addresses, starts);
        if (each.starts > placed.fit.starts) {
            placed.fit = each;
            placed.object = &object;
        }
    }
    if (placed.object == nullptr || placed.fit.starts * 2 < counts.at(*placed.object).size()) {
        return failure("no object of the profile matches the code of " + code.path);
    }
    return placed;
}

// The counts of `event` in `counts` laid onto `code`, the executable being `object` shifted by
// `shift`.
CodeCosts laid_onto(const ProgramCode& code, const AddressCosts& counts, std::size_t event,
                    const std::string& object, std::uint64_t shift) {
    CodeCosts costs = empty_costs(code);
    for (const auto& [each, addresses] : counts) {
        for (const auto& [address, cost] : addresses) {
            const std::uint64_t count = event < cost.size() ? cost[event] : 0;
            if (each == object) {
                add_cost(code, address - shift, count, costs);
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

// The whole run's counts with the executable placed among their objects.
struct PlacedCounts {
    std::size_t event = 0;  // of the first part, callgrind's "Ir"
    AddressCosts counts;
    std::string object;
    std::uint64_t shift = 0;
};

Result<PlacedCounts> placed_counts(const ProgramCode& code, const CallgrindProfile& profile) {
    const std::optional<std::size_t> event =
        profile.parts.empty() ? std::nullopt : event_index(profile.parts.front(), "Ir");
    if (!event) {
        return failure(no_instructions(code));
    }
    PlacedCounts placed;
    placed.event = *event;
    placed.counts = instruction_costs(profile);
    const Result<Placed> executable = place_executable(code, placed.counts);
    if (!executable) {
        return failure(executable.error());
    }
    placed.object = *executable->object;
    placed.shift = executable->fit.shift;
    return placed;
}

}  // namespace

Result<CodeCosts> counted_costs(const ProgramCode& code, const CallgrindProfile& profile) {
    const Result<PlacedCounts> placed = placed_counts(code, profile);
    if (!placed) {
        return failure(placed.error());
    }
    return laid_onto(code, placed->counts, placed->event, placed->object, placed->shift);
}

Result<std::vector<CodeCosts>> counted_part_costs(const ProgramCode& code,
                                                  const CallgrindProfile& profile,
                                                  const std::vector<const CallgrindPart*>& parts) {
    const Result<PlacedCounts> placed = placed_counts(code, profile);
    if (!placed) {
        return failure(placed.error());
    }
    std::vector<CodeCosts> costs;
    for (const CallgrindPart* part : parts) {
        const std::optional<std::size_t> event = event_index(*part, "Ir");
        if (!event) {
            return failure(no_instructions(code));
        }
        costs.push_back(laid_onto(code, part->instructions, *event, placed->object, placed->shift));
    }
    return costs;
}

namespace {

// Why `counts` have no profile to lay onto `code`: the count's failure, where it failed.
std::string no_profile(const ProgramCode& code, const InstructionCounts& counts) {
    return counts.problem.empty() ? "no profile of " + code.path + " was kept with its counts"
                                  : counts.problem;
}

}  // namespace

Result<CodeCosts> code_counts(const ProgramCode& code, const InstructionCounts& counts) {
    if (counts.runner_profile) {
        Result<RunnerCodeCosts> costs = runner_code_costs(code, *counts.runner_profile);
        if (!costs) {
            return failure(costs.error());
        }
        return std::move(costs->whole);
    }
    if (counts.profile) {
        return counted_costs(code, *counts.profile);
    }
    return failure(no_profile(code, counts));
}

Result<std::vector<CodeCosts>> label_code_counts(const ProgramCode& code,
                                                 const InstructionCounts& counts) {
    if (counts.runner_profile) {
        Result<RunnerCodeCosts> costs = runner_code_costs(code, *counts.runner_profile);
        if (!costs) {
            return failure(costs.error());
        }
        return std::move(costs->labels);
    }
    if (counts.profile) {
        return counted_part_costs(code, *counts.profile, measurement_parts(*counts.profile));
    }
    return failure(no_profile(code, counts));
}
