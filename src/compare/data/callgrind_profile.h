// The profile callgrind writes of a program run, as data (read/callgrind_file.h reads it from its
// text): per function its own cost, per call site the calls made there and the cost they include,
// per instruction its own cost, in one part per dump; and the sums that can be taken of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One count per event of a part, in the order of its "events:" line.
using Costs = std::vector<std::uint64_t>;

// Adds `value` to `sum`, or stops at the largest value and says so.
bool add_to(std::uint64_t& sum, std::uint64_t value);
// Adds `costs` to `sum` event by event, each as add_to does.
bool add_costs(Costs& sum, const Costs& costs);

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
    unsigned number = 1;  // "part:", counted from 1
    std::string trigger;  // why it was dumped: "--dump-after=measure_inc()", "Program termination"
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

// One executable's profile from a counting run (read/count_runs.h): whole, with the events of its
// plan's mode and what its plan needs.
struct CountedProfile {
    CallgrindProfile profile;
    bool from_cache = false;
    // What the cache could not do, though the executable is counted: an entry it held that is not
    // a regular file or cannot be used (then removed, and counted again), a new profile not kept.
    // Each one clause ("the cache entry ... cannot be used (...), so it was counted again").
    std::vector<std::string> cache_notes;
};

// Where `event` lies in the part's costs, if it counts it.
std::optional<std::size_t> event_index(const CallgrindPart& part, std::string_view event);

// The name without the recursion level callgrind appends ("quick_sort_range(int*)'2").
std::string_view without_recursion_level(std::string_view name);

// The own cost of each instruction over all parts, by object and address: the whole run's.
// Parts with other events than the first part's are left out.
std::map<std::string, std::map<std::uint64_t, Costs>> instruction_costs(
    const CallgrindProfile& profile);

// Whether each function of `part` is named `start`, or is reached from one that is by calls that
// never enter a function named `kernel`: the side of the call graph that calls the kernel, apart
// from what the kernel itself calls. `names` holds each function's name as the caller compares
// them (one per function of the part).
std::vector<bool> reached_short_of(const CallgrindPart& part, const std::vector<std::string>& names,
                                   const std::string& start, const std::string& kernel);
