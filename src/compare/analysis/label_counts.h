// The counts of each report label, from the profile of one counting run: for each label, the
// calls of its kernel made during its own measurement, and everything those calls executed.
#pragma once

#include <vector>

#include "callgrind_file.h"
#include "instruction_counts.h"

// The run dumps its profile as each measurement returns, so the i-th such part holds label i's
// measurement (the two "cmin" labels call the same function, each in a part of its own). Of that
// part it takes every call of the label's kernel made by the measurement or by what it calls
// (not by the driver between two measurements, nor by the kernel itself), with the cost
// inclusive of all the kernel called; a counter reading around the call is the measurement's own
// cost and stays out. With `simulated`, the cache and branch simulation's misses too. When the
// profile does not have one such part per label in report order, or a label's kernel was never
// called, `problem` says so.
InstructionCounts label_counts(const CallgrindProfile& profile, bool simulated);

// Whether the profile gives every label's count, or why not: what a profile must hold to be used
// for a comparison, and so to be kept in the count cache.
Status has_every_label(const CallgrindProfile& profile, bool simulated);

// The parts of the profile that a measurement's return dumped, in the order of the run: with one
// per label, the i-th is label i's (label_counts checks which measurement each is).
std::vector<const CallgrindPart*> measurement_parts(const CallgrindProfile& profile);
