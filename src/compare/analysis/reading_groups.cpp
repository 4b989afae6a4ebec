#include "reading_groups.h"

#include <algorithm>

#include "statistics.h"

std::vector<ReadingGroup> reading_groups(std::vector<double> batches) {
    std::sort(batches.begin(), batches.end());
    std::vector<ReadingGroup> groups;
    std::size_t start = 0;
    for (std::size_t i = 1; i <= batches.size(); ++i) {
        if (i == batches.size() || batches[i] > batches[i - 1] * (1 + reading_group_gap)) {
            const std::vector<double> group(batches.begin() + static_cast<std::ptrdiff_t>(start),
                                            batches.begin() + static_cast<std::ptrdiff_t>(i));
            groups.push_back({median(group), group.size()});
            start = i;
        }
    }
    return groups;
}
