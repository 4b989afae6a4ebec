#include "label_counts.h"

#include <optional>

#include "disassembly.h"
#include "kernel_functions.h"

namespace {

// Counts from the text are not trusted to stay within 64 bits when summed.
std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
    // Compares against the room left above b, since a + b itself would wrap: with b = 3, any a
    // above UINT64_MAX - 3 gives UINT64_MAX.
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// The trigger of a part that a measurement's return dumped.
const std::string dump_after = "--dump-after=";

// Recursion levels are stripped before the base name is taken, so each level of a recursive
// function compares equal to the plain names in label_kernels.
std::string function_base(const std::string& callgrind_name) {
    return base_name(without_recursion_level(callgrind_name));
}

// The sum of the events named, or none when the part lacks one of them.
std::optional<std::uint64_t> event_sum(const CallgrindPart& part, const Costs& costs,
                                       std::initializer_list<const char*> events) {
    std::uint64_t sum = 0;
    for (const char* event : events) {
        const std::optional<std::size_t> index = event_index(part, event);
        if (!index) {
            return std::nullopt;
        }
        // `costs` runs parallel to the part's event list, so the index found in the one serves the
        // other.
        sum = saturating_sum(sum, costs[*index]);
    }
    return sum;
}

// Whether each function of the part is the measurement or reached from it without passing
// through the kernel.
std::vector<bool> measurement_side(const CallgrindPart& part, const std::string& measurement,
                                   const std::string& kernel) {
    std::vector<std::string> names;
    for (const CallgrindFunction& function : part.functions) {
        names.push_back(function_base(function.name));
    }
    return reached_short_of(part, names, measurement, kernel);
}

// The calls of `kernel` from the measurement's side in one part, and what they cost in all.
bool count_label(const CallgrindPart& part, const LabelKernel& label, bool simulated,
                 LabelCount& count) {
    const std::vector<bool> callers = measurement_side(part, label.measurement, label.kernel);
    Costs inclusive(part.events.size(), 0);
    for (const CallgrindCall& call : part.calls) {
        if (!callers[call.caller] ||
            function_base(part.functions[call.callee].name) != label.kernel) {
            continue;
        }
        // A call record stands for call.count calls, and its inclusive costs are added as they
        // are, not multiplied by that count.
        count.calls = saturating_sum(count.calls, call.count);
        for (std::size_t event = 0; event < inclusive.size(); ++event) {
            inclusive[event] = saturating_sum(inclusive[event], call.inclusive[event]);
        }
    }
    const auto instructions = event_sum(part, inclusive, {"Ir"});
    const auto branch_misses = event_sum(part, inclusive, {"Bcm", "Bim"});
    const auto l1_misses = event_sum(part, inclusive, {"I1mr", "D1mr", "D1mw"});
    const auto ll_misses = event_sum(part, inclusive, {"ILmr", "DLmr", "DLmw"});
    // Instructions are required in any case, the three kinds of misses only when the simulation
    // was asked for. Returning before the writes below keeps an absent event from passing as a
    // count of zero.
    if (!instructions || (simulated && (!branch_misses || !l1_misses || !ll_misses))) {
        return false;
    }
    count.instructions = *instructions;
    if (simulated) {
        count.branch_misses = *branch_misses;
        count.l1_misses = *l1_misses;
        count.ll_misses = *ll_misses;
    }
    return true;
}

}  // namespace

std::vector<const CallgrindPart*> measurement_parts(const CallgrindProfile& profile) {
    std::vector<const CallgrindPart*> parts;
    for (const CallgrindPart& part : profile.parts) {
        // The trigger must begin with the prefix; parts with another trigger, or none, are passed
        // over. The pointers refer into `profile`, which has to outlive them.
        if (part.trigger.compare(0, dump_after.size(), dump_after) == 0) {
            parts.push_back(&part);
        }
    }
    return parts;
}

InstructionCounts label_counts(const CallgrindProfile& profile, bool simulated) {
    InstructionCounts counts;
    const std::vector<const CallgrindPart*> parts = measurement_parts(profile);
    // Must come before the loop, which indexes `parts` by label up to label_count.
    if (parts.size() != label_count) {
        counts.problem = "the profile has " + std::to_string(parts.size()) +
                         " measurements, not one per label (" + std::to_string(label_count) + ")";
        return counts;
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        const CallgrindPart& part = *parts[label];
        const LabelKernel& expected = label_kernels[label];
        // What follows the prefix in the trigger is the name of the function that returned.
        // Checking it catches a run whose measurements came in another order, which the number of
        // parts alone would not show.
        const std::string measurement = function_base(part.trigger.substr(dump_after.size()));
        if (measurement != expected.measurement) {
            counts.problem = std::string("the measurement of ") + report_labels[label] +
                             " is not the " + std::to_string(label + 1) +
                             ". measurement of the run (" + expected.measurement + ")";
            return counts;
        }
        LabelCount& count = counts.labels[label];
        if (!count_label(part, expected, simulated, count)) {
            counts.problem = "the profile lacks the events of the counts asked for";
            return counts;
        }
        // Zero calls would leave nothing to divide by for a cost per call, so it is reported as a
        // problem, not as a count.
        if (count.calls == 0) {
            counts.problem = std::string("no call of ") + expected.kernel +
                             " in the measurement of " + report_labels[label];
            return counts;
        }
    }
    counts.counted = true;
    counts.simulated = simulated;
    return counts;
}

Status has_every_label(const CallgrindProfile& profile, bool simulated) {
    // Runs the full count and keeps only its outcome, so a profile is accepted here exactly when
    // label_counts can use it.
    const InstructionCounts counts = label_counts(profile, simulated);
    return counts.counted ? Status() : failure(counts.problem);
}
