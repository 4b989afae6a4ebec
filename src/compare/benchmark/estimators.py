"""Estimators of a row's verdict, side by side on the same saved rounds.

Each candidate takes the rounds of a saved comparison (each build's figures and layout per run,
the reading-cost batch measured right before each run) and gives, per row, the estimated log
ratio (candidate over baseline) and a two-sided p-value; judge() turns them into verdicts as
ccbench-compare does: Holm over the eleven rows below the level of the look the rounds ended at,
and the estimate beyond the 1% floor. The verdict benchmark re-judges every saved comparison with each of them, so
that they meet the same rounds.

  signed-rank  the rounds' log ratios, Wilcoxon's signed-rank test and the Hodges-Lehmann shift
  neighbours   the same after each run's row is adjusted by its neighbouring rows' deviation
               from its own build's mean (the host slows stretches of seconds, and rows measured
               one after the other slow together), the slope fitted per row over both builds
  set-aside    the signed-rank test of the rounds left when the quarter whose larger reading-cost
               batch (the one before either run) is highest are set aside: a disturbance signal
               measured alike for both builds, so that the selection favours neither
  q20          each build's 20th percentile of its log figures, the swap test
  low-third    each build's mean of the lowest third of its log figures, the swap test: where the
               builds do not differ, either run of a round could have been either build's, and p
               is the share of random swaps of runs within rounds whose difference is as large
"""
import math
import random
import statistics

LABELS = ["inc", "vinc", "copy", "cmin(0)", "cmin(R)", "cisort", "cqsort", "qsort", "ctsort",
          "cpi", "flops"]
FAMILY_ERROR = 0.05
FLOOR = 0.01
# Swaps drawn by the swap test here: the smallest p-value 1 / 2001 lies below the level of any
# look of eleven rows; the tool itself draws 10000.
SWAPS = 2000


class Rounds:
    """A comparison's paired rounds: per build (0 baseline, 1 candidate) the runs' figures, their
    layouts and the reading-cost batch right before each."""

    def __init__(self, runs, layouts, costs):
        self.runs, self.layouts, self.costs = runs, layouts, costs
        self.n = min(len(runs[0]), len(runs[1]))

    @staticmethod
    def of(saved):
        """The rounds of a saved comparison (its JSON) of two executables run now."""
        base, other = saved["executables"][0], saved["executables"][1]
        n = min(len(base["runs"]), len(other["runs"]))
        costs = [base.get("run_reading_costs") or [], other.get("run_reading_costs") or []]
        if len(costs[0]) != n or len(costs[1]) != n:
            # Saved before each run kept its cost: the session's batches, one before each run in
            # the order run, round r starting with the executable r mod 2.
            batches = saved["reading_cost"]["batches"] if saved.get("reading_cost") else []
            costs = [[0.0] * n, [0.0] * n]
            if len(batches) >= 2 * n:
                for r in range(n):
                    for turn in range(2):
                        costs[(r + turn) % 2][r] = batches[2 * r + turn]
        layouts = [e.get("run_layouts") or [0] * n for e in (base, other)]
        return Rounds([base["runs"][:n], other["runs"][:n]], layouts, costs)

    def part(self, start, length, scaled=None):
        """Rounds start to start + length, with one row of the candidate scaled: (label, factor),
        as the benchmark's wrapper scales a printed figure."""
        runs = [[list(run) for run in self.runs[b][start:start + length]] for b in range(2)]
        if scaled:
            row = LABELS.index(scaled[0])
            for run in runs[1]:
                run[row] = round(run[row] * scaled[1])
        return Rounds(runs, [self.layouts[b][start:start + length] for b in range(2)],
                      [self.costs[b][start:start + length] for b in range(2)])

    def logs(self, build, row):
        return [math.log(max(run[row], 1)) for run in self.runs[build][:self.n]]


# ---- statistics

def doubled_ranks(values):
    """Twice the mid-ranks of sorted values."""
    ranks, i = [0] * len(values), 0
    while i < len(values):
        j = i
        while j + 1 < len(values) and values[j + 1] == values[i]:
            j += 1
        for k in range(i, j + 1):
            ranks[k] = i + j + 2
        i = j + 1
    return ranks


def subset_sums(ranks):
    ways, reached = [0] * (sum(ranks) + 1), 0
    ways[0] = 1
    for r in ranks:
        reached += r
        for s in range(reached, r - 1, -1):
            ways[s] += ways[s - r]
    return ways


def signed_rank_p(differences):
    """Two-sided exact Wilcoxon signed-rank p-value, zeros ranked with no sign (Pratt)."""
    sizes = sorted((abs(d), (d > 0) - (d < 0)) for d in differences)
    ranks = doubled_ranks([s for s, _ in sizes])
    turning = [r for r, (_, sign) in zip(ranks, sizes) if sign != 0]
    if not turning:
        return 1.0
    w = sum(r for r, (_, sign) in zip(ranks, sizes) if sign > 0)
    ways = subset_sums(turning)
    total = sum(ways)
    return min(1.0, 2 * min(sum(ways[:w + 1]), sum(ways[w:])) / total)


def hodges_lehmann(differences):
    n = len(differences)
    return statistics.median((differences[i] + differences[j]) / 2
                             for i in range(n) for j in range(i, n))


def holm(p_values):
    order = sorted(range(len(p_values)), key=lambda i: p_values[i])
    adjusted, running = [1.0] * len(p_values), 0.0
    for rank, i in enumerate(order):
        running = max(running, min(1.0, (len(p_values) - rank) * p_values[i]))
        adjusted[i] = running
    return adjusted


def low_mean(values, share=1 / 3):
    kept = sorted(values)[:max(1, round(share * len(values)))]
    return sum(kept) / len(kept)


def percentile(values, q):
    s = sorted(values)
    h = (len(s) - 1) * q
    low = math.floor(h)
    return s[low] + (h - low) * (s[min(low + 1, len(s) - 1)] - s[low])


def swap_test(first, second, statistic, swaps=SWAPS, seed=1):
    """The estimate statistic(second) - statistic(first) and the p-value of random swaps of a
    round's two values."""
    measured = statistic(second) - statistic(first)
    rng = random.Random(seed)
    n, as_large = len(first), 1
    for _ in range(swaps):
        bits = rng.getrandbits(n)
        x = [second[r] if bits >> r & 1 else first[r] for r in range(n)]
        y = [first[r] if bits >> r & 1 else second[r] for r in range(n)]
        as_large += abs(statistic(y) - statistic(x)) >= abs(measured) - 1e-9
    return measured, as_large / (swaps + 1)


# ---- the candidates: each gives one row's (log ratio, p-value)

def signed_rank_row(rounds, row):
    d = [c - b for b, c in zip(rounds.logs(0, row), rounds.logs(1, row))]
    return hodges_lehmann(d), signed_rank_p(d)


NEIGHBOURS = {row: [k for k in (row - 1, row + 1) if 0 <= k < len(LABELS)]
              for row in range(len(LABELS))}


def neighbours_row(rounds, row):
    deviations = []
    for build in range(2):
        rows = []
        for k in range(len(LABELS)):
            y = rounds.logs(build, k)
            centre = statistics.mean(y)
            rows.append([v - centre for v in y])
        deviations.append(rows)
    signal = [[statistics.mean(deviations[b][k][r] for k in NEIGHBOURS[row])
               for r in range(rounds.n)] for b in range(2)]
    own = deviations[0][row] + deviations[1][row]
    pooled = signal[0] + signal[1]
    squares = sum(x * x for x in pooled)
    slope = sum(x * y for x, y in zip(pooled, own)) / squares if squares > 0 else 0
    adjusted = [[v - slope * s for v, s in zip(rounds.logs(b, row), signal[b])] for b in range(2)]
    d = [c - b for b, c in zip(adjusted[0], adjusted[1])]
    return hodges_lehmann(d), signed_rank_p(d)


def set_aside_row(rounds, row, share=0.25):
    disturbed = [max(rounds.costs[0][r], rounds.costs[1][r]) for r in range(rounds.n)]
    keep = sorted(range(rounds.n), key=lambda r: disturbed[r])[:rounds.n - int(share * rounds.n)]
    b, c = rounds.logs(0, row), rounds.logs(1, row)
    d = [c[r] - b[r] for r in sorted(keep)]
    return hodges_lehmann(d), signed_rank_p(d)


def q20_row(rounds, row):
    return swap_test(rounds.logs(0, row), rounds.logs(1, row), lambda v: percentile(v, 0.2))


def low_third_row(rounds, row):
    return swap_test(rounds.logs(0, row), rounds.logs(1, row), low_mean)


CANDIDATES = {
    "signed-rank": signed_rank_row,
    "neighbours": neighbours_row,
    "set-aside": set_aside_row,
    "q20": q20_row,
    "low-third": low_third_row,
}


def level_of(saved):
    """The family-wise level a saved comparison's verdicts were judged at: the share of the look
    its rounds ended at, or an equal share of each of its looks where it does not say."""
    return saved.get("level") or FAMILY_ERROR / saved.get("looks", 1)


def judge(rows, level=FAMILY_ERROR):
    """Verdicts ("faster", "slower" or None) from each row's (log ratio, p-value), Holm's method
    over the rows at `level`."""
    adjusted = holm([p for _, p in rows])
    verdicts = []
    for (estimate, _), p in zip(rows, adjusted):
        ratio = math.exp(estimate)
        clear = p < level and not 1 / (1 + FLOOR) <= ratio <= 1 + FLOOR
        verdicts.append(("slower" if ratio > 1 else "faster") if clear else None)
    return verdicts
