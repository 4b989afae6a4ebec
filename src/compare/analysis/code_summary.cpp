/*
 * Reduces each executable's disassembled code to the rows and labels the tables show, then marks
 * which code is the same. summarise_code first builds every summary through executable_code, which
 * uses function_code for the rows and functions_run for what a label reaches. Only then can it
 * compare with the baseline and group equal labels, because both steps read the function lists of
 * finished summaries. The programs and the summaries share one index throughout, and an executable
 * that could not be read keeps its place with a reason.
 */
#include "code_summary.h"

#include <algorithm>

#include "kernel_functions.h"
#include "line_crossing.h"
#include "same_code.h"

namespace {

// A call through the PLT and a direct call of the same function are counted under one name.
std::string callee_name(const std::string& target) { return base_name(without_plt(target)); }

// The function itself first, then its clones in address order.
std::vector<std::size_t> ordered_parts(const ProgramCode& code, const std::string& name) {
    std::vector<std::size_t> parts = function_parts(code, name);
    // The stable form matters: the clones keep the order in which function_parts listed them.
    std::stable_partition(parts.begin(), parts.end(), [&](std::size_t index) {
        return clone_suffix(code.functions[index].name).empty();
    });
    return parts;
}

// Gathers one row by walking the function's parts: sizes and instruction counts add up, the vector
// width is the maximum, and calls from all parts are merged by callee. A name without parts gives
// a row of zeros with an empty parts list.
FunctionCode function_code(const ProgramCode& code, const std::string& name) {
    FunctionCode result;
    result.name = name;
    for (const std::size_t index : ordered_parts(code, name)) {
        const Function& function = code.functions[index];
        PartCode part;
        part.name = function.name;
        part.clone = clone_suffix(function.name);
        part.bytes = code.sizes[index];
        part.instructions = function.instructions.size();
        for (const Instruction& instruction : function.instructions) {
            part.vector_bits = std::max(part.vector_bits, vector_width(instruction));
        }
        result.bytes += part.bytes;
        result.instructions += part.instructions;
        result.vector_bits = std::max(result.vector_bits, part.vector_bits);
        for (const Call& call : calls_of(function)) {
            // All indirect calls share the empty name and so fall into one entry, whatever they
            // reach.
            const std::string callee = call.indirect ? "" : callee_name(call.target);
            // Only jumps are left out here. A function that calls itself with a real call
            // instruction still gets a call site under its own name.
            if (call.tail && callee == name) {
                continue;  // into a part of its own, such as its .cold part
            }
            auto sites = std::find_if(result.calls.begin(), result.calls.end(),
                                      [&](const CallSites& each) { return each.callee == callee; });
            if (sites == result.calls.end()) {
                result.calls.push_back({callee, 0, 0});
                // push_back may move the elements, so the iterator is taken afresh before it is
                // used.
                sites = result.calls.end() - 1;
            }
            ++sites->sites;
            sites->tail_sites += call.tail ? 1 : 0;
        }
        result.parts.push_back(std::move(part));
    }
    result.short_loops = short_loops(code, ordered_parts(code, name), name);
    return result;
}

}  // namespace

// Follows code from function to function with a queue of base names, breadth first, so the result
// is in the order of discovery with the kernel in front when it has code of its own.
std::vector<std::string> functions_run(const ProgramCode& code, const std::string& kernel,
                                       const std::string& reached_at_run_time) {
    std::vector<std::string> reached;
    std::vector<std::string> queue = {kernel};
    if (!reached_at_run_time.empty()) {
        queue.push_back(reached_at_run_time);
    }
    while (!queue.empty()) {
        const std::string name = queue.front();
        queue.erase(queue.begin());
        // A name can be queued many times, by several callers or by recursion. This test lets each
        // be expanded once and so ends the walk on cycles.
        if (std::find(reached.begin(), reached.end(), name) != reached.end()) {
            continue;
        }
        const std::vector<std::size_t> parts = function_parts(code, name);
        // A name with no code in this executable, such as an inlined kernel or a data symbol, is
        // dropped here and does not appear in the result. The list can therefore be empty.
        if (parts.empty()) {
            continue;
        }
        reached.push_back(name);
        for (const std::size_t index : parts) {
            for (const Instruction& instruction : code.functions[index].instructions) {
                // Jumps within a function carry its own name as target; they are queued too and
                // fall to the test for names already reached.
                if (!instruction.target.empty() && !is_plt(instruction.target)) {
                    queue.push_back(base_name(instruction.target));
                }
                // Only an offset of zero refers to the start of the symbol, as taking a function's
                // address does.
                if (!instruction.reference.empty() && instruction.reference_offset == 0) {
                    queue.push_back(base_name(instruction.reference));
                }
            }
        }
    }
    return reached;
}

bool same_parts(const ProgramCode& first, const std::vector<std::size_t>& first_parts,
                const ProgramCode& second, const std::vector<std::size_t>& second_parts) {
    // Equal counts let the search run in one direction only: with distinct part names, a match for
    // each part of the first leaves none over in the second.
    if (first_parts.empty() || first_parts.size() != second_parts.size()) {
        return false;
    }
    for (const std::size_t a : first_parts) {
        const auto b =
            std::find_if(second_parts.begin(), second_parts.end(), [&](std::size_t index) {
                return second.functions[index].name == first.functions[a].name;
            });
        if (b == second_parts.end() || !same_code(first, a, second, *b)) {
            return false;
        }
    }
    return true;
}

// Parts are matched by full name, clone suffix included, so a function that was split in one
// executable and left whole in the other is not the same.
bool same_function(const ProgramCode& first, const ProgramCode& second, const std::string& name) {
    return same_parts(first, function_parts(first, name), second, function_parts(second, name));
}

namespace {

ExecutableCode executable_code(const ProgramCode& code) {
    ExecutableCode executable;
    // Every executable gets its rows from this one list, so row f means the same function in all
    // of them; compare_with_baseline depends on that.
    for (const std::string& name : kernel_functions) {
        executable.functions.push_back(function_code(code, name));
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        LabelCode& label_code = executable.labels[label];
        label_code.functions = functions_run(code, label_kernels[label].kernel,
                                             label_kernels[label].reached_at_run_time);
        for (const std::string& name : label_code.functions) {
            const std::vector<std::size_t> parts = function_parts(code, name);
            for (const std::size_t index : parts) {
                label_code.bytes += code.sizes[index];
            }
            // Loops are collected function by function because each span carries the base name it
            // is found under.
            const std::vector<LoopSpan> loops = short_loops(code, parts, name);
            label_code.short_loops.insert(label_code.short_loops.end(), loops.begin(), loops.end());
        }
    }
    // Sized here because compare_with_baseline assigns by index. The baseline never goes through
    // that step and keeps these values.
    executable.same_functions.assign(executable.functions.size(), false);
    return executable;
}

// Whether the label's timed span runs the same functions in both, each the same code.
bool same_label(const ProgramCode& base, const ExecutableCode& base_code, const ProgramCode& other,
                const ExecutableCode& other_code, std::size_t label) {
    // Sorted copies are compared because the lists are in order of discovery, which may differ
    // while the set of functions is the same.
    std::vector<std::string> mine = other_code.labels[label].functions;
    std::vector<std::string> theirs = base_code.labels[label].functions;
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    // Two empty lists would compare equal, so a label for which no code was found is ruled out
    // first. Comparing names is cheap and comes before comparing code.
    return !theirs.empty() && mine == theirs &&
           std::all_of(theirs.begin(), theirs.end(),
                       [&](const std::string& name) { return same_function(base, other, name); });
}

// Both programs must have been read: the caller checks this, and the rows and labels of both
// summaries must already be filled.
void compare_with_baseline(const ProgramCode& base, const ExecutableCode& base_code,
                           const ProgramCode& other, ExecutableCode& other_code) {
    for (std::size_t f = 0; f < other_code.functions.size(); ++f) {
        other_code.same_functions[f] = same_function(base, other, other_code.functions[f].name);
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        other_code.same_labels[label] = same_label(base, base_code, other, other_code, label);
    }
}

// Each executable's code for each label matched against those before it: the first with the same
// code names the group, so that the groups read in the order of the executables.
void identify_labels(const std::vector<Result<ProgramCode>>& programs,
                     std::vector<ExecutableCode>& codes) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
        for (std::size_t label = 0; label < label_count; ++label) {
            // Its own index is the starting value and stays when no earlier executable matches or
            // when this one could not be read.
            codes[p].label_identity[label] = p;
            for (std::size_t q = 0; q < p && programs[p]; ++q) {
                // Only the first member of each group is compared. If executables 0 and 2 match
                // and 1 differs, the identities are 0, 1, 0, and a fourth is tried against 0 and 1
                // but not 2. This relies on sameness carrying over from one member to the next.
                if (programs[q] && codes[q].label_identity[label] == q &&
                    same_label(*programs[q], codes[q], *programs[p], codes[p], label)) {
                    codes[p].label_identity[label] = q;
                    break;
                }
            }
        }
    }
}

}  // namespace

std::vector<ExecutableCode> summarise_code(const std::vector<Result<ProgramCode>>& programs) {
    std::vector<ExecutableCode> result;
    for (const Result<ProgramCode>& code : programs) {
        if (code) {
            result.push_back(executable_code(*code));
        } else {
            ExecutableCode unread;
            // read() takes an empty problem to mean success, so a failure that came without a
            // message needs a text of its own.
            unread.problem = code.error().empty() ? "its code was not read" : code.error();
            result.push_back(std::move(unread));
        }
    }
    // Starts after the baseline at index 0. If the baseline could not be read, no comparison runs
    // and the marks stay false.
    for (std::size_t p = 1; p < programs.size(); ++p) {
        if (programs[0] && programs[p]) {
            compare_with_baseline(*programs[0], result[0], *programs[p], result[p]);
        }
    }
    identify_labels(programs, result);
    return result;
}
