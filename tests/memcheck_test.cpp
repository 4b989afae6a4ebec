// Whole runs of the program under valgrind's memcheck: the complete run releases every block it
// took, and every failure path (an allocation refused at each site, a kernel that reports failure)
// ends without an invalid read or write and without touching freed memory. These runs are slow
// (about a minute each): memcheck runs the whole benchmark on a simulated processor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "allocation_sites.h"
#include "process.h"
#include "report.h"
#include "test_files.h"

namespace {

constexpr int failure_status = CCBENCH_FAILURE_STATUS;
// What valgrind exits with when it found an error; neither success nor a failure status.
constexpr int memcheck_error_status = 99;

struct MemcheckRun {
    std::string name;
    std::string program;
    std::vector<std::string> environment;
    int status;
    std::vector<std::string> labels;
    std::string err;
    bool everything_released;  // the complete run: every block released before exit
};

void PrintTo(const MemcheckRun& run, std::ostream* out) { *out << run.name; }

class Memcheck : public ::testing::TestWithParam<MemcheckRun> {};

TEST_P(Memcheck, FindsNoError) {
    const MemcheckRun& run = GetParam();
    const std::string folder = new_test_folder();
    ASSERT_NE(folder, "");
    const std::string log_path = folder + "/memcheck.log";
    std::vector<std::string> command = {
        VALGRIND, "--quiet", "--error-exitcode=" + std::to_string(memcheck_error_status),
        // Leaves the fault injection's own allocation operators in place, so that it can refuse
        // a request; valgrind still tracks the blocks through malloc and free beneath them.
        "--soname-synonyms=somalloc=nouserintercepts", std::string("--log-file=") + log_path};
    if (run.everything_released) {
        command.insert(command.end(), {"--leak-check=full", "--show-leak-kinds=all",
                                       "--errors-for-leak-kinds=all"});
    } else {
        // A failure ends the process at once and releases nothing by design.
        command.push_back("--leak-check=no");
    }
    command.push_back(run.program);
    const ProcessResult result = run_process(command, run.environment);
    const std::string report = file_text(log_path);
    std::filesystem::remove_all(folder);

    EXPECT_EQ(report, "") << "memcheck's report";
    EXPECT_EQ(result.exit_status, run.status) << describe(result);
    EXPECT_TRUE(is_report(result.out, run.labels));
    EXPECT_EQ(result.err, run.err);
}

std::vector<MemcheckRun> runs() {
    const std::string preload = std::string("LD_PRELOAD=") + FAULT_INJECTION_LIBRARY;
    std::vector<MemcheckRun> result = {
        {"CompleteRun", CCBENCH_PROGRAM, {}, 0, report_labels, "", true},
        {"TreeSortFails",
         TREE_SORT_FAILS_FIRST_PROGRAM,
         {},
         failure_status,
         labels_before("ctsort"),
         "ctsort( ) failed\n",
         false},
        {"PiDigitsFails",
         PI_DIGITS_FAILS_FIRST_PROGRAM,
         {},
         failure_status,
         labels_before("cpi"),
         "cpi( ) failed\n",
         false},
    };
    for (const AllocationSite& site : allocation_sites()) {
        result.push_back({std::string("NoMemoryFor") + site.name,
                          CCBENCH_PROGRAM,
                          {preload, "FAULT_INJECTION=fail " + site.request},
                          failure_status,
                          site.lines_before,
                          "\nNot enough memory\n\n",
                          false});
    }
    return result;
}

INSTANTIATE_TEST_SUITE_P(Runs, Memcheck, ::testing::ValuesIn(runs()),
                         [](const ::testing::TestParamInfo<MemcheckRun>& info) {
                             return info.param.name;
                         });

}  // namespace
