// The code each executable holds for the kernels' functions, side by side: plain data, read once
// and shown by every rendering (the --code tables, the code column of the figures, the JSON).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report_format.h"

// One piece of a function's code: the function itself, or a part a compiler split off or
// specialised (".cold", ".part.0", ".constprop.0", ".isra.0").
struct PartCode {
    std::string name;         // as objdump names it, with parameter list and clone suffix
    std::string clone;        // the clone suffix (".cold"); empty for the function itself
    std::uint64_t bytes = 0;  // its size from the symbol table, without padding
    std::size_t instructions = 0;
    unsigned vector_bits = 0;  // widest vector register of its vector instructions; 0: none
};

// The calls of one callee from a function, every part included.
struct CallSites {
    std::string callee;       // base name, "@plt" dropped ("qsort", "operator delete"); empty for
                              // calls through a register or memory (a virtual call)
    unsigned sites = 0;       // call instructions and tail jumps
    unsigned tail_sites = 0;  // of those, jumps that leave the function for the callee
};

// A loop of the code: a backward jump within a function and the place it jumps to.
struct LoopSpan {
    std::string function;     // base name of the function it is in
    std::uint64_t start = 0;  // the jump's target: the loop's first byte
    std::uint64_t end = 0;    // just past the jump
    // The instructions callgrind counted in it over the counting run; none where the executable
    // was not counted.
    std::optional<std::uint64_t> executed;
};

struct FunctionCode {
    std::string name;  // the row: a kernel function by base name ("quick_sort_range")
    // The function first, if it has a copy of its own, then its other parts in address order.
    // Empty when the executable has no code of its own for it: the compiler inlined it into every
    // caller (or dropped it unused).
    std::vector<PartCode> parts;
    std::uint64_t bytes = 0;       // of all parts
    std::size_t instructions = 0;  // of all parts
    unsigned vector_bits = 0;      // the widest of all parts
    std::vector<CallSites> calls;  // in the order of their first call; jumps into its own parts
                                   // are not calls
    std::vector<LoopSpan> short_loops;  // its loops that could fit in one line (line_crossing.h)
};

// The code one report label's timed span runs in one executable: the timed kernel and every
// function of the executable it reaches by direct calls and jumps, or by taking its address, and
// for "vinc" the virtual function its calls reach.
struct LabelCode {
    std::uint64_t bytes = 0;             // of all those functions, every part included
    std::vector<std::string> functions;  // their base names, the timed kernel first
    std::vector<LoopSpan> short_loops;   // of all those functions
};

// One executable's code, kept as data with the reason where it could not be read: the tables show
// "-" for it and a note says why, and the JSON keeps the reason.
struct ExecutableCode {
    std::string problem;                  // why the code could not be read; empty when it was
    std::vector<FunctionCode> functions;  // the rows, the same in every executable; empty when
                                          // the code could not be read
    std::array<LabelCode, label_count> labels{};
    // Whether its code is the same as the baseline's (same_code.h), per function (parallel to
    // `functions`) and per label: all parts present in both, each the same code. False throughout
    // for the baseline itself and where either executable's code could not be read.
    std::vector<bool> same_functions;
    std::array<bool, label_count> same_labels{};
    // Per label, the first executable (its index among them all, maybe its own) whose code for
    // the label is the same as this one's: executables with the same entry made the same code for
    // the row. Its own index where its code could not be read.
    std::array<std::size_t, label_count> label_identity{};

    bool read() const { return problem.empty(); }
};

// Whether an executable's code (none when it was not looked at) was read.
inline bool code_read(const std::optional<ExecutableCode>& code) { return code && code->read(); }
