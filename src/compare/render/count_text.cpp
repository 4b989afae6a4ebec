#include "count_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text_layout.h"

namespace {

// Two decimals, as a ratio near 1 needs them ("1.00x", "0.48x"), fewer from 10 on.
std::string times(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, ratio < 10 ? "%.2fx" : "%.3gx", ratio);
    return text;
}

std::string ticks(const CountReading& reading) {
    return times(reading.tick_ratio) + (reading.net ? " the net ticks" : " the ticks");
}

std::string both(const CountReading& reading) {
    return times(reading.count_ratio) + " the instructions, " + ticks(reading);
}

// A clear tick difference against a count that differs too.
std::string explained(const CountReading& reading) {
    const double share = std::log(reading.count_ratio) / std::log(reading.tick_ratio);
    if (share < 0) {
        return both(reading) + ": " +
               (reading.count_ratio > 1 ? "more instructions in fewer ticks"
                                        : "fewer instructions in more ticks") +
               ", so the difference is latency, not work";
    }
    if (share < explained_share) {
        return both(reading) + ": the difference is mostly latency";
    }
    if (share <= 1 / explained_share) {
        return both(reading) + ": the difference is mostly the number of instructions";
    }
    return both(reading) + ": the ticks differ less than the work, which overlaps with the rest";
}

// Two decimals where a miss per call is rare (0.25), whole numbers where there are many.
std::string per_call(std::uint64_t total, std::uint64_t calls) {
    const double value = static_cast<double>(total) / static_cast<double>(calls);
    char text[32];
    std::snprintf(text, sizeof text, value < 100 ? "%.2f" : "%.0f", value);
    return text;
}

bool simulated(const Executable& executable) {
    return executable.program.counts.counted && executable.program.counts.simulated;
}

}  // namespace

std::string count_note(const CountReading& reading) {
    const bool close = std::fabs(reading.count_ratio - 1) < same_work;
    if (reading.verdict == Verdict::no_clear_difference) {
        if (reading.same_count) {
            return reading.same_code ? "same code, same count, no clear tick difference"
                                     : "same count, no clear tick difference";
        }
        return times(reading.count_ratio) + " the instructions" +
               (close ? ": the same work, and no clear tick difference"
                      : ", yet no clear tick difference: the difference in work does not show");
    }
    if (reading.same_count && reading.same_code) {
        return "same code, same count: the tick difference is not the compiler's";
    }
    if (reading.same_count || close) {
        return (reading.same_count ? "same count, " + ticks(reading) : both(reading)) +
               ": the same work, so the tick difference lies in how it runs (latency, where "
               "the code lies) or in noise";
    }
    return explained(reading);
}

std::optional<CountReading> count_reading(const Comparison& comparison,
                                          const Executable& candidate, std::size_t label) {
    if (!candidate.against_baseline) {
        return std::nullopt;
    }
    const RowComparison& row = candidate.against_baseline->rows[label];
    if (!row.count_ratio || !row.ratio || !(*row.ratio > 0)) {
        return std::nullopt;
    }
    CountReading reading;
    reading.net = row.net_ratio.has_value() && *row.net_ratio > 0;
    reading.tick_ratio = reading.net ? *row.net_ratio : *row.ratio;
    reading.verdict = row.verdict;
    reading.count_ratio = *row.count_ratio;
    reading.same_count =
        instructions_per_call(candidate.program.counts.labels[label]) ==
        instructions_per_call(comparison.baseline().program.counts.labels[label]);
    reading.same_code = candidate.code && candidate.code->read() && comparison.baseline().code &&
                        comparison.baseline().code->read() && candidate.code->same_labels[label];
    return reading;
}

std::string missing_counts_note(const Executable& executable) {
    const InstructionCounts& counts = executable.program.counts;
    if (counts.counted || counts.problem.empty()) {
        return "";
    }
    return "no counts for " + executable.path() + ": " + counts.problem +
           "; the comparison stands on the ticks alone";
}

std::string count_legend(CountColumns columns) {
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
                       [](const Executable& executable) { return executable.program.counts.counted; });
}

std::string count_cell(const Executable& executable, std::size_t label) {
    const InstructionCounts& counts = executable.program.counts;
    return counts.counted ? format_ticks(instructions_per_call(counts.labels[label])) : "-";
}

std::string count_ratio_cell(const RowComparison& row) {
    return row.count_ratio ? format_ratio(*row.count_ratio) : "-";
}

std::vector<std::string> count_readings(const Comparison& comparison) {
    const bool several = comparison.executables.size() > 2;
    std::vector<std::string> readings;
    for (const Executable& executable : comparison.executables) {
        if (!executable.against_baseline) {
            continue;
        }
        for (std::size_t label = 0; label < label_count; ++label) {
            const std::optional<CountReading> reading = count_reading(comparison, executable, label);
            if (reading) {
                readings.push_back((several ? executable.name + " " : std::string()) +
                                   report_labels[label] + ": " + count_note(*reading));
            }
        }
    }
    return readings;
}

bool shows_simulation(const Comparison& comparison) {
    return std::any_of(comparison.executables.begin(), comparison.executables.end(), simulated);
}

std::vector<std::string> simulated_cells(const Executable& executable, std::size_t label) {
    if (!simulated(executable)) {
        return {"-", "-", "-"};
    }
    const LabelCount& count = executable.program.counts.labels[label];
    return {per_call(count.branch_misses, count.calls), per_call(count.l1_misses, count.calls),
            per_call(count.ll_misses, count.calls)};
}

std::string simulation_legend() {
    return "simulated by callgrind, per call: mispredicted branches, first-level (L1) and "
           "last-level (LL) cache misses of callgrind's model of a processor, not measured on "
           "this one; - where an executable was counted without the simulation.";
}

std::string render_counts(const Comparison& comparison) {
    const std::vector<std::string> readings = count_readings(comparison);
    if (readings.empty()) {
        return "";
    }
    std::string text = "\ncounts with ticks:\n";
    for (const std::string& reading : readings) {
        text += wrap(reading, text_width, "  - ", "    ");
    }
    return text;
}
