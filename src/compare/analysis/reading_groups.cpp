/*
 * Sorts reading costs, cuts them into groups where neighbours lie far apart, and picks out the
 * groups large enough to be states; two sessions' costs are compared by the same gap.
 * reading_states takes its share of the batches in the groups it is given, so it needs all of
 * them.
 */
#include "reading_groups.h"

#include <algorithm>

#include "statistics.h"

std::vector<ReadingGroup> reading_groups(std::vector<double> batches) {
    std::sort(batches.begin(), batches.end());
    std::vector<ReadingGroup> groups;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= batches.size(); ++i) {
        // Compares neighbours, not the group's ends: 100, 108, 116 stay together, and 130 starts a
        // new group. The extra pass at the end closes the last one.
        if (i == batches.size() || batches[i] > batches[i - 1] * (1 + reading_group_gap)) {
            const std::vector<double> group(batches.begin() + static_cast<std::ptrdiff_t>(start),
                                            batches.begin() + static_cast<std::ptrdiff_t>(i));
            groups.push_back({median(group), group.size()});
            start = i;
        }
    }
    return groups;
}

std::vector<ReadingGroup> reading_states(const std::vector<ReadingGroup>& groups) {
    std::size_t total = 0;
    for (const ReadingGroup& group : groups) {
        total += group.batches;
    }
    std::vector<ReadingGroup> states;
    for (const ReadingGroup& group : groups) {
        // Of 25 batches a group needs 3, of 12 it needs 2.
        if (group.batches >= 2 && static_cast<double>(group.batches) >=
                                      reading_state_share * static_cast<double>(total)) {
            states.push_back(group);
        }
    }
    return states;
}

bool other_machine_state(double reading_cost, double other_reading_cost) {
    if (!(reading_cost > 0) || !(other_reading_cost > 0)) {
        return false;
    }
    return std::max(reading_cost, other_reading_cost) /
               std::min(reading_cost, other_reading_cost) >=
           1 + reading_group_gap;
}
