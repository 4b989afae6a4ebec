// What the gate (--fail-if-slower) tells the user on standard error (the command writes it): the
// rows that fail it, or why it could not decide (the rows it excuses are in the notes of every
// rendering).
#pragma once

#include <string>

#include "comparison.h"

// The failing rows, one line each, after a line saying what failed; or one line saying that the
// gate is undecided and why; empty when it passed.
std::string gate_report_text(const GateResult& gate, const Comparison& comparison);
