// The code each compiler generated for this build's program, read back from the executable: what
// the figures depend on must still be there. A check names the function and the property; it
// looks at calls and branches, never at registers or the order of other instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "disassembly.h"
#include "process.h"

namespace {

// Disassembles the program on the first call and hands out the same vector from then on. Pointers
// to its functions therefore stay valid between tests, and with_callees can compare functions by
// address.
const std::vector<Function>& program_code() {
    static const std::vector<Function> functions = [] {
        const ProcessResult result =
            run_process({OBJDUMP, "-d", "-C", "-w", "--no-show-raw-insn", CCBENCH_PROGRAM});
        // The lambda returns a value, so it cannot use a fatal assertion. The failure is recorded
        // against whichever test asks first, and whatever was parsed is kept for the later ones.
        if (result.exit_status != 0) {
            ADD_FAILURE() << "objdump failed: " << describe(result);
        }
        return parse_disassembly(result.out);
    }();
    return functions;
}

// Renders calls for a failure message: a direct tail call of increment becomes a new line with
// "increment (tail)", and an empty list becomes " none".
std::string list(const std::vector<Call>& calls) {
    std::string text;
    for (const Call& call : calls) {
        text += "\n  " + (call.indirect ? std::string("indirect") : call.target) +
                (call.tail ? " (tail)" : "");
    }
    return text.empty() ? " none" : text;
}

// Every call of the function is a direct call of `callee`, and there is at least one, made inside
// a loop when `in_a_loop` is set.
::testing::AssertionResult calls_only(const Function& function, const std::string& callee,
                                      bool in_a_loop) {
    const std::vector<Call> calls = calls_of(function);
    // all_of holds for an empty range, so without the emptiness test a function whose call had
    // been inlined would pass. A tail call counts like any other.
    const bool only =
        !calls.empty() && std::all_of(calls.begin(), calls.end(), [&](const Call& call) {
            return !call.indirect && base_name(call.target) == callee;
        });
    if (!only) {
        return ::testing::AssertionFailure()
               << "expected only direct calls of " << callee << ", found:" << list(calls);
    }
    // One call inside a loop is enough. Others may lie outside it, as when a compiler unrolls the
    // loop and handles the leftover steps separately.
    if (in_a_loop && !std::any_of(calls.begin(), calls.end(), [&](const Call& call) {
            return in_loop(function, call.address);
        })) {
        return ::testing::AssertionFailure() << "the call of " << callee << " is not in a loop";
    }
    return ::testing::AssertionSuccess();
}

// The function dispatches through a table inside a loop and resolves no call at build time.
::testing::AssertionResult dispatches_dynamically(const Function& function) {
    const std::vector<Call> calls = calls_of(function);
    const bool dynamic = std::any_of(calls.begin(), calls.end(), [&](const Call& call) {
        return call.indirect && in_loop(function, call.address);
    });
    // A single direct call anywhere spoils the property, even beside a proper indirect one. This
    // catches a compiler that guesses the likely target, compares against it and calls it
    // directly.
    const bool resolved =
        std::any_of(calls.begin(), calls.end(), [](const Call& call) { return !call.indirect; });
    if (!dynamic || resolved) {
        return ::testing::AssertionFailure()
               << "expected indirect calls in a loop and no direct call, found:" << list(calls);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult makes_no_call(const Function& function) {
    const std::vector<Call> calls = calls_of(function);
    if (!calls.empty()) {
        return ::testing::AssertionFailure() << "expected no call, found:" << list(calls);
    }
    return ::testing::AssertionSuccess();
}

// The function's calls all go to functions named in `callees` (by base name, clones included),
// if it makes any: the hand-written sorts compare inline and call only each other.
::testing::AssertionResult calls_only_among(const Function& function,
                                            const std::vector<std::string>& callees) {
    const std::vector<Call> calls = calls_of(function);
    for (const Call& call : calls) {
        if (call.indirect ||
            std::find(callees.begin(), callees.end(), base_name(call.target)) == callees.end()) {
            return ::testing::AssertionFailure() << "calls outside the sorts:" << list(calls);
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult calls_and_names(const Function& function, const std::string& callee,
                                           const std::string& named) {
    const std::vector<Call> calls = calls_of(function);
    // The whole target is compared here, not its base name, so `callee` must be spelled as the
    // disassembly prints it, such as "qsort@plt".
    if (std::none_of(calls.begin(), calls.end(),
                     [&](const Call& call) { return call.target == callee; })) {
        return ::testing::AssertionFailure()
               << "no call of " << callee << ", found:" << list(calls);
    }
    // The reference may stand anywhere in the function. The check does not follow the address into
    // the argument of the call.
    if (std::none_of(function.instructions.begin(), function.instructions.end(),
                     [&](const Instruction& instruction) {
                         return base_name(instruction.reference) == named;
                     })) {
        return ::testing::AssertionFailure() << "does not take the address of " << named;
    }
    return ::testing::AssertionSuccess();
}

// A counter reading: CPUID directly followed by RDTSC.
bool is_reading(const Function& function, std::size_t index) {
    // Written as index + 1 < size, the bound keeps the look at the next instruction inside the
    // vector, and it also holds for an empty function, where size - 1 would wrap round.
    return index + 1 < function.instructions.size() &&
           function.instructions[index].mnemonic == "cpuid" &&
           function.instructions[index + 1].mnemonic == "rdtsc";
}

// Somewhere in the function, between one counter reading and the next, the only call is a direct
// call of the general `kernel`: not inlined, not a copy specialised for the measurement's counts.
::testing::AssertionResult times_kernel(const Function& function, const std::string& kernel) {
    // Indices of the CPUID that opens each reading, in program order.
    std::vector<std::size_t> readings;
    for (std::size_t i = 0; i < function.instructions.size(); ++i) {
        if (is_reading(function, i)) {
            readings.push_back(i);
        }
    }
    std::string spans;
    // Pairs each reading with the one after it. With no reading or just one the body does not run,
    // and the function ends in the failure below.
    for (std::size_t r = 0; r + 1 < readings.size(); ++r) {
        std::vector<const Instruction*> calls;
        // Skips the CPUID and RDTSC of the opening reading: with readings at 10 and 40, the span
        // is instructions 12 to 39.
        for (std::size_t i = readings[r] + 2; i < readings[r + 1]; ++i) {
            const Instruction& instruction = function.instructions[i];
            // Unconditional jumps are collected too, since a jump can also leave for another
            // function. A span with the right call and one jmp therefore holds two entries and is
            // refused, while conditional jumps are ignored.
            if (instruction.mnemonic == "call" || instruction.mnemonic == "jmp") {
                calls.push_back(&instruction);
            }
        }
        // The size test comes first because the others read calls[0]. A zero offset means the call
        // lands on the kernel's first instruction. The clone suffix is looked for in the full
        // target because comparing base names alone would let a specialised copy through.
        if (calls.size() == 1 && calls[0]->mnemonic == "call" && calls[0]->target_offset == 0 &&
            calls[0]->target.find(" [clone ") == std::string::npos &&
            base_name(calls[0]->target) == kernel) {
            // One matching span is enough; what other pairs of readings enclose does not matter.
            return ::testing::AssertionSuccess();
        }
        spans +=
            "\n  between readings " + std::to_string(r + 1) + " and " + std::to_string(r + 2) + ":";
        for (const Instruction* call : calls) {
            spans += " " + call->mnemonic + " " + call->operands + ";";
        }
    }
    return ::testing::AssertionFailure()
           << "no span between two counter readings (CPUID, RDTSC) holds exactly one call of the "
              "general "
           << kernel << "; " << readings.size() << " readings found" << spans;
}

// The function and every function of the program it reaches through direct calls.
std::vector<const Function*> with_callees(const Function& function) {
    // The vector is both the result and the work list: functions appended below are visited by
    // later rounds. It is walked by index because push_back may move the elements and invalidate
    // iterators.
    std::vector<const Function*> reached = {&function};
    for (std::size_t next = 0; next < reached.size(); ++next) {
        for (const Call& call : calls_of(*reached[next])) {
            const Function* callee =
                call.indirect ? nullptr : find_function(program_code(), call.target);
            // Leaves out targets not found in the program, and functions already reached. Without
            // the second test, recursion such as a function calling itself would keep the list
            // growing forever.
            if (callee != nullptr &&
                std::find(reached.begin(), reached.end(), callee) == reached.end()) {
                reached.push_back(callee);
            }
        }
    }
    return reached;
}

// The pi digits of the measured count run a chain of 32-bit signed divisions, which the 64-bit
// code for the larger counts must not have replaced.
::testing::AssertionResult divides_32_bit_signed(const Function& function) {
    // Callees are searched as well, because the compiler may leave the division in a helper
    // instead of inlining it.
    for (const Function* part : with_callees(function)) {
        for (const Instruction& instruction : part->instructions) {
            // In AT&T syntax the register name gives the operand size: %ecx and %r8d are 32 bits
            // wide, while %rcx and %r8 are 64. The prefix test ahead of back() also guarantees
            // that the operands are not empty.
            const bool register_operand =
                instruction.operands.rfind("%e", 0) == 0 ||
                (instruction.operands.rfind("%r", 0) == 0 && instruction.operands.back() == 'd');
            // A memory operand does not show its size, so the mnemonic carries the suffix: idivl
            // is the 32-bit form. One such division is enough, and 64-bit ones elsewhere do not
            // fail the check.
            if (instruction.mnemonic == "idivl" ||
                (instruction.mnemonic == "idiv" && register_operand)) {
                return ::testing::AssertionSuccess();
            }
        }
    }
    return ::testing::AssertionFailure() << "no 32-bit idiv in it or the functions it calls";
}

// One row of the tables below: the function to look up, the property in words for the failure
// message, and the check itself. std::function lets a plain function and a lambda with a captured
// kernel name share the same field.
struct Expectation {
    const char* function;
    const char* property;
    std::function<::testing::AssertionResult(const Function&)> holds;
    bool clones_too = false;  // the copies a compiler split off must keep the property as well
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expectation. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Expectation& expectation, std::ostream* out) {
    *out << expectation.function << ": " << expectation.property;
}

class GeneratedCode : public ::testing::TestWithParam<Expectation> {};

// Looks the function up by name, then applies the row's check to it and, where asked, to its
// clones. The lookup must be a fatal assertion because the next step dereferences the pointer.
TEST_P(GeneratedCode, KeepsWhatTheFigureMeasures) {
    const Expectation& expectation = GetParam();
    const Function* function = find_function(program_code(), expectation.function);
    ASSERT_NE(function, nullptr) << expectation.function << " is not a function of its own in "
                                 << CCBENCH_PROGRAM << " (inlined away?)";
    EXPECT_TRUE(expectation.holds(*function))
        << expectation.function << ": " << expectation.property;
    if (expectation.clones_too) {
        // Finding no clones is fine, as a compiler need not make any. Each one is checked without
        // stopping, so every copy that lost the property is reported by name.
        for (const Function* clone : find_clones(program_code(), expectation.function)) {
            EXPECT_TRUE(expectation.holds(*clone)) << clone->name << ": " << expectation.property;
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so the colons go:
// "Counter::step_virtual" becomes "Counterstep_virtual". Names must also be unique within one
// instantiation.
std::string test_name(const ::testing::TestParamInfo<Expectation>& info) {
    std::string name = info.param.function;
    name.erase(std::remove(name.begin(), name.end(), ':'), name.end());
    return name;
}

// The lambda keeps the pointer and not the text, so `kernel` must outlive the tests; the string
// literals passed below do.
Expectation measurement(const char* function, const char* kernel) {
    return {function, "times one out-of-line call of the general kernel between two readings",
            [kernel](const Function& f) { return times_kernel(f, kernel); }};
}

// Pairs a measurement with the kernel it must time. The names do not always match: measure_cqsort
// times quick_sort, whereas measure_qsort times library_sort.
INSTANTIATE_TEST_SUITE_P(Measurements, GeneratedCode,
                         ::testing::Values(measurement("measure_inc", "call_direct"),
                                           measurement("measure_vinc", "call_virtual"),
                                           measurement("measure_copy", "copy_elements"),
                                           measurement("measure_cmin", "find_min"),
                                           measurement("measure_cisort", "insertion_sort"),
                                           measurement("measure_cqsort", "quick_sort"),
                                           measurement("measure_qsort", "library_sort"),
                                           measurement("measure_ctsort", "tree_sort"),
                                           measurement("measure_cpi", "pi_digits"),
                                           measurement("measure_flops", "root_search")),
                         test_name);

// Together these rows cover both routes to increment: directly from the loop of call_direct, and
// from the loop of call_virtual through either step_virtual. The step functions need no loop of
// their own, as the loop is in their caller.
INSTANTIATE_TEST_SUITE_P(
    CallKernels, GeneratedCode,
    ::testing::Values(
        Expectation{"increment", "stays a function of its own and calls nothing", makes_no_call},
        Expectation{"call_direct", "calls increment out of line at every step of its loop",
                    [](const Function& f) { return calls_only(f, "increment", true); }},
        Expectation{"call_virtual", "dispatches through the virtual table at every step",
                    dispatches_dynamically},
        Expectation{"Counter::step_virtual", "calls increment out of line",
                    [](const Function& f) { return calls_only(f, "increment", false); }},
        Expectation{"DerivedCounter::step_virtual", "calls increment out of line",
                    [](const Function& f) { return calls_only(f, "increment", false); }}),
    test_name);

// Base names a hand-written sort may call, itself included, so recursion passes. A call of
// library_sort or compare_elements would fail.
const std::vector<std::string> hand_written_sorts = {"insertion_sort", "insertion_sort_range",
                                                     "quick_sort", "quick_sort_range"};

// The last value sets clones_too: a copy specialised for certain arguments may be the one that
// actually runs, so it must compare inline as well.
Expectation hand_written(const char* function) {
    return {function, "compares inline: calls nothing but the hand-written sorts",
            [](const Function& f) { return calls_only_among(f, hand_written_sorts); }, true};
}

INSTANTIATE_TEST_SUITE_P(
    Sorts, GeneratedCode,
    ::testing::Values(hand_written("insertion_sort"), hand_written("insertion_sort_range"),
                      hand_written("quick_sort"), hand_written("quick_sort_range"),
                      Expectation{"library_sort", "hands compare_elements to the library's qsort",
                                  [](const Function& f) {
                                      // "@plt" marks the stub through which a dynamically linked
                                      // program calls a shared library's function, so a qsort
                                      // defined in the program itself would not match.
                                      return calls_and_names(f, "qsort@plt", "compare_elements");
                                  }}),
    test_name);

INSTANTIATE_TEST_SUITE_P(PiDigits, GeneratedCode,
                         ::testing::Values(Expectation{"pi_digits",
                                                       "divides in 32-bit signed arithmetic",
                                                       divides_32_bit_signed}),
                         test_name);

// The program needs nothing but the standard run-time library: the C and C++ libraries and what
// they stand on.
TEST(Executable, NeedsOnlyTheStandardRunTime) {
    // The dynamic section lists the libraries the program itself asks for, not those that these
    // libraries load in turn.
    const ProcessResult result = run_process({READELF, "-d", "-W", CCBENCH_PROGRAM});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    const std::vector<std::string> allowed = {"libstdc++.so.6", "libm.so.6", "libgcc_s.so.1",
                                              "libc.so.6"};
    // Counts the entries so that output in which none is recognised fails at the end, instead of
    // passing with nothing checked.
    std::size_t needed = 0;
    for (std::size_t at = result.out.find("(NEEDED)"); at != std::string::npos;
         at = result.out.find("(NEEDED)", at + 1)) {
        // The library's name stands in brackets after the tag. For [libc.so.6] the brackets are 10
        // apart, so the 9 characters between them are taken.
        const std::size_t open = result.out.find('[', at);
        const std::size_t close = result.out.find(']', open);
        const std::string library = result.out.substr(open + 1, close - open - 1);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), library), allowed.end())
            << CCBENCH_PROGRAM << " needs " << library;
        ++needed;
    }
    EXPECT_GT(needed, 0u) << "no NEEDED entries read from:\n" << result.out;
}

}  // namespace
