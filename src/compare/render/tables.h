// The tables and the header of a comparison, built once for every rendering (table_model.h).
#pragma once

#include <string>
#include <vector>

#include "comparison.h"
#include "table_model.h"

// A row's one ratio, the verdict's estimate, as every rendering shows it: "0.715 [0.705, 0.723]"
// with its interval where it has one (the builds paired), else the ratio of the medians; "-"
// where there is none.
std::string headline_text(const RowComparison& row);

// A verdict's cell: its text, marked "faster", "slower" or "unclear" for the page to colour.
Cell verdict_cell(Verdict verdict);

// The figures of every executable: each row's median and range, its spread over the layouts where
// they were drawn from, its instructions per call where counted.
Table build_figures_table(const Comparison& comparison);

// Each candidate against the baseline: its ratio, count ratio, per-round ratio, p-value and
// verdict in each row, and the code bytes of each row where some executable's code was read.
Table verdicts_table(const Comparison& comparison);

// What a comparison found, first: each candidate's clear rows with their ratio, interval and
// verdict, the rows without a clear difference, and the gate's outcome where there is a gate.
Table summary_table(const Comparison& comparison);

// Both of them side by side, in one table: the figures as the terminal and Markdown show them.
Table figures_table(const Comparison& comparison);

// The figures net of the counter reading, and each candidate's net ratio.
Table net_table(const Comparison& comparison);

// A table of several candidates (`build` of the comparison) as one table of two for each candidate
// (baseline_and.h), under a heading naming it ("third against first"), so that each is no wider
// than a comparison of two; the whole table's heading and paragraphs once around them.
TableSection candidate_blocks(const Comparison& comparison, Table (*build)(const Comparison&));

// With --count=full: each executable's simulated misses per call, labelled as callgrind's model;
// only where shows_simulation(comparison).
Table simulated_table(const Comparison& comparison);

// One line of the header: an executable's name and role with its path ("first", "baseline",
// path), or what follows it (key "compiler", "flags", "loaded"), or the processor (name
// "processor", no key).
struct HeaderEntry {
    std::string name;
    std::string key;
    std::string value;
};

// The executables with their compilers and flags (and where a saved one was loaded from), after
// the processor when one is given.
std::vector<HeaderEntry> header_entries(const std::vector<Executable>& executables,
                                        const std::string& processor = "");

// The whole header of a comparison of figures: the processor, how the rounds ended and where they
// were pinned, then the executables.
std::vector<HeaderEntry> header_entries(const Comparison& comparison);

// An entry's name and key as one heading: "first, baseline", "compiler", "processor".
std::string header_key(const HeaderEntry& entry);

// The header's first line: "ccbench-compare <time>: 9 runs of each executable, in alternating
// rounds".
std::string header_line(const Comparison& comparison);
