// The processor a comparison pins itself to: the highest-numbered one no other comparison has
// claimed, so that comparisons started side by side (a test suite in parallel, several users)
// do not take turns on one processor while another stands idle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_descriptor.h"
#include "processor_pin.h"
#include "test_files.h"

namespace {

// Reads the affinity mask of the calling thread, not the machine's processor count, so a
// restricted run sees only what it may use. The numbers come out ascending, which highest() and
// second_highest() rely on; a failed call gives an empty list, and the fixture then skips.
std::vector<int> allowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(static_cast<std::size_t>(cpu), &set)) {
                processors.push_back(cpu);
            }
        }
    }
    return processors;
}

// A claim held as another comparison holds it: its own open file, locked.
FileDescriptor hold_claim(const std::string& folder, int processor) {
    const std::string path = processor_claim_path(folder, processor);
    // flock() locks belong to the open file description, so this separate open() conflicts with a
    // claim made by pin_to_processor() even though both are in one process.
    FileDescriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    EXPECT_TRUE(file.valid()) << path;
    // LOCK_NB makes a claim that is already held fail the test at once instead of blocking it.
    EXPECT_EQ(flock(file.get(), LOCK_EX | LOCK_NB), 0) << path;
    return file;
}

class ProcessorChoice : public testing::Test {
protected:
    void SetUp() override {
        processors_ = allowed();
        // second_highest() indexes size() - 2, which would wrap around with fewer than two
        // entries. Skipping here leaves folder_ empty, and TearDown() still runs, hence its check.
        if (processors_.size() < 2) {
            GTEST_SKIP() << "needs two processors to choose from; this process may use one";
        }
        folder_ = new_test_folder();
        ASSERT_NE(folder_, "");
    }
    void TearDown() override {
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }
    int highest() const { return processors_.back(); }
    int second_highest() const { return processors_[processors_.size() - 2]; }

    std::vector<int> processors_;
    std::string folder_;
};

TEST_F(ProcessorChoice, IsTheHighestWhenNoneIsClaimed) {
    const Pinning pinning = pin_to_processor(-1, folder_);
    EXPECT_EQ(pinning.processor, highest()) << pinning.problem;
    EXPECT_TRUE(pinning.claim.valid());
    // The affinity would outlast the test: a later one in this process would find a single allowed
    // processor and skip.
    unpin(pinning);
}

TEST_F(ProcessorChoice, PassesOverAProcessorAnotherComparisonClaimed) {
    const FileDescriptor other = hold_claim(folder_, highest());
    const Pinning pinning = pin_to_processor(-1, folder_);
    EXPECT_EQ(pinning.processor, second_highest()) << pinning.problem;
    unpin(pinning);
}

// A pinned process may use only its own processor, so it is unpinned before it chooses again.
TEST_F(ProcessorChoice, ClaimsWhatItChoseUntilItEnds) {
    {
        const Pinning first = pin_to_processor(-1, folder_);
        EXPECT_EQ(first.processor, highest());
        unpin(first);
        // `first` is unpinned but still in scope, and its claim with it, so the highest processor
        // stays taken.
        const Pinning second = pin_to_processor(-1, folder_);
        EXPECT_EQ(second.processor, second_highest());
        unpin(second);
    }
    // Both claims ended with the block above, so the highest processor is free again.
    const Pinning after = pin_to_processor(-1, folder_);
    EXPECT_EQ(after.processor, highest());
    unpin(after);
}

TEST_F(ProcessorChoice, IsTheHighestWhenEveryOneIsClaimed) {
    std::vector<FileDescriptor> others;
    // The vector keeps every lock held while the choice is made; the fallback is then the highest
    // processor, without a claim.
    for (const int cpu : processors_) {
        others.push_back(hold_claim(folder_, cpu));
    }
    const Pinning pinning = pin_to_processor(-1, folder_);
    EXPECT_EQ(pinning.processor, highest()) << pinning.problem;
    EXPECT_FALSE(pinning.claim.valid());
    unpin(pinning);
}

TEST_F(ProcessorChoice, IsTheOneAskedForEvenWhenClaimed) {
    const FileDescriptor other = hold_claim(folder_, highest());
    const Pinning pinning = pin_to_processor(highest(), folder_);
    EXPECT_EQ(pinning.processor, highest()) << pinning.problem;
    unpin(pinning);
}

TEST_F(ProcessorChoice, FollowsNoLinkPlantedAtAClaimsName) {
    const std::string target = folder_ + "/target";
    // The link dangles: opening it with O_CREAT and following it would create `target`, which the
    // exists() check below would reveal.
    std::filesystem::create_symlink(target, processor_claim_path(folder_, highest()));
    const Pinning pinning = pin_to_processor(-1, folder_);
    EXPECT_EQ(pinning.processor, second_highest()) << pinning.problem;
    EXPECT_FALSE(std::filesystem::exists(target));
    unpin(pinning);
}

}  // namespace
