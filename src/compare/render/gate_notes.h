// The notes of the gate (--fail-if-slower): whether it passed, which rows failed it, and why a
// row clearly slower beyond the ratio does not fail it.
#pragma once

#include <string>
#include <vector>

#include "gate.h"

// The outcome, with the failing rows of each candidate; then one note per candidate with excused
// rows, its rows in label order.
std::vector<std::string> gate_notes(const GateResult& gate, double largest_ratio,
                                    const Comparison& comparison);
