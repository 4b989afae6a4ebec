// The profile valgrind's callgrind writes of a program run, read from its text format (version 1):
// per function its own cost, per call site the calls made there and the cost they include, per
// instruction its own cost. Reads name compression ("fn=(12) name", then "fn=(12)"), subposition
// compression ("+3", "-30", "*"), several parts in one file (one per dump), and any events: "Ir"
// alone, or with the cache and branch simulation's "Dr D1mr ... Bcm".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

// One count per event of a part, in the order of its "events:" line.
using Costs = std::vector<std::uint64_t>;

// Bounds of what is read: a profile of a whole ccbench run with every event and instruction
// addresses is about a megabyte, in lines of at most a few hundred bytes (a C++ name). Anything
// far beyond that is not a profile of this project's programs.
constexpr std::size_t callgrind_file_limit = std::size_t{64} << 20;
constexpr std::size_t callgrind_line_limit = std::size_t{64} << 10;

struct CallgrindFunction {
    std::string object;  // the ELF file its code lies in ("ob="), as callgrind names it
    // As callgrind writes it: demangled with its parameter list, "'2" appended for the deeper
    // levels of a recursion that callgrind keeps apart, a hexadecimal address for code without a
    // symbol.
    std::string name;
    Costs self;  // of its own instructions, nothing of what it calls
};

// All calls made from one call site of one function to one function.
struct CallgrindCall {
    std::size_t caller = 0;  // index into the part's functions
    std::size_t callee = 0;
    std::uint64_t site = 0;  // address of the calling instruction (0 without "instr" positions)
    std::uint64_t count = 0;
    Costs inclusive;  // everything the calls cost, the callee's own and all it called in turn
};

// One dump of the run: by default the whole run; with --dump-before/--dump-after one span of it.
struct CallgrindPart {
    unsigned number = 1;      // "part:", counted from 1
    std::string trigger;      // why it was dumped: "--dump-after=measure_inc()", "Program termination"
    std::vector<std::string> events;
    std::vector<CallgrindFunction> functions;
    std::vector<CallgrindCall> calls;
    // Own cost of each instruction by object and address, over every function context it ran in;
    // empty without "instr" positions (callgrind's --dump-instr=yes).
    std::map<std::string, std::map<std::uint64_t, Costs>> instructions;
    Costs totals;  // the sum of all own costs, checked against "totals:" where the file gives it
};

struct CallgrindProfile {
    std::string command;  // "cmd:", the program and its arguments
    std::vector<CallgrindPart> parts;
};

// Whether a profile may lack the end callgrind always writes: a "totals:" line closing every part,
// a newline closing the file. The format makes "totals:" optional, but a profile of callgrind's
// own without it was cut short (a full disk, a run killed while writing), and may still parse:
// a cost line cut in the middle of its number reads as a smaller number.
enum class CutShort {
    allowed,  // text as the format allows it, such as a hand-written fixture
    refused,  // a profile callgrind wrote, used only whole
};

// Reads a profile from its text; fails, naming the line, when the text is not a well-formed
// profile: an unknown line, a number that does not fit, a cost line without a function, a name id
// never defined, totals that disagree with the costs, a line after a part's totals; or, where
// refused, when it is cut short.
Result<CallgrindProfile> parse_callgrind(std::string_view text, CutShort cut = CutShort::allowed);

// The same from a regular file of at most callgrind_file_limit bytes (anything else, a FIFO or a
// device, whose reading could block or never end, is refused); the message names the file.
Result<CallgrindProfile> read_callgrind_file(const std::string& path,
                                             CutShort cut = CutShort::allowed);

// Where `event` lies in the part's costs, if it counts it.
std::optional<std::size_t> event_index(const CallgrindPart& part, std::string_view event);

// The name without the recursion level callgrind appends ("quick_sort_range(int*)'2").
std::string_view without_recursion_level(std::string_view name);

// A function's own cost and that of all its calls to other functions: its cost inclusive of
// everything it called. A call of itself is left out, since that call's cost is already part of
// the function's own and of its other calls.
Costs inclusive_cost(const CallgrindPart& part, std::size_t function);

// The own cost of each instruction over all parts, by object and address: the whole run's.
// Parts with other events than the first part's are left out.
std::map<std::string, std::map<std::uint64_t, Costs>> instruction_costs(
    const CallgrindProfile& profile);
