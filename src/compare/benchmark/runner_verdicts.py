"""The verdict benchmark of the kernel runner: verdicts.py's default instrument.

Every comparison runs in the kernel runner at the tool's defaults (--no-count --sampled-runs 0
skip counting), interleaved:
  self      two copies of the first build's folder (ccbench, ccbench-kernels.a,
            ccbench-kernels.txt each copied into two folders): any verdict is a false one;
  planted   the same two copies, the candidate with --plant in inc, cmin(0), cpi, flops and ctsort
            together, at 1.02, 1.01 and 1.005: each row's detection is its own (right when it
            says slower), a verdict in another row a false one, and the factor inside the row's
            interval or not;
  real      the first and second builds, two consecutive comparisons on one machine;
  whole     the first and second builds in whole runs (--whole-runs, its default time), for their
            intervals, time and net ratios beside the runner's;
  busy      self and planted-1.02 comparisons (and one whole-run comparison for the record) with a
            busy loop on the runs' processor the whole time;
  sweeps    self and planted-1.01 comparisons at --sweeps 2 and 8, the same time: the block
            length;
  wide      self and planted-1.01 comparisons of 32 placements at twice the time (the same blocks
            per placement), for the placement study.
Each comparison's JSON, its terminal output (the plan and its seconds) and what it was (.meta)
are kept; --report reads them back, --study re-judges them offline: the per-copy figure (median,
mean or low third of its blocks) and 8, 12 or 16 placements drawn from the 32.
"""
import json
import math
import os
import random
import re
import shutil
import statistics
import subprocess
import threading
import time

LABELS = ["inc", "vinc", "copy", "cmin(0)", "cmin(R)", "cisort", "cqsort", "qsort", "ctsort",
          "cpi", "flops"]
PLANTED_ROWS = ["inc", "cmin(0)", "cpi", "flops", "ctsort"]
FACTORS = [1.02, 1.01, 1.005]
# The rows whose whole-run net ratios are precise enough to hold the runner's against.
PRECISE_ROWS = ["ctsort", "flops", "cpi"]
KERNEL_FILES = ["ccbench", "ccbench-kernels.a", "ccbench-kernels.txt"]
# Sign flips drawn by the offline study: the smallest p-value 1 / 2001 lies below 0.05 / 11.
FLIPS = 2000
FAMILY_ERROR = 0.05
FLOOR = 0.01


def plant_argument(factor):
    return "--plant=" + ",".join("%s=%g" % (row, factor) for row in PLANTED_ROWS)


def job(kind, factor=None, busy=False, extra=(), sweeps=None, placements=None):
    return {"kind": kind, "factor": factor, "busy": busy, "extra": list(extra),
            "sweeps": sweeps, "placements": placements}


def variant_jobs(kind, count, extra, **fields):
    """`count` self and `count` planted-1.01 comparisons with `extra` options, alternating."""
    jobs = []
    for _ in range(count):
        jobs.append(job(kind, None, extra=extra, **fields))
        jobs.append(job(kind, 1.01, extra=extra + [plant_argument(1.01)], **fields))
    return jobs


def schedule(counts):
    """Every kind's jobs, interleaved evenly, so that a run cut short by its time still has each
    kind in its proportion; a real job is two consecutive comparisons."""
    lists = [
        [job("self") for _ in range(counts["self"])],
        [job("planted", f, extra=[plant_argument(f)]) for _ in range(counts["planted"])
         for f in FACTORS],
        [job("real") for _ in range(counts["real"])],
        [job("whole", extra=["--whole-runs"]) for _ in range(counts["whole"])],
        [j for _ in range(counts["busy"]) for j in
         (job("self", busy=True), job("planted", 1.02, busy=True, extra=[plant_argument(1.02)]))]
        + ([job("whole", busy=True, extra=["--whole-runs"])] if counts["busy"] else []),
        [j for sweeps in (2, 8) for j in
         variant_jobs("sweeps", counts["sweeps"], ["--sweeps=%d" % sweeps], sweeps=sweeps)],
        variant_jobs("wide", counts["wide"], ["--placements=32", "--max-time=120"],
                     placements=32),
    ]
    keyed = []
    for jobs in lists:
        for i, each in enumerate(jobs):
            keyed.append(((i + 0.5) / len(jobs), len(keyed), each))
    return [each for _, _, each in sorted(keyed, key=lambda k: (k[0], k[1]))]


class JobQueue:
    """The jobs of a benchmark, taken one at a time by its lanes: none starts that would end,
    at the mean time of those done, after --minutes. A subclass sets args, jobs, results, lock and
    started."""

    def next_job(self):
        with self.lock:
            elapsed = time.monotonic() - self.started
            if not self.jobs or elapsed + self.expected() > 60 * self.args.minutes:
                return None
            return self.jobs.pop(0)

    def expected(self):
        times = [r["seconds"] for r in self.results]
        return statistics.mean(times) if times else 0


class RunnerBenchmark(JobQueue):
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.base = self.copy_folder("base")
        self.copy = self.copy_folder("copy")
        self.jobs = schedule(args.counts)
        self.results = []
        self.lock = threading.Lock()
        self.started = time.monotonic()
        self.count = 0

    def copy_folder(self, name):
        """The first build's executable and kernel archive with its record, in a folder of their
        own: each copy a placement of its own in the runner, as another build's would be."""
        source = os.path.dirname(os.path.abspath(self.args.first))
        target = os.path.join(self.folder, name)
        os.makedirs(target, exist_ok=True)
        for each in KERNEL_FILES:
            shutil.copy2(os.path.join(source, each), os.path.join(target, each))
        return os.path.join(target, "ccbench")

    def compare(self, machine, each, baseline, candidate):
        with self.lock:
            self.count += 1
            stem = os.path.join(self.folder, "comparison-%d" % self.count)
        cpus, cpu = machine
        command = (["taskset", "-c", cpus, self.args.tool, "--cpu", str(cpu), "--no-count",
                    "--sampled-runs", "0"] + each["extra"] + (self.args.tool_arg or []) +
                   ["--json", stem + ".json", baseline, candidate])
        busy = None
        if each["busy"]:
            # A shell's empty loop on the runs' own processor, the whole comparison long.
            busy = subprocess.Popen(["taskset", "-c", str(cpu), "sh", "-c", "while :; do :; done"])
        load = os.getloadavg()[0]
        begun = time.monotonic()
        with open(stem + ".txt", "w") as out:
            done = subprocess.run(command, stdout=out, stderr=subprocess.PIPE, text=True)
        seconds = time.monotonic() - begun
        if busy is not None:
            busy.kill()
            busy.wait()
        meta = dict(each, machine=cpus, seconds=seconds, load=load, status=done.returncode,
                    error=done.stderr.strip()[-2000:], command=command)
        with open(stem + ".meta", "w") as out:
            json.dump(meta, out)
        if done.returncode != 0:
            print("  failed (status %d): %s" % (done.returncode, meta["error"]), flush=True)
            return None
        return load_one(stem)

    def lane(self, machine):
        while True:
            each = self.next_job()
            if each is None:
                return
            if each["kind"] in ("real", "whole"):
                pairs = 2 if each["kind"] == "real" else 1
                for _ in range(pairs):
                    self.record(self.compare(machine, each, self.args.first, self.args.second))
            else:
                self.record(self.compare(machine, each, self.base, self.copy))

    def record(self, result):
        if result is None:
            return
        with self.lock:
            self.results.append(result)
            print("  %-7s %-5s %-4s %5.0f s  %s" % (result["kind"], result["factor"] or "",
                  "busy" if result["busy"] else "", result["seconds"], summary_line(result)),
                  flush=True)


def load_one(stem):
    with open(stem + ".meta") as saved:
        result = json.load(saved)
    with open(stem + ".json") as saved:
        result["json"] = json.load(saved)
    with open(stem + ".txt") as saved:
        result["text"] = saved.read()
    result["name"] = os.path.basename(stem)
    return result


def load_folder(folder):
    stems = [os.path.join(folder, n[:-5]) for n in os.listdir(folder)
             if n.startswith("comparison-") and n.endswith(".meta")]
    results = []
    for stem in sorted(stems, key=lambda s: int(s.rsplit("-", 1)[1])):
        if os.path.exists(stem + ".json"):
            result = load_one(stem)
            if result["status"] == 0:
                results.append(result)
    return results


def rows_of(result):
    return {row["label"]: row for row in result["json"]["comparisons"][0]["rows"]}


def summary_line(result):
    called = ["%s %s" % (label, row["verdict"]) for label, row in rows_of(result).items()
              if row["verdict"] != "no clear difference"]
    return ", ".join(called) or "no verdict"


# --- statistics --------------------------------------------------------------------------------

def binomial_cdf(k, n, p):
    if k < 0:
        return 0.0
    if k >= n:
        return 1.0
    return sum(math.comb(n, i) * p ** i * (1 - p) ** (n - i) for i in range(k + 1))


def clopper_pearson(k, n, confidence=0.95):
    if n == 0:
        return (0.0, 1.0)
    tail = (1 - confidence) / 2

    def solve(f):
        low, high = 0.0, 1.0
        for _ in range(60):
            middle = (low + high) / 2
            low, high = (middle, high) if f(middle) else (low, middle)
        return (low + high) / 2

    lower = 0.0 if k == 0 else solve(lambda p: 1 - binomial_cdf(k - 1, n, p) < tail)
    upper = 1.0 if k == n else solve(lambda p: binomial_cdf(k, n, p) > tail)
    return (lower, upper)


def rate(k, n):
    if n == 0:
        return "none run"
    low, high = clopper_pearson(k, n)
    return "%d of %d (%.0f%%, 95%% interval %.0f%% to %.0f%%)" % (k, n, 100.0 * k / n, 100 * low,
                                                                  100 * high)


def short(k, n):
    return "%d/%d" % (k, n)


def width(row):
    """The paired interval's width as a share of its estimate, in percent."""
    estimate = row["paired_ratio"]
    return 100 * (estimate["high"] - estimate["low"]) / estimate["value"]


def median_or_none(values):
    return statistics.median(values) if values else None


def percent(value):
    return "-" if value is None else "%.2f%%" % value


# --- the report --------------------------------------------------------------------------------

def default_kind(results, kind, busy=False):
    return [r for r in results if r["kind"] == kind and r["busy"] == busy]


def any_false(result, planted_rows=()):
    return [label for label, row in rows_of(result).items()
            if row["verdict"] != "no clear difference" and label not in planted_rows]


def report_self(selfs, title):
    false = [r for r in selfs if any_false(r)]
    rows = {}
    for r in false:
        for label in any_false(r):
            rows[label] = rows.get(label, 0) + 1
    print("%s with any false verdict: %s%s" % (title, rate(len(false), len(selfs)),
          (" (rows: " + ", ".join("%s %d" % kv for kv in rows.items()) + ")") if rows else ""))


def report_planted(planted, title):
    for factor in sorted({r["factor"] for r in planted}, reverse=True):
        these = [r for r in planted if r["factor"] == factor]
        other = sum(1 for r in these if any_false(r, PLANTED_ROWS))
        print("%s at %gx: %d comparisons; a false verdict in another row: %s"
              % (title, factor, len(these), rate(other, len(these))))
        for label in PLANTED_ROWS:
            rows = [rows_of(r)[label] for r in these]
            found = sum(1 for row in rows if row["verdict"] == "slower")
            wrong = sum(1 for row in rows if row["verdict"] == "faster")
            inside = sum(1 for row in rows
                         if row["paired_ratio"]["low"] <= factor <= row["paired_ratio"]["high"])
            spread = sum(1 for row in rows if row["verdict"] == "no clear difference" and
                         (row.get("placement") or {}).get("effect") == "larger")
            estimates = [row["paired_ratio"]["value"] for row in rows]
            print("    %-8s found %s; wrong direction %d; factor inside its interval %s; "
                  "median estimate %.4f, width %s%s"
                  % (label, rate(found, len(rows)), wrong, short(inside, len(rows)),
                     statistics.median(estimates), percent(median_or_none([width(r) for r in rows])),
                     "; missed with the placement note (spread beyond the difference) %d" % spread
                     if spread else ""))


def report_widths(selfs, reals, wholes):
    """Each row's interval width in the runner's self-comparisons and real ones, and in the whole
    runs' real ones, with their wall times."""
    def seconds(results):
        return median_or_none([r["seconds"] for r in results]) or 0

    def widths(results, label):
        return median_or_none([width(rows_of(r)[label]) for r in results
                               if rows_of(r)[label]["paired_ratio"]])

    print("interval width per row (median full width of the paired interval, as a share of the "
          "estimate): the runner's self-comparisons (%d, median %.0f s) and real ones (%d, %.0f s) "
          "against whole runs' real ones (%d, %.0f s)"
          % (len(selfs), seconds(selfs), len(reals), seconds(reals), len(wholes), seconds(wholes)))
    for label in LABELS:
        runner, real, whole = widths(selfs, label), widths(reals, label), widths(wholes, label)
        ratio = "" if not (runner and whole) else "  runner self/whole %.2f" % (runner / whole)
        print("    %-8s runner self %-7s real %-7s whole runs %-7s%s"
              % (label, percent(runner), percent(real), percent(whole), ratio))


def report_real(reals):
    for first, second in zip(reals[0::2], reals[1::2]):
        a, b = rows_of(first), rows_of(second)
        outside = []
        for label in LABELS:
            for one, other in ((a, b), (b, a)):
                estimate = other[label]["paired_ratio"]
                if not estimate["low"] <= one[label]["paired_ratio"]["value"] <= estimate["high"]:
                    outside.append(label)
                    break
        apart = ["%s %.4f and %.4f (%.2f%% apart)" % (
            label, a[label]["paired_ratio"]["value"], b[label]["paired_ratio"]["value"],
            100 * abs(b[label]["paired_ratio"]["value"] / a[label]["paired_ratio"]["value"] - 1))
            for label in ("copy", "cmin(0)")]
        print("two consecutive real comparisons (%s, %s): every ratio inside the other's interval: "
              "%s; %s" % (first["name"], second["name"],
                          "yes" if not outside else "no, " + ", ".join(outside), "; ".join(apart)))
        print("    ratios: " + ", ".join("%s %.3f/%.3f" % (
            label, a[label]["paired_ratio"]["value"], b[label]["paired_ratio"]["value"])
            for label in LABELS))


def report_against_whole(reals, wholes):
    if not reals or not wholes:
        return
    parts = []
    for label in PRECISE_ROWS:
        runner = statistics.median(rows_of(r)[label]["paired_ratio"]["value"] for r in reals)
        nets = [rows_of(r)[label]["net_ratio"] for r in wholes if rows_of(r)[label]["net_ratio"]]
        if not nets:
            parts.append("%s: no net ratio in the whole runs" % label)
            continue
        whole = statistics.median(nets)
        parts.append("%s %.3f against %.3f (%+.1f%%)" % (label, runner, whole,
                                                         100 * (runner / whole - 1)))
    print("the runner's ratios (median of %d real) against the whole runs' net ratios (median of "
          "%d): %s" % (len(reals), len(wholes), "; ".join(parts)))


PLAN = re.compile(r"about (\d+) ms a block")
MEASURED = re.compile(r"([0-9.]+) s in the kernel runner of ([0-9.]+) s planned")


def report_plan(results, title="the plan kept"):
    """Measured seconds against the planned ones, in seconds and in blocks (one block's time), and
    against the deadline no slot may start to pass."""
    kept = []
    for r in results:
        plan, measured = PLAN.search(r["text"]), MEASURED.search(r["text"])
        if plan and measured:
            block = float(plan.group(1)) / 1000
            seconds, planned = float(measured.group(1)), float(measured.group(2))
            # The runner's own, as its JSON keeps it: the plan and its longest block.
            deadline = r["json"]["runner"]["deadline_seconds"]
            kept.append(((seconds - planned), (seconds - planned) / block,
                         (seconds - deadline) / block, r["json"]["stopped"]))
    if not kept:
        return
    stops = {}
    for k in kept:
        stops[k[3]] = stops.get(k[3], 0) + 1
    print("%s: measured seconds minus planned, median %+.2f s (%+.1f blocks), %+.2f to %+.2f s; "
          "past the plan by more than one block in %d of %d, by at most %.1f blocks; past the "
          "runner's deadline in %d, by at most %.1f blocks; stopped: %s"
          % (title, statistics.median(k[0] for k in kept), statistics.median(k[1] for k in kept),
             min(k[0] for k in kept), max(k[0] for k in kept),
             sum(1 for k in kept if k[1] > 1), len(kept), max(0, max(k[1] for k in kept)),
             sum(1 for k in kept if k[2] > 0), max(0, max(k[2] for k in kept)),
             ", ".join("%s %d" % kv for kv in sorted(stops.items()))))


def report_times(results):
    kinds = {}
    for r in results:
        key = r["kind"] + (" busy" if r["busy"] else "")
        kinds.setdefault(key, []).append(r["seconds"])
    print("wall time per comparison: " + "; ".join(
        "%s median %.0f s (%.0f to %.0f, %d)" % (kind, statistics.median(t), min(t), max(t), len(t))
        for kind, t in sorted(kinds.items())))


def report_variants(results):
    for sweeps in (2, 4, 8):
        if sweeps == 4:
            these = default_kind(results, "self") + default_kind(results, "planted")
        else:
            these = [r for r in results if r["kind"] == "sweeps" and r["sweeps"] == sweeps]
        selfs = [r for r in these if r["factor"] is None]
        planted = [r for r in these if r["factor"] == 1.01]
        if not these:
            continue
        found = {label: sum(1 for r in planted if rows_of(r)[label]["verdict"] == "slower")
                 for label in PLANTED_ROWS}
        widths = {label: median_or_none([width(rows_of(r)[label]) for r in selfs])
                  for label in LABELS}
        print("--sweeps %d: self %d (false %d), planted 1.01 %d found %s; self widths %s"
              % (sweeps, len(selfs), sum(1 for r in selfs if any_false(r)), len(planted),
                 " ".join("%s %d" % kv for kv in found.items()),
                 " ".join("%s %s" % (label, percent(w)) for label, w in widths.items())))


def report(results, machines, wall):
    loads = [r["load"] for r in results]
    print("\nkernel-runner verdict benchmark: %d comparisons on %d machine(s) of processors %s, one "
          "at a time on each, pinned to its last processor; %.0f min; load average at their "
          "starts %.1f to %.1f (median %.1f)"
          % (len(results), len(machines), " and ".join(machines), wall / 60,
             min(loads or [0]), max(loads or [0]), median_or_none(loads) or 0))
    selfs = default_kind(results, "self")
    report_self(selfs, "self-comparisons")
    report_planted(default_kind(results, "planted"), "planted")
    reals = default_kind(results, "real")
    report_widths(selfs, reals, default_kind(results, "whole"))
    report_real(reals)
    report_against_whole(reals, default_kind(results, "whole"))
    runner = [r for r in results if r["kind"] != "whole"]
    report_plan([r for r in runner if r["kind"] in ("self", "planted", "real") and not r["busy"]])
    report_times(results)
    busy_self = default_kind(results, "self", True)
    if busy_self:
        report_self(busy_self, "with a busy loop: self-comparisons")
        report_planted(default_kind(results, "planted", True), "with a busy loop: planted")
        report_plan([r for r in runner if r["busy"]], "with a busy loop, the plan kept")
        busy_whole = default_kind(results, "whole", True)
        for r in busy_whole:
            print("    whole runs with a busy loop (%s, %.0f s): %s" % (r["name"], r["seconds"],
                  ", ".join("%s %.3f %s" % (label, row["paired_ratio"]["value"], row["verdict"])
                            for label, row in rows_of(r).items())))
    report_variants(results)


# --- the offline study ------------------------------------------------------------------------

def copy_figure(values, how):
    values = sorted(values)
    if how == "median":
        return statistics.median(values)
    if how == "mean":
        return statistics.mean(values)
    third = values[:max(1, len(values) // 3)]
    return statistics.mean(third)


def pair_logs(result, label, how, placements=None):
    """Per pair of placements, the log ratio of the copies' figures (candidate over baseline)."""
    index = LABELS.index(label)
    per = []
    for executable in result["json"]["executables"][:2]:
        copies = {}
        for run, layout in zip(executable["runs"], executable["run_layouts"]):
            copies.setdefault(layout, []).append(run[index])
        per.append(copies)
    chosen = sorted(per[0]) if placements is None else placements
    return [math.log(copy_figure(per[1][p], how) / copy_figure(per[0][p], how)) for p in chosen]


def sign_flip(logs, seed):
    """The sign-flip test of the mean log ratio: its estimate, p-value, and the interval of shifts
    it does not reject at 99.55% (0.05 over 11 rows), as the tool inverts it. For the shift
    estimate + h, a flip's mean is A - h B (A the flip's mean of the centred logs, B its mean
    sign) against the observed |h|, so one set of flips serves every h."""
    random_source = random.Random(seed)
    n = len(logs)
    observed = sum(logs) / n
    centred = [x - observed for x in logs]
    flips = []
    for _ in range(FLIPS):
        signs = [random_source.choice((-1, 1)) for _ in range(n)]
        flips.append((sum(s * x for s, x in zip(signs, centred)) / n, sum(signs) / n))

    def p_value(h):
        return (1 + sum(1 for a, b in flips if abs(a - h * b) >= abs(h) - 1e-15)) / (FLIPS + 1)

    level = FAMILY_ERROR / len(LABELS)

    def bound(direction):
        inside, outside = 0.0, direction * 1.0
        for _ in range(40):
            middle = (inside + outside) / 2
            inside, outside = (middle, outside) if p_value(middle) > level else (inside, middle)
        return inside

    return observed, p_value(-observed), bound(-1), bound(1)


def interval_width(test):
    """The interval's full width as a share of the estimate, in percent."""
    return 100 * (math.exp(test[3]) - math.exp(test[2]))


def judge(tests):
    """Holm over the rows, then the 1% floor: per row 'slower', 'faster' or None."""
    order = sorted(range(len(tests)), key=lambda i: tests[i][1])
    verdicts = [None] * len(tests)
    for rank, i in enumerate(order):
        if tests[i][1] * (len(tests) - rank) >= FAMILY_ERROR:
            break
        estimate = tests[i][0]
        if abs(math.exp(estimate) - 1) > FLOOR:
            verdicts[i] = "slower" if estimate > 0 else "faster"
    return verdicts


def study_one(result, how, placements=None, seed=0):
    tests = [sign_flip(pair_logs(result, label, how, placements), seed + i)
             for i, label in enumerate(LABELS)]
    return judge(tests), tests


def study(results):
    """The per-copy figure on the default comparisons, and the number of placements on the
    32-placement ones."""
    selfs = default_kind(results, "self")
    planted = default_kind(results, "planted")
    print("\nthe per-copy figure, re-judged from the kept blocks (%d self, %d planted; sign flips "
          "drawn %d, Holm, 1%% floor; width: the full interval at 99.55%% in percent):"
          % (len(selfs), len(planted), FLIPS))
    for how in ("median", "mean", "low-third"):
        judged = {id(r): study_one(r, how) for r in selfs + planted}
        false = sum(1 for r in selfs if any(judged[id(r)][0]))
        widths = {label: [] for label in LABELS}
        for r in selfs:
            for label, test in zip(LABELS, judged[id(r)][1]):
                widths[label].append(interval_width(test))
        line = "  %-9s self false %s" % (how, short(false, len(selfs)))
        for factor in FACTORS:
            these = [r for r in planted if r["factor"] == factor]
            found = inside = other = 0
            for r in these:
                verdicts, tests = judged[id(r)]
                for label, verdict, test in zip(LABELS, verdicts, tests):
                    if label in PLANTED_ROWS:
                        found += verdict == "slower"
                        inside += test[2] <= math.log(factor) - test[0] <= test[3]
                    else:
                        other += verdict is not None
            line += "; %gx found %s, inside %s, other rows %d" % (
                factor, short(found, 5 * len(these)), short(inside, 5 * len(these)), other)
        print(line)
        print("            widths " + " ".join("%s %.2f" % (label, statistics.median(w))
                                               for label, w in widths.items() if w))
    wide = [r for r in results if r["kind"] == "wide"]
    if not wide:
        return
    print("placements drawn from the 32-placement comparisons (%d self, %d planted 1.01; 20 "
          "draws each), the tool's figure (median of a copy's blocks):"
          % (sum(1 for r in wide if r["factor"] is None), sum(1 for r in wide if r["factor"])))
    for count in (8, 12, 16, 32):
        false = found = draws = planted_draws = 0
        widths = {label: [] for label in LABELS}
        for r in wide:
            for draw in range(20 if count < 32 else 1):
                chosen = sorted(random.Random(draw).sample(range(32), count))
                verdicts, tests = study_one(r, "median", chosen, draw)
                if r["factor"] is None:
                    draws += 1
                    false += any(verdicts)
                    for label, test in zip(LABELS, tests):
                        widths[label].append(interval_width(test))
                else:
                    planted_draws += 1
                    found += sum(v == "slower" for v, label in zip(verdicts, LABELS)
                                 if label in PLANTED_ROWS)
        print("  %2d placements: self draws with a false verdict %s; planted 1.01 rows found %s; "
              "self widths %s" % (count, short(false, draws), short(found, 5 * planted_draws),
                                  " ".join("%s %.2f" % (label, statistics.median(w))
                                           for label, w in widths.items() if w)))
