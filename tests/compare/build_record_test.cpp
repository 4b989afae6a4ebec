// Reading an executable's build record, and the flags shown from it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_flags.h"
#include "build_record.h"
#include "markup_check.h"
#include "test_files.h"

namespace {

// The stand-in is built here with the project's flags, its command line recorded.
TEST(BuildRecord, ReadsTheCompilerAndTheCommandLines) {
    const BuildRecord record = read_build_record(FAKE_PROGRAM);
    EXPECT_EQ(record.problem, "");
    // Fatal when empty, because the message of the later check reads compiler[0].
    ASSERT_FALSE(record.compiler.empty());
    // One matching entry is enough: a linked program can carry the identification strings of
    // several compilers, for instance from the startup objects linked into it.
    bool named = false;
    for (const std::string& text : record.compiler) {
        named = named || text.find("GCC:") != std::string::npos ||
                text.find("clang version") != std::string::npos;
    }
    EXPECT_TRUE(named) << record.compiler[0];
    // Fatal for the same reason: the next message reads the first command line.
    ASSERT_FALSE(record.command_lines.empty());
    EXPECT_NE(common_flags(record.command_lines).find("-O"), std::string::npos)
        << record.command_lines[0];
}

struct Unreadable {
    const char* name;
    std::string contents;
    std::string problem;
};

class UnreadableFile : public ::testing::TestWithParam<Unreadable> {};

TEST_P(UnreadableFile, SaysWhyAndRecordsNothing) {
    const std::string folder = new_test_folder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/" + GetParam().name;
    std::string contents = GetParam().contents;
    // These contents depend on a program that exists only once it is built, so the table cannot
    // hold them. The first 200 bytes keep the complete 64-byte ELF header, so the file still
    // passes as 64-bit ELF and fails only where the section headers are looked up.
    if (contents == "TRUNCATED") {
        contents = file_text(FAKE_PROGRAM).substr(0, 200);
    } else if (contents == "NO_SECTION_NAMES") {
        contents = file_text(FAKE_PROGRAM);
        // The field is two bytes, low byte first: 0xff then 0x7f reads as 0x7fff, section 32767.
        // The rest of the file stays intact, so this index alone must cause the refusal.
        contents[62] = static_cast<char>(0xff);  // e_shstrndx, past the section count
        contents[63] = static_cast<char>(0x7f);
    }
    // The temporary stream closes at the end of this statement, which puts the bytes in the file
    // before it is read. Binary mode keeps them unchanged.
    std::ofstream(path, std::ios::binary) << contents;
    const BuildRecord record = read_build_record(path);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(record.problem, GetParam().problem);
    // A refused file must leave both lists empty, so that no half-read record passes for a real
    // one.
    EXPECT_TRUE(record.compiler.empty());
    EXPECT_TRUE(record.command_lines.empty());
}

// The 32-bit case splits its literal after \x7f because the E of ELF is itself a hexadecimal digit
// and would be taken into the escape. Its 7 bytes and 57 zeros make 64, the size of a full 64-bit
// header, so the class byte and not the length decides.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFile,
    ::testing::Values(Unreadable{"Script", "#!/bin/sh\necho hello\n", "not an ELF file"},
                      Unreadable{"Empty", "", "not an ELF file"},
                      Unreadable{"ThirtyTwoBit",
                                 std::string("\x7f"
                                             "ELF\x01\x01\x01",
                                             7) +
                                     std::string(57, '\0'),
                                 "not a 64-bit little-endian ELF file"},
                      // The header promises section headers that the file does not hold.
                      Unreadable{"Truncated", "TRUNCATED", "it has no readable section headers"},
                      Unreadable{"NoSectionNames", "NO_SECTION_NAMES",
                                 "it has no readable section headers"}),
    [](const ::testing::TestParamInfo<Unreadable>& info) { return info.param.name; });

// A missing file has its own message, distinct from the "not an ELF file" that an empty one gets.
TEST(BuildRecord, MissingFileCannotBeOpened) {
    EXPECT_EQ(read_build_record("/nonexistent/ccbench").problem, "cannot be opened");
}

struct FlagsCase {
    const char* name;
    std::vector<std::string> command_lines;
    std::string flags;
};

class CommonFlags : public ::testing::TestWithParam<FlagsCase> {};

TEST_P(CommonFlags, KeepsWhatShapesTheCode) {
    // The whole string is compared, so the order of the flags and the single spaces between them
    // count too.
    EXPECT_EQ(common_flags(GetParam().command_lines), GetParam().flags);
}

// In the clang case NDEBUG is in both command lines and stays, joined from two words into
// -DNDEBUG, while CCBENCH_FAILURE_STATUS is only in the second and goes. In the last case the
// options carry their values in the same word, and -Wa,--noexecstack stays although it begins like
// a warning: it passes an option to the assembler.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CommonFlags,
    ::testing::Values(
        FlagsCase{"Nothing", {}, ""},
        // gcc records the producer and the options that shape the code, per file.
        FlagsCase{"Gcc",
                  {"GNU C++17 12.2.0 -mtune=generic -march=x86-64 -O3 -std=c++17 "
                   "-fasynchronous-unwind-tables"},
                  "-mtune=generic -march=x86-64 -O3 -std=c++17 -fasynchronous-unwind-tables"},
        // clang records each file's whole command line: the files, outputs, dependency files,
        // include folders, warnings and a definition only one file has drop out.
        FlagsCase{"Clang",
                  {"/usr/lib/llvm-14/bin/clang --driver-mode=g++ -I /src/kernels -O3 -D NDEBUG "
                   "-frecord-command-line -Wall -Wextra -Werror -std=c++17 -MD -MT a.o -MF a.o.d "
                   "-o a.o -c /src/a.cpp",
                   "/usr/lib/llvm-14/bin/clang --driver-mode=g++ -D CCBENCH_FAILURE_STATUS=1 -I "
                   "/src/harness -I /src/kernels -O3 -D NDEBUG -frecord-command-line -Wall "
                   "-Wextra -Werror -std=c++17 -MD -MT b.o -MF b.o.d -o b.o -c /src/b.cpp"},
                  "--driver-mode=g++ -O3 -DNDEBUG -std=c++17"},
        FlagsCase{"OneWordPerFileOptions",
                  {"c++ -O2 -I/usr/include/x -MFa.d -MTa.o -Wa,--noexecstack -c a.cpp"},
                  "-O2 -Wa,--noexecstack"}),
    [](const ::testing::TestParamInfo<FlagsCase>& info) { return info.param.name; });

}  // namespace
