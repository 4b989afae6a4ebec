// The counts of the real builds: every row's kernel called as often as its measurement samples,
// and two counting runs of each build giving the same counts, row by row. Slow (a counting run of
// a whole build takes 70-90 s), so labelled "slow".
#include <gtest/gtest.h>

#include "count_runs.h"
#include "label_counts.h"

namespace {

// Samples per measurement, in label order: what each row's calls must be.
constexpr std::array<std::uint64_t, label_count> samples = {10000,  10000, 100000, 100000,
                                                            100000, 1000,  1000,   1000,
                                                            1000,   1000,  10000};

TEST(RealCounts, AreTheSameInTwoRunsOfEachBuild) {
    const std::vector<std::string> paths = {FIRST_PROGRAM, SECOND_PROGRAM, FIRST_PROGRAM,
                                            SECOND_PROGRAM};
    CountPlan plan;
    plan.parallel = usable_cores();  // no cache: each run counts
    const std::vector<Result<CountedProfile>> profiles = count_executables(paths, plan);
    std::vector<InstructionCounts> counts;
    for (std::size_t run = 0; run < paths.size(); ++run) {
        ASSERT_TRUE(profiles[run]) << paths[run] << ": " << profiles[run].error();
        counts.push_back(label_counts(profiles[run]->profile, false));
        ASSERT_TRUE(counts[run].counted) << paths[run] << ": " << counts[run].problem;
    }
    for (std::size_t label = 0; label < label_count; ++label) {
        SCOPED_TRACE(report_labels[label]);
        for (std::size_t build = 0; build < 2; ++build) {
            const LabelCount& first = counts[build].labels[label];
            const LabelCount& second = counts[build + 2].labels[label];
            EXPECT_EQ(first.calls, samples[label]) << paths[build];
            EXPECT_GT(first.instructions, first.calls) << paths[build];
            EXPECT_EQ(first.calls, second.calls) << paths[build];
            EXPECT_EQ(first.instructions, second.instructions) << paths[build];
        }
    }
}

}  // namespace
