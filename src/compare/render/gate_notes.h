// The notes of the gate (--fail-if-slower): why a row clearly slower beyond the ratio does not
// fail it.
#pragma once

#include <string>
#include <vector>

#include "gate.h"

// One note per candidate with excused rows, its rows in label order.
std::vector<std::string> gate_notes(const GateResult& gate, double largest_ratio,
                                    const Comparison& comparison);
