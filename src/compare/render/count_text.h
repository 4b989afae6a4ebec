// The counts in words and cells: the count columns of the figures table, their legend, the notes
// that read each row's count with its ticks, and the simulated misses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "comparison.h"

// A count within this fraction of the baseline's is the same work: a couple of instructions per
// hundred cannot move the ticks beyond the 2-8% they vary by within one comparison.
constexpr double same_work = 0.02;
// The count explains a tick difference when its ratio is at least two thirds of the tick ratio's
// on a logarithmic scale (1.5x the instructions behind 1.8x the ticks), and at most one and a half
// times it; below, the rest of the difference is time per instruction (latency).
constexpr double explained_share = 2.0 / 3.0;

// One row of one candidate.
struct CountReading {
    // The candidate's median ticks over the baseline's: net of the counter reading where both
    // net figures are clearly above zero, since the reading is no instruction of the kernel's.
    double tick_ratio = 1;
    bool net = false;  // tick_ratio is the net ratio
    Verdict verdict = Verdict::no_clear_difference;
    double count_ratio = 1;   // the candidate's instructions per call over the baseline's
    bool same_count = false;  // exactly the same instructions per call
    bool same_code = false;   // the same code, byte for byte apart from addresses
};

// "same code, same count: the tick difference is not the compiler's", "1.12x the instructions,
// 2.17x the net ticks: the difference is mostly latency", ...
std::string count_note(const CountReading& reading);

// The reading of a candidate's row, where it has a count ratio and a tick ratio.
std::optional<CountReading> count_reading(const Comparison& comparison,
                                          const Executable& candidate, std::size_t label);

// Whether any executable of the comparison was counted: the figures table then has the count
// columns.
bool shows_counts(const Comparison& comparison);

// Instructions per call of one label of one executable, or "-" where it was not counted.
std::string count_cell(const Executable& executable, std::size_t label);

// The count ratio of one candidate row, or "-".
std::string count_ratio_cell(const RowComparison& row);

// Which count columns a legend is for: each executable's instructions per call, each candidate's
// ratio of them, or both in one table.
enum class CountColumns { instrs, ratio, both };

// What the count columns mean, under the table that holds them.
std::string count_legend(CountColumns columns = CountColumns::both);

// "vinc: same count, ...": each candidate row's reading, the candidate named where there are
// several.
std::vector<std::string> count_readings(const Comparison& comparison);

// Why an executable has no counts, as a note; empty where it has them or none were asked for.
std::string missing_counts_note(const Executable& executable);

// Whether any executable was counted with callgrind's cache and branch simulation (--count=full).
bool shows_simulation(const Comparison& comparison);

// An executable's simulated branch mispredictions, L1 and LL misses per call of one label, or
// three "-" where it was not simulated.
std::vector<std::string> simulated_cells(const Executable& executable, std::size_t label);

// What the simulated figures are: a model's, not this processor's.
std::string simulation_legend();

// The readings as a list, for the terminal; empty when there are none.
std::string render_counts(const Comparison& comparison);
