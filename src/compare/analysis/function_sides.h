// One function's code in two executables, set side by side for `--disasm NAME`: the parts the
// name stands for in each, the costs laid onto them, each side's hottest loop and its short
// loops. Plain data; render/disassembly_view.h shows it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "code_comparison.h"
#include "code_costs.h"
#include "comparison_input.h"
#include "machine_code.h"
#include "result.h"
#include "time_profile.h"

// What a column of costs beside the instructions counts.
enum class CostKind {
    count,  // executed instructions, counted by callgrind in one run
    time,   // time samples, from runs under perf
};

// One column of costs beside a side's instructions, or why it is empty.
struct CostColumn {
    CostKind kind = CostKind::count;
    const CodeCosts* costs = nullptr;  // null: an empty column, `missing` says why
    std::string missing;
    unsigned runs = 0;  // the runs the costs come from
    // Taken in the kernel runner instead: counts of each row's calls there, scaled to as many as
    // a run of ccbench makes; time samples of this many seconds of each build's rows there.
    bool kernel_runner = false;
    double runner_seconds = 0;
};

// Whether the column's costs are samples: few of them make rough shares.
bool sampled(const CostColumn& column);

// One side: an executable and the function's parts in it.
struct FunctionSide {
    std::string name;      // of its executable, as the headings show it: "first"
    std::string compiler;  // that heads its column; empty where the build record names none
    const ProgramCode* code = nullptr;
    std::vector<std::size_t> parts;     // the function's parts in that executable; empty: inlined
    std::vector<CostColumn> columns;    // none: the code alone
    Loop loop;                          // the hottest loop; function no_function: none
    std::size_t loop_basis = 0;         // the column it was found by (with a loop)
    std::vector<LoopSpan> short_loops;  // of its parts (line_crossing.h)
    const TimeProfile* profile = nullptr;  // the time column's samples, when sampled
};

// The two sides and what they share.
struct FunctionComparison {
    std::string function;  // the name asked for
    FunctionSide sides[2];
    bool same = false;  // all parts present in both, each the same code (same_code.h)
};

// The functions `name` stands for: those of exactly that name (as objdump prints it, with its
// parameters), or else those whose base name it is, with or without "(anonymous namespace)::";
// the function itself before its clones.
std::vector<std::size_t> named_parts(const ProgramCode& code, const std::string& name);

// The side of `function` in the executable `program` whose code is `code`, with no columns yet.
FunctionSide function_side(const std::string& name, const Program& program, const ProgramCode& code,
                           const std::string& function);

// A column of the executed instructions counted in `code`'s executable, or why there are none.
CostColumn count_column(const Result<CodeCosts>& counted, bool kernel_runner = false);
// A column of the time samples of `profile`, or why there are none.
CostColumn time_column(const TimeProfile& profile, unsigned runs);

// Marks the hottest loop of a side: by its time samples when there are enough of them, the loop
// the time goes to; else by its counts, the loop most of the work is done in.
void mark_hottest_loop(FunctionSide& side);

// The report label whose timed kernel `function` is (the first, for find_min's two rows), or
// label_count when it is none's.
std::size_t timed_label(const std::string& function);
