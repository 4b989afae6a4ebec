// Whether the reading-cost batches of a session agree: batches that fall into groups far apart
// say that the processor's state changed between them, and the subtracted cost is then doubtful.
#pragma once

#include <cstddef>
#include <vector>

// Sorted batches split where one is more than 10% above the one before: the two states seen on a
// virtual machine (a settled processor and one that was idle) lie some 30% apart, the batches of
// one state within a few percent.
constexpr double reading_group_gap = 0.10;

struct ReadingGroup {
    double median = 0;
    std::size_t batches = 0;
};

// The groups, lowest first; one group when the batches agree, none when there are none.
std::vector<ReadingGroup> reading_groups(std::vector<double> batches);
