// Telling whether an executable is still the file it was: each way a file at a path can change,
// against an identity recorded before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "executable_file.h"
#include "markup_check.h"
#include "process.h"
#include "test_files.h"

namespace {

struct Change {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string problem;  // after "the executable changed during the comparison: "; "" if none
};

void write(const std::string& path, const std::string& text,
           std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(path, std::ios::binary | std::ios::out | mode) << text;
}

// The modification time of `path` set `seconds` later than it is.
void shift_time(const std::string& path, long seconds) {
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    timespec times[2] = {status.st_atim, status.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class ExecutableChange : public ::testing::TestWithParam<Change> {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
        write(path(), "#!/bin/sh\nexit 0\n");
        chmod(path().c_str(), 0755);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path() const { return folder_ + "/ccbench"; }

    std::string folder_;
};

TEST_P(ExecutableChange, IsToldFromTheRecordedIdentity) {
    const Result<FileIdentity> recorded = check_runnable(path());
    ASSERT_TRUE(recorded) << recorded.error();
    GetParam().make(path());
    const Status now = check_unchanged(path(), *recorded);
    if (GetParam().problem.empty()) {
        EXPECT_TRUE(now) << now.error();
        return;
    }
    ASSERT_FALSE(now);
    EXPECT_EQ(now.error(), "the executable changed during the comparison: " + GetParam().problem +
                               "; its runs would mix two programs, so the comparison stops");
}

const std::string replaced = "another file took its name (a rebuild, a copy or a move onto it)";

INSTANTIATE_TEST_SUITE_P(
    Changes, ExecutableChange,
    ::testing::Values(
        Change{"None", [](const std::string&) {}, ""},
        // Read, and its mode changed: still the same file, the same program.
        Change{"ReadAndItsModeChanged",
               [](const std::string& path) {
                   std::ifstream(path).get();
                   chmod(path.c_str(), 0700);
               },
               ""},
        // The same bytes, mode and times in another file moved onto the name, as cp -p and mv do.
        Change{"ReplacedByAnIdenticalCopy",
               [](const std::string& path) {
                   ASSERT_EQ(run_process({"/bin/cp", "-p", path, path + ".new"}).exit_status, 0);
                   ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
               },
               replaced},
        Change{"ALinkToAnotherFile",
               [](const std::string& path) {
                   write(path + ".other", "#!/bin/sh\nexit 1\n");
                   ASSERT_EQ(rename(path.c_str(), (path + ".old").c_str()), 0);
                   ASSERT_EQ(symlink((path + ".other").c_str(), path.c_str()), 0);
               },
               replaced},
        Change{"WrittenInPlaceLonger",
               [](const std::string& path) { write(path, "# more\n", std::ios::app); },
               "it was written to"},
        // The same size; the time tells (a write moves it on, here made a second later than a
        // write within the clock's tick would).
        Change{"WrittenInPlaceSameSize",
               [](const std::string& path) {
                   write(path, "#!/bin/sh\nexit 7\n");
                   shift_time(path, 1);
               },
               "it was written to"},
        Change{"OnlyItsTimeMoved", [](const std::string& path) { shift_time(path, -60); },
               "it was written to"},
        Change{"Removed", [](const std::string& path) { unlink(path.c_str()); },
               "it is gone: No such file or directory"}),
    [](const ::testing::TestParamInfo<Change>& info) { return info.param.name; });

TEST(ExecutableIdentity, NotRecordedIsNotChecked) {
    EXPECT_TRUE(check_unchanged("/no/such/executable", FileIdentity{}));
}

}  // namespace
