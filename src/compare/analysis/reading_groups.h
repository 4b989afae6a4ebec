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

// A group is a state of the processor when it holds at least a tenth of the batches, and at least
// two: on a loaded machine a batch here and there is interrupted and costs twice as much, which
// the median ignores, while a state that lasts changes what the median is.
constexpr double reading_state_share = 0.10;

// The groups that are states, lowest first.
std::vector<ReadingGroup> reading_states(const std::vector<ReadingGroup>& groups);

// Whether two sessions paid counter readings further apart than two states of the processor lie:
// the reading is the machine's own pulse (a trapped CPUID costs more as the host's load grows), so
// their runs ran on a machine in different states, and every figure moved with it. False where
// either cost is unknown.
bool other_machine_state(double reading_cost, double other_reading_cost);
