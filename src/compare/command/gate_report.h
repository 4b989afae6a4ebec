// What the gate (--fail-if-slower) tells the user on standard error: the rows that fail it (the
// rows it excuses are in the notes of every rendering).
#pragma once

#include <string>

#include "gate.h"

// The failing rows, one line each, after a line saying what failed; empty when none fails.
std::string gate_failure_text(const GateResult& gate, double largest_ratio,
                              const Comparison& comparison);
