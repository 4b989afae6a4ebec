// The processor a comparison pins itself to: the highest-numbered one no other comparison has
// claimed, so that comparisons started side by side (a test suite in parallel, several users)
// do not take turns on one processor while another stands idle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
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
    for (const int cpu : processors_) {
        others.push_back(hold_claim(folder_, cpu));
    }
    const Pinning pinning = pin_to_processor(-1, folder_);
    EXPECT_EQ(pinning.processor, highest()) << pinning.problem;
    EXPECT_FALSE(pinning.claim.valid());
    EXPECT_EQ(pinning.claim_state, ProcessorClaim::held);
    unpin(pinning);
}

TEST_F(ProcessorChoice, IsTheOneAskedForEvenWhenClaimed) {
    const FileDescriptor other = hold_claim(folder_, highest());
    const Pinning pinning = pin_to_processor(highest(), folder_);
    EXPECT_EQ(pinning.processor, highest()) << pinning.problem;
    EXPECT_EQ(pinning.claim_state, ProcessorClaim::held);
    unpin(pinning);
}

// --cpu N claims N, as the default claims what it chooses: a comparison started beside it
// passes N over.
TEST_F(ProcessorChoice, ClaimsTheOneAskedFor) {
    const Pinning asked = pin_to_processor(highest(), folder_);
    EXPECT_EQ(asked.processor, highest()) << asked.problem;
    EXPECT_EQ(asked.claim_state, ProcessorClaim::own);
    unpin(asked);
    const Pinning beside = pin_to_processor(-1, folder_);
    EXPECT_EQ(beside.processor, second_highest()) << beside.problem;
    unpin(beside);
}

// A folder where no claim can be made (here a file stands at its name): pinned all the same,
// and the claim's problem says why.
TEST_F(ProcessorChoice, SaysWhyNoClaimCouldBeTaken) {
    const std::string not_a_folder = folder_ + "/file";
    std::ofstream(not_a_folder) << "";
    const Pinning pinning = pin_to_processor(-1, not_a_folder);
    EXPECT_EQ(pinning.processor, highest()) << pinning.problem;
    EXPECT_EQ(pinning.claim_state, ProcessorClaim::unclaimed);
    EXPECT_EQ(pinning.claim_problem,
              processor_claim_path(not_a_folder, highest()) + ": Not a directory");
    unpin(pinning);
}

// Without a free processor, one whose claim could not be taken may be free: it comes before one
// another comparison is known to hold.
TEST_F(ProcessorChoice, PrefersAnUnknownProcessorToAHeldOne) {
    std::vector<FileDescriptor> others;
    for (const int cpu : processors_) {
        if (cpu != second_highest()) {
            others.push_back(hold_claim(folder_, cpu));
        }
    }
    std::filesystem::create_symlink(folder_ + "/target",
                                    processor_claim_path(folder_, second_highest()));
    const Pinning pinning = pin_to_processor(-1, folder_);
    EXPECT_EQ(pinning.processor, second_highest()) << pinning.problem;
    EXPECT_EQ(pinning.claim_state, ProcessorClaim::unclaimed);
    EXPECT_EQ(pinning.claim_problem,
              processor_claim_path(folder_, second_highest()) + ": a symbolic link, not followed");
    unpin(pinning);
}

mode_t mode_of(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Made by the comparison that first claims its processor: lockable by every user's comparisons
// (a lock needs only reading), whatever the umask.
TEST_F(ProcessorChoice, CreatesItsClaimReadableByEveryUser) {
    const mode_t before = umask(077);
    const Pinning pinning = pin_to_processor(-1, folder_);
    umask(before);
    EXPECT_EQ(pinning.claim_state, ProcessorClaim::own);
    EXPECT_EQ(mode_of(processor_claim_path(folder_, highest())), 0644u);
    unpin(pinning);
}

// What may already stand at a claim's name in a shared folder, and whether the comparison may
// lock it: a plain file of that one name it locks as it is; anything else it refuses, passing its
// processor over. It never changes the mode or owner of a file it did not create.
struct Planted {
    const char* name;
    // Makes the thing at `claim`, in `folder`; returns the path whose mode must stay as it is.
    std::function<std::string(const std::string& folder, const std::string& claim)> plant;
    bool locked;  // the comparison claims the highest processor through it
};

class PlantedAtAClaimsName : public ProcessorChoice,
                             public ::testing::WithParamInterface<Planted> {};

void PrintTo(const Planted& each, std::ostream* out) { *out << each.name; }

std::string private_file(const std::string& path) {
    std::ofstream(path) << "not a claim";
    chmod(path.c_str(), 0600);
    return path;
}

TEST_P(PlantedAtAClaimsName, IsLockedAsItIsOrRefused) {
    const std::string claim = processor_claim_path(folder_, highest());
    const std::string kept = GetParam().plant(folder_, claim);
    struct stat before {};
    ASSERT_EQ(lstat(kept.c_str(), &before), 0);
    const Pinning pinning = pin_to_processor(-1, folder_);
    const int expected = GetParam().locked ? highest() : second_highest();
    EXPECT_EQ(pinning.processor, expected) << pinning.problem;
    EXPECT_EQ(pinning.claim_state, ProcessorClaim::own);
    struct stat after {};
    ASSERT_EQ(lstat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(file_text(kept), "not a claim");
    }
    unpin(pinning);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlantedAtAClaimsName,
    ::testing::Values(
        Planted{"OwnPrivateFile",
                [](const std::string&, const std::string& claim) { return private_file(claim); },
                true},
        // Another user's file, where the test may give it away (as root): a hard link at the
        // name would otherwise have the tool lock, or change, a file that is not its own.
        Planted{"HardLinkToAnotherUsersFile",
                [](const std::string& folder, const std::string& claim) {
                    const std::string victim = private_file(folder + "/victim");
                    if (geteuid() == 0) {
                        EXPECT_EQ(chown(victim.c_str(), 65534, 65534), 0);
                    }
                    EXPECT_EQ(link(victim.c_str(), claim.c_str()), 0);
                    return victim;
                },
                false},
        Planted{"Fifo",
                [](const std::string&, const std::string& claim) {
                    EXPECT_EQ(mkfifo(claim.c_str(), 0600), 0);
                    return claim;
                },
                false}),
    [](const ::testing::TestParamInfo<Planted>& info) { return info.param.name; });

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
