// Writing an output file whole or not at all: a new file, a replaced one, one that cannot be
// written, and paths that are not plain files.
#include "output_file.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "markup_check.h"
#include "process.h"
#include "test_files.h"

namespace {

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = new_test_folder();
        ASSERT_FALSE(folder_.empty());
        old_mask_ = umask(022);
    }
    void TearDown() override {
        umask(old_mask_);
        std::filesystem::remove_all(folder_);
    }

    // The names in the folder, hidden ones too, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        DIR* folder = opendir(folder_.c_str());
        for (dirent* entry; folder != nullptr && (entry = readdir(folder)) != nullptr;) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                found.push_back(name);
            }
        }
        if (folder != nullptr) {
            closedir(folder);
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    static struct stat status(const std::string& path) {
        struct stat result {};
        EXPECT_EQ(lstat(path.c_str(), &result), 0) << path;
        return result;
    }

    std::string folder_;
    mode_t old_mask_ = 0;
};

using Names = std::vector<std::string>;

TEST_F(OutputFile, WritesANewFileAsTheShellWould) {
    const std::string path = folder_ + "/comparison.svg";
    ASSERT_EQ(check_output_path(path).error(), "");
    EXPECT_EQ(names(), Names{});  // the check leaves nothing behind
    ASSERT_EQ(write_output_file(path, "<svg/>\n").error(), "");
    EXPECT_EQ(file_text(path), "<svg/>\n");
    EXPECT_EQ(status(path).st_mode & 07777, 0644u);
    EXPECT_EQ(names(), Names{"comparison.svg"});
}

// The new text takes the old file's place by rename: a new inode under the old name and mode,
// never the old file cut short and written over.
TEST_F(OutputFile, ReplacesAnExistingFileWhole) {
    const std::string path = folder_ + "/comparison.json";
    std::ofstream(path) << "old text, longer than the new one\n";
    chmod(path.c_str(), 0600);
    const ino_t old_inode = status(path).st_ino;
    ASSERT_EQ(write_output_file(path, "{}\n").error(), "");
    EXPECT_EQ(file_text(path), "{}\n");
    EXPECT_NE(status(path).st_ino, old_inode);
    EXPECT_EQ(status(path).st_mode & 07777, 0600u);
    EXPECT_EQ(names(), Names{"comparison.json"});
}

// A write that fails halfway (here the file size limit) leaves the old file as it was, and no
// temporary file.
TEST_F(OutputFile, AFailedWriteLeavesTheOldFile) {
    const std::string path = folder_ + "/comparison.html";
    std::ofstream(path) << "good\n";
    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const Status written = write_output_file(path, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(written);
    EXPECT_EQ(written.error(), path + ": cannot be written: File too large");
    EXPECT_EQ(file_text(path), "good\n");
    EXPECT_EQ(names(), Names{"comparison.html"});
}

TEST_F(OutputFile, RefusesADirectory) {
    const std::string path = folder_ + "/out";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    std::ofstream(path + "/kept") << "kept\n";
    const std::string message =
        path + ": cannot be written: it is a directory; give the name of a file";
    EXPECT_EQ(check_output_path(path).error(), message);
    EXPECT_EQ(write_output_file(path, "text").error(), message);
    EXPECT_TRUE(S_ISDIR(status(path).st_mode));
    EXPECT_EQ(file_text(path + "/kept"), "kept\n");
    EXPECT_EQ(names(), Names{"out"});
    // Also when named with a trailing slash.
    EXPECT_EQ(check_output_path(path + "/").error(),
              path + "/: cannot be written: it is a directory; give the name of a file");
}

TEST_F(OutputFile, NamesAFolderThatDoesNotExist) {
    const std::string path = folder_ + "/missing/comparison.csv";
    const std::string message = path + ": cannot be written: No such file or directory";
    EXPECT_EQ(check_output_path(path).error(), message);
    EXPECT_EQ(write_output_file(path, "text").error(), message);
}

// The link stays a link, and the file it names gets the text.
TEST_F(OutputFile, WritesThroughASymbolicLink) {
    const std::string target = folder_ + "/target.svg";
    const std::string link = folder_ + "/link.svg";
    std::ofstream(target) << "old\n";
    ASSERT_EQ(symlink("target.svg", link.c_str()), 0);
    ASSERT_EQ(check_output_path(link).error(), "");
    ASSERT_EQ(write_output_file(link, "new\n").error(), "");
    EXPECT_TRUE(S_ISLNK(status(link).st_mode));
    EXPECT_EQ(file_text(target), "new\n");
    EXPECT_EQ(names(), (Names{"link.svg", "target.svg"}));
}

// A device is written in place: /dev/null must not be replaced by a file.
TEST_F(OutputFile, WritesADeviceInPlace) {
    ASSERT_EQ(check_output_path("/dev/null").error(), "");
    ASSERT_EQ(write_output_file("/dev/null", "text").error(), "");
    EXPECT_TRUE(S_ISCHR(status("/dev/null").st_mode));
}

}  // namespace
