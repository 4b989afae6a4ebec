// Short loops that cross a 64-byte line: read from the code alone, with no run. A loop of a few
// instructions that straddles two lines of the instruction cache (and of the decoded-instruction
// cache, which also works in such lines) can run markedly slower than the same loop within one, so
// two builds whose loops sit differently can differ in a figure with no difference in the code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_comparison.h"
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

// Which of two sets of short loops has one crossing a line, when only one of them does.
enum class LineHint { neither, both, first, second };
LineHint line_hint(const std::vector<LoopSpan>& first, const std::vector<LoopSpan>& second);

// The loops of `loops` that cross a line.
std::vector<LoopSpan> crossing_loops(const std::vector<LoopSpan>& loops);
