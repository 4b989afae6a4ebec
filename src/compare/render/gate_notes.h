// The notes of the gate (--fail-if-slower): its outcome (passed, failed with the rows that fail
// it, or undecided with the candidates it could not fail), and why a row clearly slower beyond the
// ratio does not fail it.
#pragma once

#include <string>
#include <vector>

#include "comparison.h"

// The outcome first, so that a page or a pull request comment says what the job's status says;
// then one note per candidate with excused rows, its rows in label order.
std::vector<std::string> gate_notes(const GateResult& gate, const Comparison& comparison);

// The outcome in one sentence: "--fail-if-slower 1.050: passed, no row is clearly slower ...".
std::string gate_outcome_text(const GateResult& gate, const Comparison& comparison);

// "--fail-if-slower 1.050": how the notes and the messages name the gate.
std::string gate_name(const GateResult& gate);

// The candidates the gate could not fail, and why: "with so few runs no row of b1 can show a
// clear difference".
std::string unjudged_text(const GateResult& gate, const Comparison& comparison);
