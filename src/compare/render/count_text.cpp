#include "count_text.h"

#include <algorithm>
#include <cstdio>

#include "text_layout.h"

namespace {

// Two decimals, as a ratio near 1 needs them ("1.00x", "0.48x"), fewer from 10 on.
std::string times(double ratio) {
    // The choice of format rests on the unrounded ratio: 2.166 prints as "2.17x" and 12.34 as
    // "12.3x".
    char text[32];
    std::snprintf(text, sizeof text, ratio < 10 ? "%.2fx" : "%.3gx", ratio);
    return text;
}

std::string ticks(const CountWithTicks& counted) {
    return times(counted.tick_ratio) + (counted.net ? " the net ticks" : " the ticks");
}

std::string both(const CountWithTicks& counted) {
    return times(counted.count_ratio) + " the instructions, " + ticks(counted);
}

// After the figures of a clear tick difference with the same work.
constexpr const char* how_it_runs =
    ": the same work, so the tick difference lies in how it runs (latency, where the code lies) "
    "or in noise";

// Two decimals where a miss per call is rare (0.25), whole numbers where there are many.
std::string per_call(std::uint64_t total, std::uint64_t calls) {
    // The conversion comes before the division, so that 1 miss in 4 calls gives 0.25 and not 0.
    // The number of calls must not be zero: the floating-point division would not stop, and the
    // cell would read "inf" or "nan".
    const double value = static_cast<double>(total) / static_cast<double>(calls);
    char text[32];
    std::snprintf(text, sizeof text, value < 100 ? "%.2f" : "%.0f", value);
    return text;
}

bool simulated(const Executable& executable) {
    return executable.findings.counts.counted && executable.findings.counts.simulated;
}

}  // namespace

std::string count_note(const CountWithTicks& counted) {
    switch (counted.meaning) {
        case CountMeaning::same_code_no_tick_difference:
            return "same code, same count, no clear tick difference";
        case CountMeaning::same_count_no_tick_difference:
            return "same count, no clear tick difference";
        case CountMeaning::same_work_no_tick_difference:
            return times(counted.count_ratio) +
                   " the instructions: the same work, and no clear tick difference";
        case CountMeaning::work_difference_unseen:
            return times(counted.count_ratio) +
                   " the instructions, yet no clear tick difference: the difference in work does "
                   "not show";
        case CountMeaning::not_the_compiler:
            return "same code, same count: the tick difference is not the compiler's";
        case CountMeaning::same_count_tick_difference:
            return "same count, " + ticks(counted) + how_it_runs;
        case CountMeaning::same_work_tick_difference: return both(counted) + how_it_runs;
        case CountMeaning::latency_against_work:
            return both(counted) + ": " +
                   (counted.count_ratio > 1 ? "more instructions in fewer ticks"
                                            : "fewer instructions in more ticks") +
                   ", so the difference is latency, not work";
        case CountMeaning::mostly_latency:
            return both(counted) + ": the difference is mostly latency";
        case CountMeaning::mostly_instructions:
            return both(counted) + ": the difference is mostly the number of instructions";
        case CountMeaning::ticks_less_than_work: break;
    }
    return both(counted) + ": the ticks differ less than the work, which overlaps with the rest";
}

std::string missing_counts_note(const Executable& executable) {
    const InstructionCounts& counts = executable.findings.counts;
    if (counts.counted || counts.problem.empty()) {
        return "";
    }
    return "no counts for " + executable.path() + ": " + counts.problem +
           "; the comparison stands on the ticks alone";
}

std::string count_legend(CountColumns columns) {
    // Ends without a full stop because two of the forms below continue it, one with a full stop
    // and one with the text on the ratio.
    const std::string instrs =
        "instrs: instructions per call of the row's kernel, everything it calls included and "
        "nothing of the measurement around it, counted exactly by valgrind's callgrind (the same "
        "in every run of the same executable)";
    switch (columns) {
        case CountColumns::instrs: return instrs + ".";
        case CountColumns::ratio:
            return "count: the candidate's instructions per call over the baseline's, counted "
                   "exactly by valgrind's callgrind, beside the tick ratio.";
        case CountColumns::both: break;
    }
    return instrs + "; count: the candidate's over the baseline's, beside the tick ratio.";
}

bool shows_counts(const Comparison& comparison) {
    return std::any_of(comparison.executables.begin(), comparison.executables.end(),
                       [](const Executable& executable) {
                           return executable.findings.counts.counted;
                       });
}

std::string count_cell(const Executable& executable, std::size_t label) {
    const InstructionCounts& counts = executable.findings.counts;
    return counts.counted ? format_ticks(instructions_per_call(counts.labels[label])) : "-";
}

std::string count_ratio_cell(const RowComparison& row) {
    return row.count_ratio ? format_ratio(*row.count_ratio) : "-";
}

std::vector<std::string> count_with_ticks_notes(const Comparison& comparison) {
    const bool several = comparison.executables.size() > 2;
    std::vector<std::string> notes;
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            const std::optional<CountWithTicks> counted =
                count_with_ticks(comparison, executable, label);
            if (counted) {
                notes.push_back((several ? executable.name + " " : std::string()) +
                                report_labels[label] + ": " + count_note(*counted));
            }
        }
    }
    return notes;
}

bool shows_simulation(const Comparison& comparison) {
    return std::any_of(comparison.executables.begin(), comparison.executables.end(), simulated);
}

std::vector<std::string> simulated_cells(const Executable& executable, std::size_t label) {
    if (!simulated(executable)) {
        return {"-", "-", "-"};
    }
    const LabelCount& count = executable.findings.counts.labels[label];
    return {per_call(count.branch_misses, count.calls), per_call(count.l1_misses, count.calls),
            per_call(count.ll_misses, count.calls)};
}

std::string simulation_legend() {
    return "simulated by callgrind, per call: mispredicted branches, first-level (L1) and "
           "last-level (LL) cache misses of callgrind's model of a processor, not measured on "
           "this one; - where an executable was counted without the simulation.";
}

ListSection counts_list(const Comparison& comparison) {
    return {"counts", "Counts with ticks", count_with_ticks_notes(comparison)};
}
