// What this build's compiler made of the sorts and their measurements, read from the shipped
// program's disassembly: the properties that the figures depend on, which no output shows.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "process.h"

namespace {

struct Function {
    std::set<std::string> transfers;   // symbols it calls or jumps to, itself excluded
    std::set<std::string> references;  // every symbol it names, transfers included
};

// Function name (demangled) -> what its code calls and names.
std::map<std::string, Function> read_functions(const std::string& disassembly) {
    static const std::regex header(R"(^[0-9a-f]+ <(.+)>:$)");
    static const std::regex instruction(R"(^\s+[0-9a-f]+:\s+(.*)$)");
    static const std::regex symbol(R"(<([^>]+?)(\+0x[0-9a-f]+)?>)");
    std::map<std::string, Function> functions;
    Function* current = nullptr;
    std::string name;
    std::istringstream lines(disassembly);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, header)) {
            name = match[1];
            current = &functions[name];
            continue;
        }
        if (current == nullptr || !std::regex_match(line, match, instruction)) {
            continue;
        }
        std::istringstream words(match[1].str());
        std::string mnemonic;
        while (words >> mnemonic && (mnemonic == "notrack" || mnemonic == "bnd")) {
        }
        const bool transfer = mnemonic.rfind("call", 0) == 0 || mnemonic.rfind("j", 0) == 0;
        const std::string text = match[1];
        bool named = false;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), symbol);
             it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1];
            named = true;
            if (target == name) {
                continue;  // a branch inside the function itself
            }
            current->references.insert(target);
            if (transfer) {
                current->transfers.insert(target);
            }
        }
        if (transfer && !named) {
            current->transfers.insert("(indirect) " + text);
        }
    }
    return functions;
}

class SortCode : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const ProcessResult result =
            run_process({CCBENCH_OBJDUMP, "-d", "-C", "--no-show-raw-insn", CCBENCH_PROGRAM});
        ASSERT_EQ(result.exit_status, 0) << describe(result);
        functions = read_functions(result.out);
    }
    static const Function& function(const std::string& name) {
        const auto found = functions.find(name);
        if (found == functions.end()) {
            ADD_FAILURE() << "no function " << name << " in the program";
            static const Function none;
            return none;
        }
        return found->second;
    }
    // Read once for the tests of one run.
    static inline std::map<std::string, Function> functions;
};

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The kernel is a real call from its measurement: not folded into it, not specialised for 1024.
TEST_F(SortCode, EachMeasurementCallsItsKernel) {
    const std::pair<const char*, const char*> rows[] = {
        {"measure_cisort(int*, int*)", "insertion_sort(int*, unsigned int)"},
        {"measure_cqsort(int*, int*)", "quick_sort(int*, unsigned int)"},
        {"measure_qsort(int*, int*)", "library_sort(int*, unsigned int)"},
    };
    for (const auto& [measurement, kernel] : rows) {
        EXPECT_EQ(function(measurement).transfers.count(kernel), 1u)
            << measurement << " does not call " << kernel;
    }
}

// The hand-written sorts compare inline: their code calls nothing but the sorts themselves (their
// recursion, their closing insertion sort, and any copy of them the compiler split off).
TEST_F(SortCode, HandWrittenSortsCallNothingElse) {
    function("insertion_sort_range(int*, unsigned int, unsigned int)");
    function("quick_sort_range(int*, unsigned int, unsigned int)");
    for (const auto& [name, code] : functions) {
        if (!starts_with(name, "insertion_sort") && !starts_with(name, "quick_sort")) {
            continue;
        }
        for (const std::string& target : code.transfers) {
            EXPECT_TRUE(starts_with(target, "insertion_sort") || starts_with(target, "quick_sort"))
                << name << " calls " << target;
        }
    }
}

// One call of the library's qsort, with compare_elements as its callback.
TEST_F(SortCode, LibrarySortHandsQsortTheComparison) {
    const Function& code = function("library_sort(int*, unsigned int)");
    bool calls_qsort = false;
    for (const std::string& target : code.transfers) {
        calls_qsort = calls_qsort || starts_with(target, "qsort");
    }
    EXPECT_TRUE(calls_qsort);
    EXPECT_EQ(code.references.count("compare_elements(void const*, void const*)"), 1u);
}

}  // namespace
