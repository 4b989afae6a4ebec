// The paired test of a comparison: each build's low-third mean of the rounds' log figures, and the
// randomisation test that swaps the two runs of a round, with the interval that inverts it.
//
// Why this estimator. On a busy shared virtual machine the host slows whole stretches of seconds,
// by up to 2x, and noise only ever adds ticks: a row's figures have a floor, the kernel left
// alone, and a long tail above it. The centre of a round's log ratio (the signed-rank test's
// Hodges-Lehmann shift) carries that tail in every round; the low end of each build's figures
// does not. Put side by side on the same saved rounds (the verdict benchmark's --study: 21 long
// self-comparisons cut into parts of 24 rounds), the low-third mean's estimate of the log ratio
// spread two to four times less from part to part than the rounds' Hodges-Lehmann shift in nine
// rows of eleven ("ctsort" 1.2% against 4.6%, "cisort" 3.2% against 7.1%) and no more in "vinc"
// and "cpi", and it called a 5% difference in "ctsort" in 15 parts of 21 where the signed-rank
// test called it in 2, with no false verdict in either. The minimum or a single low quantile
// moved more (one or two runs decide them), the median more still; the rows' neighbours as a
// covariate called rows falsely (its adjustment cannot tell the builds' own difference in the
// neighbouring rows from the host's), and rounds set aside by a disturbance signal (the
// reading-cost batch beside each run) lost rounds without losing the tail.
//
// Why this test. Each round runs both builds, one after the other, in an order that turns from
// round to round. Where the builds do not differ, which of a round's two runs is which build's
// makes no difference to how its figures come out, so every one of the 2^n ways to swap runs
// within rounds was as likely as the one measured: the share of swaps whose difference of low-third
// means is at least as large is an exact p-value, whatever the distribution of the noise, and it
// keeps the pairing (a swap stays within its round). Up to swap_enumeration_limit rounds every swap
// is counted; above it, random_swaps of them drawn with a fixed seed, so that the same rounds give
// the same answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The share of each build's runs whose mean the estimate takes: the lowest third.
constexpr double low_share = 1.0 / 3;

// Rounds up to which every swap is enumerated (2^13 = 8192 of them).
constexpr std::size_t swap_enumeration_limit = 13;
// Swaps drawn above that: the smallest p-value they can give is 1 / 10001, far below any level a
// look of eleven rows tests at, and the p-value's own noise near 0.002 is a fifth of it. A
// p-value from drawn swaps is as valid as the enumerated one; fewer draws only blur it.
constexpr std::size_t random_swaps = 10000;

// The mean of the smallest round(share * n) of the values (at least one); 0 for none.
double low_mean(std::vector<double> values, double share = low_share);

struct SwapTest {
    // low_mean(candidate) - low_mean(baseline): the log of the candidate's ratio to the baseline.
    double estimate = 0;
    double p_value = 1;  // two-sided
    // The shifts of the candidate's logs that the test at 1 - confidence does not reject.
    double low = 0;
    double high = 0;
    // The interval's confidence: one less the largest p-value at or below the level asked for
    // that the swaps can give (the p-values come in steps of one swap).
    double confidence = 0;
    std::size_t swaps = 0;  // the swaps counted: all 2^n, or random_swaps
    bool exact = true;      // every swap enumerated
};

// The test of two builds' paired logs (round r of each is one pair), with the interval at
// `confidence`. Rounds beyond the shorter list are ignored. `share` is the share of each build's
// logs whose mean the statistic takes: the low third of whole runs, or all of them (1) where
// each pair is a placement of each build and the statistic the mean of their log ratios, whose
// swap is a flip of the pair's sign.
SwapTest swap_test(const std::vector<double>& baseline, const std::vector<double>& candidate,
                   double confidence, double share = low_share);

// The smallest two-sided p-value the test can give with n rounds: 2 / 2^n, the measured swap and
// its mirror, or 1 / (random_swaps + 1) where the swaps are drawn.
double smallest_swap_p_value(std::size_t n);

// A build's quiet net figure: its low-third level (the exponential of the low-third mean of the
// logs of its figures) less `cost`, the low-third level of the session's reading-cost batches.
double quiet_net(const std::vector<double>& figures, double cost, double share = low_share);

// The ratio of two builds' quiet net figures (in the log ratio fields) and its interval: the
// ratios r under which the candidate's figures, each taken to the baseline's (g - cost) / r +
// cost, the swap test does not tell from the baseline's; the p-value is the test at r = 1. None
// when a quiet net figure is not above zero.
//
// Why the quiet levels, and not each run less the batch right before it. Both the figures and the
// batches have a floor and a tail that the host's load adds, and a batch of 50 ms says little
// about the reading cost during the seconds of a run: measured on the saved rounds of real
// comparisons on a busy shared machine, the ratio of the rounds' net figures, each run less its
// own batch, moved from comparison to comparison by a third in "cmin(0)" and could not be given
// for "copy" at all, while the ratio of the quiet levels stayed within about 4% ("cmin(0)" 0.52 to
// 0.55, where an independent timing of the same kernels gives 0.53).
std::optional<SwapTest> net_ratio_test(const std::vector<double>& baseline,
                                       const std::vector<double>& candidate, double cost,
                                       double confidence, double share = low_share);
