/*
 * Turns a candidate row's instruction and tick ratios into one sentence about what they mean
 * together. read_counts_with_ticks works in place: it stores the count ratio in the row, fills a
 * CountReading from ratios, verdict and code already present, and hands it to count_note. That
 * function settles the cases where the verdict is unclear or the work is the same, and leaves the
 * rest to explained. A second pass reports executables that could not be counted.
 */
#include "count_notes.h"

#include <cmath>
#include <cstdio>

namespace {

// Two decimals, as a ratio near 1 needs them ("1.00x", "0.48x"), fewer from 10 on.
std::string times(double ratio) {
    // From 10 on, three significant digits are kept, so 12.34 becomes "12.3x" while 2.174 becomes
    // "2.17x".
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
    // Logarithms make slowdowns and speedups symmetric. With 1.12x the instructions and 2.17x the
    // ticks, share is about 0.113 / 0.775 = 0.15, hence mostly latency; with 2x and 1.3x it is
    // about 2.6, past the upper bound of 1.5.
    const double share = std::log(reading.count_ratio) / std::log(reading.tick_ratio);
    // A negative share means the two ratios lie on opposite sides of 1.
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
    // This must precede the next test, which also accepts an equal count and would give the vaguer
    // note.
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

void read_counts_with_ticks(Comparison& comparison) {
    const InstructionCounts& base = comparison.baseline().program.counts;
    for (Executable& executable : comparison.executables) {
        const InstructionCounts& counts = executable.program.counts;
        // The baseline has no against_baseline, so it is skipped here; if it was not counted, no
        // candidate gets a ratio.
        if (!executable.against_baseline || !base.counted || !counts.counted) {
            continue;
        }
        const bool same_known = executable.code && executable.code->read();
        for (std::size_t label = 0; label < label_count; ++label) {
            const double base_per_call = instructions_per_call(base.labels[label]);
            RowComparison& row = executable.against_baseline->rows[label];
            // Written as a negation so that NaN is refused along with zero, before the division.
            if (!(base_per_call > 0)) {
                continue;
            }
            const double per_call = instructions_per_call(counts.labels[label]);
            // Stored before the tick check, so a row without a usable tick ratio still shows its
            // count ratio, only without a note.
            row.count_ratio = per_call / base_per_call;
            if (!row.ratio || !(*row.ratio > 0)) {
                continue;
            }
            CountReading reading;
            reading.net = row.net_ratio.has_value() && *row.net_ratio > 0;
            reading.tick_ratio = reading.net ? *row.net_ratio : *row.ratio;
            reading.verdict = row.verdict;
            reading.count_ratio = *row.count_ratio;
            // Compares the figures themselves: 1001 instructions against 1000 is not the same
            // count, though it falls within same_work.
            reading.same_count = per_call == base_per_call;
            reading.same_code = same_known && executable.code->same_labels[label];
            row.count_note = count_note(reading);
        }
    }
    // This loop includes the baseline, and an executable without a stated problem adds nothing.
    for (const Executable& executable : comparison.executables) {
        const InstructionCounts& counts = executable.program.counts;
        if (!counts.counted && !counts.problem.empty()) {
            comparison.notes.push_back("no counts for " + executable.path() + ": " +
                                       counts.problem + "; the comparison stands on the ticks alone");
        }
    }
}
