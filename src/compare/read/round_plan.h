// Which run comes when, and what each run is given: the order of the programs in every round and
// the environment of each round's runs. The runner asks the plan and runs what it says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "layouts.h"

// The variable whose random length moves everything the loader puts above the stack (the
// environment, then the stack itself) from round to round: a kernel's figure can shift with the
// stack's placement alone, and varied this way it becomes noise that both builds of a round
// share, instead of a bias that one build keeps for the whole comparison.
constexpr const char* padding_variable = "CCBENCH_COMPARE_PADDING";
// Lengths from 0 to 4095 bytes: every offset within a page, and so every alignment that can
// matter to the stack, cache lines and pages included.
constexpr std::size_t largest_padding = 4095;

// One run of a round: the program (an index into the programs that run), its layout (an index into
// the program's layouts; 0, the program itself, where it has none) and the variables added to its
// environment ("NAME=value").
struct PlannedRun {
    std::size_t program = 0;
    std::size_t layout = 0;
    std::vector<std::string> environment;
    std::size_t padding = 0;  // the length of the padding variable's value in `environment`
};

class RoundPlan {
public:
    // `programs`: how many executables run; `seed` makes the paddings of a comparison; `layouts`:
    // each program's draw of its layouts, or none, where every run is of the program itself.
    RoundPlan(std::size_t programs, std::uint64_t seed, std::vector<LayoutDraw> layouts = {});

    // Round r runs every program once, starting from program r mod k, so that a drift of the
    // machine within a round falls on each alike and none always runs first, each in the next
    // layout of its draw. Every run of one round gets the same padding; the next round another
    // length. Call with r = 0, 1, 2, ...
    std::vector<PlannedRun> round(unsigned r);

    // The warm-up before the first round: each program once, in order, unpadded, as given.
    std::vector<PlannedRun> warm_up() const;

private:
    std::size_t programs_;
    std::mt19937_64 random_;
    std::vector<LayoutDraw> layouts_;
};
