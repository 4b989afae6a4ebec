// Pinning this process, and so every run it starts (a child inherits the mask) and every
// reading-cost batch it measures, to one processor chosen at the start: the runs and the cost
// their net figures subtract then come from the same processor, and the scheduler cannot move a
// run between processors whose state differs.
#pragma once

#include <string>
#include <vector>

struct Pinning {
    int processor = -1;   // the processor pinned to; -1 when not pinned
    std::string problem;  // why not, when not
    std::vector<int> allowed_before;  // the processors allowed before, for unpin()
};

// The processors this process may run on, as a list ("0-3,8"); empty when it cannot be read.
std::string allowed_processors();

// Whether `processor` is one this process may run on.
bool processor_allowed(int processor);

// Pins to `requested`, or with -1 to the highest-numbered processor allowed (the first ones
// serve most of the interrupts). Not pinned, with the reason, when the mask cannot be set.
Pinning pin_to_processor(int requested);

// Allows again every processor allowed before `pinning`: only the rounds run pinned, and what
// comes after them (the counting runs, one per processor) must not share one processor.
void unpin(const Pinning& pinning);
