// The list of the kernels' functions that `--code` shows, against what the kernels' objects of
// each build define: a function added to src/kernels without its row would go unseen.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "disassembly.h"
#include "kernel_functions.h"
#include "process.h"

namespace {

class KernelFunctions : public ::testing::TestWithParam<const char*> {};

TEST_P(KernelFunctions, ListEveryFunctionTheKernelsDefine) {
    const ProcessResult result = run_process({NM_PROGRAM, "-C", "--defined-only", GetParam()});
    ASSERT_EQ(result.exit_status, 0) << describe(result);
    std::istringstream lines(result.out);
    std::size_t functions = 0;
    for (std::string line; std::getline(lines, line);) {
        // "0000000000000000 T call_direct(Counter*, unsigned int)": code is T, t or W.
        if (line.size() < 20 || (line[17] != 'T' && line[17] != 't' && line[17] != 'W')) {
            continue;
        }
        const std::string name = base_name(line.substr(19));
        // The standard library's own templates, instantiated in a kernel's file.
        if (name.rfind("std::", 0) == 0 || name.find(" std::") != std::string::npos) {
            continue;
        }
        ++functions;
        EXPECT_NE(std::find(kernel_functions.begin(), kernel_functions.end(), name),
                  kernel_functions.end())
            << name << " is defined by the kernels but not in the list of kernel functions";
    }
    EXPECT_GT(functions, 0u) << "no function read from " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Builds, KernelFunctions,
                         ::testing::Values(FIRST_KERNELS_LIBRARY, SECOND_KERNELS_LIBRARY));

}  // namespace
