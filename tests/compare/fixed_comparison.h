// A comparison made from fixed figures, for the chart and the page: one label for each kind of bar
// the chart draws, and strings that markup must escape wherever the executables' strings go.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// Where a bar lies against the line at 1.
enum class Side { left, right, on_the_line };

struct KernelCase {
    const char* label;
    // Run r (0 to 8) prints figure + step * (r - 4).
    double baseline;
    double baseline_step;
    double candidate;
    double candidate_step;
    // What the chart must show for it.
    Side side;
    const char* verdict;  // "faster", "slower" or "no clear difference"
    const char* ratio;    // the figure beside the bar: the paired estimate
};

// In label order.
extern const std::vector<KernelCase> kernel_cases;

// The cost of one counter reading in every batch: the net figures are the figures less this.
constexpr double fixed_reading_cost = 1000;

// The baseline's folder, and so its name in the headings: every character that markup escapes.
extern const std::string hostile_name;
// The baseline's compiler: markup, a control character and a byte that is not UTF-8.
extern const std::string hostile_compiler;
extern const std::string hostile_processor;

// The baseline and one candidate as in kernel_cases; with `third`, also a third executable whose
// every figure is 3/4 of the candidate's.
Comparison fixed_comparison(bool third = false);

// Two builds as the default workflow compares them, with figures of its size: 15 rounds, each
// build drawn from five layouts, its instructions counted and its code read, up to seven digits
// in a median and fourteen in a range, verdicts of every kind.
Comparison full_comparison();

// A comparison of `count` executables (3 or 5), each in a folder of its own: the baseline and the
// candidate as in kernel_cases, "third" at 3/4 of the candidate's figures, then "fourth" with the
// baseline's figures and "fifth" at 3/2 of them. Their code for the labels: fourth's is the
// baseline's, fifth's the candidate's, third's its own but in "cmin(0)", where it is the
// candidate's; 100 + label bytes for the baseline, 50 + label for the others.
Comparison several_builds(std::size_t count);
