#include "function_sides.h"

#include <algorithm>

#include "kernel_functions.h"
#include "line_crossing.h"

bool sampled(const CostColumn& column) { return column.kind == CostKind::time; }

std::vector<std::size_t> named_parts(const ProgramCode& code, const std::string& name) {
    std::vector<std::size_t> exact;
    std::vector<std::size_t> by_base;
    for (std::size_t i = 0; i < code.functions.size(); ++i) {
        const std::string& full = code.functions[i].name;
        const std::string base = base_name(full);
        if (full == name) {
            exact.push_back(i);
        } else if (base == name || display_name(base) == name) {
            by_base.push_back(i);
        }
    }
    // A single exact match discards the base-name matches, so a full name with its parameters does
    // not bring in other overloads.
    std::vector<std::size_t> parts = exact.empty() ? by_base : exact;
    std::stable_partition(parts.begin(), parts.end(), [&](std::size_t index) {
        return clone_suffix(code.functions[index].name).empty();
    });
    return parts;
}

FunctionSide function_side(const std::string& name, const Program& program, const ProgramCode& code,
                           const std::string& function) {
    FunctionSide side;
    side.name = name;
    // Of the strings in .comment, the last: the C run-time's start-up files come first on the
    // link line, and in a clang build they name GCC.
    side.compiler = program.build.compiler.empty() ? "" : program.build.compiler.back();
    side.code = &code;
    side.parts = named_parts(code, function);
    side.short_loops = short_loops(code, side.parts, function);
    return side;
}

CostColumn count_column(const Result<CodeCosts>& counted, bool kernel_runner) {
    CostColumn column;
    column.kind = CostKind::count;
    column.kernel_runner = kernel_runner;
    column.costs = counted ? &*counted : nullptr;
    column.missing = counted ? "" : counted.error();
    column.runs = 1;
    return column;
}

CostColumn time_column(const TimeProfile& profile, unsigned runs) {
    CostColumn column;
    column.kind = CostKind::time;
    column.costs = profile.problem.empty() ? &profile.samples : nullptr;
    column.missing = profile.problem;
    column.runs = runs;
    column.kernel_runner = profile.runner_seconds > 0;
    column.runner_seconds = profile.runner_seconds;
    return column;
}

void mark_hottest_loop(FunctionSide& side) {
    // The first pass takes sampled columns with at least fewest_samples in these parts, the second
    // the counted ones. The first column that qualifies ends the search even when it yields no
    // loop, so counts do not stand in for sufficient samples.
    for (const bool by_samples : {true, false}) {
        for (std::size_t c = 0; c < side.columns.size(); ++c) {
            const CostColumn& column = side.columns[c];
            if (sampled(column) != by_samples || column.costs == nullptr ||
                (by_samples && parts_cost(*column.costs, side.parts) < fewest_samples)) {
                continue;
            }
            if (hottest_loop(*side.code, side.parts, *column.costs, side.loop)) {
                side.loop_basis = c;
            }
            return;
        }
    }
}

std::size_t timed_label(const std::string& function) {
    for (std::size_t label = 0; label < label_count; ++label) {
        if (label_kernels[label].kernel == function) {
            return label;
        }
    }
    return label_count;
}
