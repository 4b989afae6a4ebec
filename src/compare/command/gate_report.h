// What the gate (--fail-if-slower) tells the user: a note in the comparison for each row it
// excuses, and the rows that fail it, for standard error.
#pragma once

#include <string>
#include <vector>

#include "gate.h"

// One note per candidate with excused rows, saying why they do not fail the gate.
std::vector<std::string> gate_notes(const GateResult& gate, double largest_ratio,
                                    const Comparison& comparison);

// The failing rows, one line each, after a line saying what failed; empty when none fails.
std::string gate_failure_text(const GateResult& gate, double largest_ratio,
                              const Comparison& comparison);
