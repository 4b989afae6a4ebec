// Costs laid onto an executable's code: time samples, or counts of executed instructions, each at
// the address of an instruction, gathered per instruction and per function (every part of a
// function apart: its .cold part, its PLT entry), with what lies in no function of the file kept
// apart rather than spread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "machine_code.h"

// Fewest samples of a function on which its shares are shown plainly: below it one instruction's
// share is uncertain by a third or more of itself, and the shares are marked.
constexpr std::uint64_t fewest_samples = 100;

// Index of no function.
constexpr std::size_t no_function = static_cast<std::size_t>(-1);

struct CodeCosts {
    std::uint64_t total = 0;  // everything added, in the executable or not
    // Per instruction, by the address of its first byte; only instructions of listed functions.
    std::map<std::uint64_t, std::uint64_t> by_instruction;
    std::vector<std::uint64_t> by_function;  // per ProgramCode::functions index
    std::uint64_t outside_functions = 0;     // in the executable, in none of the functions it lists
    std::uint64_t outside_executable = 0;    // in a library or the system
};

// The function whose bytes (up to the end its symbol gives) hold `address`, or no_function.
std::size_t function_at(const ProgramCode& code, std::uint64_t address);

// Costs for `code`, empty.
CodeCosts empty_costs(const ProgramCode& code);

// Adds `cost` at `address` of the executable: to the instruction holding it (its start, for an
// address inside one) and its function, or to outside_functions.
void add_cost(const ProgramCode& code, std::uint64_t address, std::uint64_t cost, CodeCosts& costs);

// The cost of the functions `parts` (indexes into the code's functions) together.
std::uint64_t parts_cost(const CodeCosts& costs, const std::vector<std::size_t>& parts);

// The cost of one instruction, 0 where none was added.
std::uint64_t instruction_cost(const CodeCosts& costs, std::uint64_t address);

// A loop of one part: the instructions from the target of a branch back to that branch.
struct Loop {
    std::size_t function = no_function;  // index into the code's functions
    std::uint64_t start = 0;             // address of its first instruction
    std::uint64_t end = 0;               // address of the branch back
    std::uint64_t cost = 0;              // of every instruction in it
};

// The loops of the functions `parts`, each with its cost.
std::vector<Loop> loops_of(const ProgramCode& code, const std::vector<std::size_t>& parts,
                           const CodeCosts& costs);

// The hottest loop of `parts`: of the loops that cost anything, the one that costs most; then,
// as long as a loop inside it holds at least half of its cost, that one (the innermost loop that
// holds the time, not the outer loop around everything). False when no loop costs anything.
bool hottest_loop(const ProgramCode& code, const std::vector<std::size_t>& parts,
                  const CodeCosts& costs, Loop& loop);
