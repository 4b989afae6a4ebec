// What the header says compiled an executable: the kernels' own compiler, whether the record
// beside the build names it or the executable's comments are all there is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "header.h"

namespace {

struct CompilerCase {
    const char* name;
    std::vector<std::string> comments;  // the .comment strings, in file order
    std::string problem;
    std::string shown;
};

class Compiler : public ::testing::TestWithParam<CompilerCase> {};

TEST_P(Compiler, IsTheProgramsOwnFirst) {
    BuildRecord build;
    build.compiler = GetParam().comments;
    build.problem = GetParam().problem;
    Program program;
    program.build = build;
    EXPECT_EQ(compiler_description(program), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Records, Compiler,
    ::testing::Values(
        CompilerCase{"OneCompiler",
                     {"GCC: (Debian 12.2.0-14) 12.2.0"},
                     "",
                     "GCC: (Debian 12.2.0-14) 12.2.0"},
        // A clang++ build links the system's startup files, which GCC compiled: their comment
        // comes first in the file.
        CompilerCase{"ClangAfterTheStartupFiles",
                     {"GCC: (Debian 12.2.0-14) 12.2.0", "Debian clang version 14.0.6"},
                     "",
                     "Debian clang version 14.0.6 (the startup files: GCC: (Debian 12.2.0-14) "
                     "12.2.0)"},
        CompilerCase{"NoComment", {}, "", "not recorded (no .comment section)"},
        CompilerCase{"NotAnElfFile", {}, "not an ELF file", "unknown: not an ELF file"}),
    [](const ::testing::TestParamInfo<CompilerCase>& info) { return info.param.name; });

TEST(Compiler, IsTheKernelArchivesRecordWhereThereIsOne) {
    Program program;
    program.build.compiler = {"GCC: (Debian 12.2.0-14) 12.2.0", "Debian clang version 14.0.6"};
    program.runner = RunnerBuild{};
    program.runner->archive.compiler_id = "Clang";
    program.runner->archive.compiler_version = "14.0.6";
    program.runner->archive.compiler_path = "/usr/bin/clang++";
    EXPECT_EQ(compiler_description(program),
              "Clang 14.0.6, /usr/bin/clang++ (the kernels' record)");
}

}  // namespace
