/*
 * Appends blocks to one vector in display order: the figures, counts, hot spots and net figures go
 * in unconditionally, while each of the other three is built only when its own condition holds.
 */
#include "page_blocks.h"

#include "builds_table.h"
#include "code_table.h"
#include "count_text.h"
#include "header.h"
#include "hot_spot_section.h"
#include "tables.h"

std::vector<Block> page_blocks(const Comparison& comparison) {
    std::vector<Block> blocks = {figures_table(comparison), counts_list(comparison)};
    if (shows_simulation(comparison)) {
        blocks.emplace_back(simulated_table(comparison));
    }
    // The baseline is counted here, so this takes two candidates or more.
    if (comparison.executables.size() > 2) {
        blocks.emplace_back(builds_table(comparison));
    }
    blocks.emplace_back(hot_spots_section(comparison));
    blocks.emplace_back(net_table(comparison));
    if (shows_code(comparison.executables)) {
        blocks.emplace_back(code_sizes_table(comparison.executables));
    }
    return blocks;
}
