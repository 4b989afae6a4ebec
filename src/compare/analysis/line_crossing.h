// Short loops that cross a 64-byte line: read from the code alone, with no run. A loop of a few
// instructions that straddles two lines of the instruction cache (and of the decoded-instruction
// cache, which also works in such lines) can run markedly slower than the same loop within one, so
// two builds whose loops sit differently can differ in a figure with no difference in the code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_comparison.h"
#include "code_costs.h"
#include "machine_code.h"

// The line the hint is about: the instruction fetch and cache line of x86-64 processors.
constexpr std::uint64_t code_line_bytes = 64;
// The longest loop the hint looks at: half a line. A loop of a few instructions lives on its
// fetch, so one more line per turn costs it most; a longer loop spans lines in most placements and
// another line is a small part of its work (and would flag a row in most builds).
constexpr std::uint64_t short_loop_bytes = 32;

// Whether the loop's bytes lie on two lines (or more).
bool crosses_line(const LoopSpan& loop);

// The start of the first line after the loop's first byte: where it is cut.
std::uint64_t line_cut(const LoopSpan& loop);

// The loops of the functions `parts` (indexes into code.functions): every backward jump within a
// function with its target, spanning at most short_loop_bytes.
// `name` is the base name they are recorded under.
std::vector<LoopSpan> short_loops(const ProgramCode& code, const std::vector<std::size_t>& parts,
                                  const std::string& name);

// Each loop's count of executed instructions from costs counted on the same code (callgrind's).
void count_loops(std::vector<LoopSpan>& loops, const CodeCosts& costs);

// A loop is hot when the counts show it running at least this share of its row's instructions:
// only then can one more line per turn move the row's figure by much. The hot inner loop of an
// insertion sort runs nearly all of its row's; the tail of its outer loop, reached once per
// element, a few in a thousand.
constexpr double hot_loop_share = 0.1;

// Whether the counts show the loop cold: it ran less than hot_loop_share of `row_instructions`
// (the row's instructions over the same run). Not where either is unknown (0 instructions).
bool cold_loop(const LoopSpan& loop, std::uint64_t row_instructions);

// Which of two sets of short loops has one crossing a line, when only one of them does; a loop
// the counts show cold (the row's instructions given for each set, 0 where not counted) does not
// count.
enum class LineHint { neither, both, first, second };
LineHint line_hint(const std::vector<LoopSpan>& first, const std::vector<LoopSpan>& second,
                   std::uint64_t first_instructions = 0, std::uint64_t second_instructions = 0);

// The loops of `loops` that cross a line and are not cold.
std::vector<LoopSpan> crossing_loops(const std::vector<LoopSpan>& loops,
                                     std::uint64_t row_instructions = 0);
