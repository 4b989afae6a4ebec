#include "page_blocks.h"

#include "builds_table.h"
#include "code_table.h"
#include "count_text.h"
#include "header.h"
#include "hot_spot_section.h"
#include "tables.h"

namespace {

// A table of every candidate: the table itself for two builds; with several, a table for each
// candidate (candidate_blocks), none wider than a comparison of two.
Block candidates_block(const Comparison& comparison, Table (*build)(const Comparison&)) {
    if (comparison.executables.size() > 2) {
        return candidate_blocks(comparison, build);
    }
    return build(comparison);
}

}  // namespace

std::vector<Block> page_blocks(const Comparison& comparison) {
    std::vector<Block> blocks = {build_figures_table(comparison),
                                 candidates_block(comparison, verdicts_table),
                                 counts_list(comparison)};
    if (shows_simulation(comparison)) {
        blocks.emplace_back(simulated_table(comparison));
    }
    if (comparison.executables.size() > 2) {
        blocks.emplace_back(builds_table(comparison));
    }
    blocks.emplace_back(hot_spots_section(comparison));
    blocks.emplace_back(candidates_block(comparison, net_table));
    if (shows_code(comparison.executables)) {
        blocks.emplace_back(code_sizes_table(comparison.executables));
    }
    return blocks;
}
