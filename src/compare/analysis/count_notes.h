// Reading the exact counts together with the ticks: per row the count ratio, and a note that says
// what the two together mean; and a note for every executable whose counts are missing.
#pragma once

#include <string>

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
    double count_ratio = 1;  // the candidate's instructions per call over the baseline's
    bool same_count = false;  // exactly the same instructions per call
    bool same_code = false;   // the same code, byte for byte apart from addresses
};

// "same code, same count: the tick difference is not the compiler's", "1.12x the instructions,
// 2.17x the ticks: the difference is mostly latency", ...
std::string count_note(const CountReading& reading);

// Sets each candidate row's count ratio and note where both executables were counted, and adds a
// note for each executable whose counts are missing, saying why. Reads the code comparison for
// "same code", so it runs after the code is attached.
void read_counts_with_ticks(Comparison& comparison);
