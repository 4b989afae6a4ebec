#!/usr/bin/env python3
"""How often ccbench-compare's verdicts are right, measured on this machine.

Runs default comparisons (no --runs: the stopping rule decides) of three kinds, interleaved:
  self    a build against a byte-identical copy of itself (its layout variants copied beside
          it): any verdict is a false one;
  scaled  the build against a wrapper that runs it (in one of its layouts at random) and
          multiplies one long row's printed figure by a known factor (1.03, 1.05, 1.10): a
          verdict there is a detection, in the right direction when it says "slower"; a verdict
          in any other row is a false one;
  real    two consecutive comparisons of the two real builds: whether their verdicts agree
          where the ratio lies outside 0.95 to 1.05, and how far apart their reading costs and
          the net ratio of cmin(0) lie.
and prints each rate with its count and a 95% Clopper-Pearson interval, and the wall time per
comparison. A benchmark, not a test: it asserts nothing, and takes as long as --minutes says.

  src/compare/benchmark/verdicts.py --tool build/ccbench-compare \\
      --first build/first/ccbench --second build/second/ccbench --cpus 2,3 --minutes 40

--keep FOLDER keeps every comparison's JSON there (with its wall time beside it), and
--report FOLDER prints the report again from such a folder without running anything.
"""
import argparse
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

LONG_ROWS = ["inc", "vinc", "cisort", "ctsort", "cpi", "flops"]
FACTORS = [1.03, 1.05, 1.10]

# A script has no machine code for ccbench-compare to check, so it draws no layouts of its own:
# the wrapper runs one of the build's layouts (the build itself or a variant beside it) chosen at
# random each run, as the tool would, so that a scaled build samples placement like its baseline.
WRAPPER = """#!/bin/sh
# Runs the real build in a random one of its layouts and multiplies the figure of one row by a
# known factor.
real=$(ls {layouts} 2>/dev/null | shuf -n 1)
out=$("${{real:-{real}}}") || exit $?
printf '%s\\n' "$out" | awk -F '\\t= ' -v label='{label}' -v factor={factor} \\
    '$1 == label {{ printf "%s\\t= %d\\n", $1, $2 * factor + 0.5; next }} {{ print }}'
"""


def binomial_cdf(k, n, p):
    """P(X <= k) for X ~ Binomial(n, p)."""
    if k < 0:
        return 0.0
    if k >= n:
        return 1.0
    total, term = 0.0, (1 - p) ** n
    for i in range(0, k + 1):
        if i > 0:
            term *= (n - i + 1) / i * p / (1 - p)
        total += term
    return min(1.0, total)


def clopper_pearson(k, n, confidence=0.95):
    """The exact two-sided interval of a binomial proportion, by bisection."""
    if n == 0:
        return (0.0, 1.0)
    tail = (1 - confidence) / 2

    def solve(f):
        low, high = 0.0, 1.0
        for _ in range(100):
            middle = (low + high) / 2
            if f(middle):
                low = middle
            else:
                high = middle
        return (low + high) / 2

    lower = 0.0 if k == 0 else solve(lambda p: 1 - binomial_cdf(k - 1, n, p) < tail)
    upper = 1.0 if k == n else solve(lambda p: binomial_cdf(k, n, p) > tail)
    return (lower, upper)


def rate(k, n):
    low, high = clopper_pearson(k, n)
    share = 100.0 * k / n if n else float("nan")
    return "%d of %d (%.0f%%, 95%% interval %.0f%% to %.0f%%)" % (k, n, share, 100 * low, 100 * high)


def schedule():
    """The jobs, interleaved so that a run cut short by the budget still has every kind."""
    jobs = [("real", None, None)]
    scaled = [(f, row) for f in (1.05, 1.10, 1.03, 1.05) for row in LONG_ROWS]
    for i in range(len(scaled)):
        if i % 2 == 0:
            jobs.append(("self", None, None))
        jobs.append(("scaled",) + scaled[i])
    return jobs


class Benchmark:
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.copy = os.path.join(folder, "copy", "ccbench")
        os.makedirs(os.path.dirname(self.copy), exist_ok=True)
        shutil.copy2(args.first, self.copy)
        # The copy's layout variants too, so that both sides of a self-comparison sample placement.
        layouts = os.path.join(os.path.dirname(args.first), "layouts")
        if os.path.isdir(layouts):
            shutil.copytree(layouts, os.path.join(os.path.dirname(self.copy), "layouts"),
                            symlinks=True)
        self.jobs = schedule()
        self.results = []
        self.lock = threading.Lock()
        self.started = time.monotonic()
        self.count = 0

    def wrapper(self, factor, row):
        path = os.path.join(self.folder, "scaled-%s-%g" % (row.replace("(", "").replace(")", ""), factor))
        with open(path, "w") as out:
            real = os.path.abspath(self.args.first)
            name = os.path.basename(real)
            layouts = " ".join([real] + [os.path.join(os.path.dirname(real), "layouts", "*", name)])
            out.write(WRAPPER.format(real=real, layouts=layouts, label=row, factor=factor))
        os.chmod(path, 0o755)
        return path

    def compare(self, cpu, baseline, candidate):
        with self.lock:
            self.count += 1
            json_path = os.path.join(self.folder, "comparison-%d.json" % self.count)
        command = ["taskset", "-c", self.args.cpus, self.args.tool, "--cpu", str(cpu),
                   "--json", json_path, baseline, candidate]
        begun = time.monotonic()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        seconds = time.monotonic() - begun
        if done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(command), done.stderr.strip()))
        with open(json_path + ".seconds", "w") as out:
            out.write("%.3f\n" % seconds)
        with open(json_path) as saved:
            return json.load(saved), seconds

    def next_job(self):
        with self.lock:
            elapsed = time.monotonic() - self.started
            if not self.jobs or elapsed + self.expected() > 60 * self.args.minutes:
                return None
            return self.jobs.pop(0)

    def expected(self):
        times = [r["seconds"] for r in self.results]
        return statistics.mean(times) if times else 0

    def lane(self, cpu):
        while True:
            job = self.next_job()
            if job is None:
                return
            kind, factor, row = job
            if kind == "real":
                # Two in a row on one lane: consecutive comparisons of the real builds.
                for _ in range(2):
                    result, seconds = self.compare(cpu, self.args.first, self.args.second)
                    self.record(kind, None, None, result, seconds)
                continue
            if kind == "self":
                candidate, baseline = self.copy, self.args.first
            else:
                candidate, baseline = self.wrapper(factor, row), self.args.first
            result, seconds = self.compare(cpu, baseline, candidate)
            self.record(kind, factor, row, result, seconds)

    def record(self, kind, factor, row, result, seconds):
        with self.lock:
            self.results.append({"kind": kind, "factor": factor, "row": row, "json": result,
                                 "seconds": seconds})
            print("  %-6s %-5s %-7s %5.0f s  %s" % (kind, factor or "", row or "", seconds,
                  summary_line(result)), flush=True)


def kind_of(result):
    """The kind, factor and row of a saved comparison, from its candidate's name."""
    name = os.path.basename(result["executables"][1]["path"])
    folder = os.path.basename(os.path.dirname(result["executables"][1]["path"]))
    if name.startswith("scaled-"):
        _, row, factor = name.split("-")
        label = {"cmin0": "cmin(0)", "cminR": "cmin(R)"}.get(row, row)
        return "scaled", float(factor), label
    return ("self" if folder == "copy" else "real"), None, None


def load_folder(folder):
    results = []
    names = [n for n in os.listdir(folder) if n.startswith("comparison-") and n.endswith(".json")]
    for name in sorted(names, key=lambda n: int(n.split("-")[1].split(".")[0])):
        with open(os.path.join(folder, name)) as saved:
            result = json.load(saved)
        seconds_path = os.path.join(folder, name + ".seconds")
        seconds = result["run_seconds"]
        if os.path.exists(seconds_path):
            with open(seconds_path) as saved:
                seconds = float(saved.read())
        kind, factor, row = kind_of(result)
        results.append({"kind": kind, "factor": factor, "row": row, "json": result,
                        "seconds": seconds})
    return results


def noise(results):
    """The spread of the rounds' log ratios in self-comparisons: median absolute deviation, per row."""
    spreads = {}
    for r in results:
        if r["kind"] != "self":
            continue
        runs = [e["runs"] for e in r["json"]["executables"]]
        labels = r["json"]["labels"]
        for i, label in enumerate(labels):
            logs = [math.log(c[i] / b[i]) for b, c in zip(runs[0], runs[1]) if b[i] > 0 and c[i] > 0]
            centre = statistics.median(logs)
            spreads.setdefault(label, []).append(statistics.median(abs(x - centre) for x in logs))
    if spreads:
        print("spread of a round's log ratio in the self-comparisons (median absolute deviation, "
              "median over comparisons): " + ", ".join("%s %.1f%%" % (label, 100 * statistics.median(v))
                                                       for label, v in spreads.items()))


def rows_of(result):
    return {row["label"]: row for row in result["comparisons"][0]["rows"]}


def summary_line(result):
    called = ["%s %s" % (label, row["verdict"]) for label, row in rows_of(result).items()
              if row["verdict"] != "no clear difference"]
    return "%d rounds, %s; %s" % (result["runs"], result["stopped"], ", ".join(called) or "no verdict")


def report(results, args, wall):
    print("\nverdict benchmark: %d default comparisons on processors %s, %d at a time, %.0f min"
          % (len(results), args.cpus, len(args.cpus.split(",")), wall / 60))
    selfs = [r for r in results if r["kind"] == "self"]
    false_self = sum(1 for r in selfs if any(row["verdict"] != "no clear difference"
                                             for row in rows_of(r["json"]).values()))
    print("self-comparisons with any false verdict:        " + rate(false_self, len(selfs)))
    scaled = [r for r in results if r["kind"] == "scaled"]
    false_scaled = sum(1 for r in scaled if any(row["verdict"] != "no clear difference"
                                                for label, row in rows_of(r["json"]).items()
                                                if label != r["row"]))
    print("scaled comparisons with a false verdict in another row: " + rate(false_scaled, len(scaled)))
    for factor in FACTORS:
        these = [r for r in scaled if r["factor"] == factor]
        called = [r for r in these if rows_of(r["json"])[r["row"]]["verdict"] != "no clear difference"]
        wrong = [r for r in called if rows_of(r["json"])[r["row"]]["verdict"] != "slower"]
        rows = ", ".join("%s %s" % (r["row"], rows_of(r["json"])[r["row"]]["verdict"].split()[0])
                         for r in these)
        print("a %2.0f%% difference called:  %s, wrong direction %d" % (100 * (factor - 1), rate(len(called), len(these)), len(wrong)))
        if rows:
            print("    " + rows)
    real = [r for r in results if r["kind"] == "real"]
    if len(real) == 2:
        consistency(real[0]["json"], real[1]["json"])
    noise(results)
    times = sorted(r["seconds"] for r in results)
    rounds = sorted(r["json"]["runs"] for r in results)
    stops = {}
    for r in results:
        stops[r["json"]["stopped"]] = stops.get(r["json"]["stopped"], 0) + 1
    if times:
        print("wall time per comparison: median %.0f s, %.0f to %.0f s; rounds: median %d, %d to %d; stopped: %s"
              % (statistics.median(times), times[0], times[-1], statistics.median(rounds), rounds[0],
                 rounds[-1], ", ".join("%s %d" % item for item in sorted(stops.items()))))


def consistency(first, second):
    a, b = rows_of(first), rows_of(second)
    outside = [label for label in a if a[label]["ratio"] is not None
               and not 0.95 <= a[label]["ratio"] <= 1.05]
    same = [label for label in outside if a[label]["verdict"] == b[label]["verdict"]]
    differ = ["%s (%s, then %s)" % (label, a[label]["verdict"], b[label]["verdict"])
              for label in outside if label not in same]
    print("two consecutive real comparisons: the same verdict in %d of %d rows outside 0.95-1.05%s"
          % (len(same), len(outside), (": differs in " + ", ".join(differ)) if differ else ""))
    cost = [c["reading_cost"]["estimate"]["value"] for c in (first, second)]
    print("    reading cost %.0f and %.0f ticks: %.1f%% apart" % (cost[0], cost[1], 100 * abs(cost[1] / cost[0] - 1)))
    net = [rows_of(c)["cmin(0)"]["net_ratio"] for c in (first, second)]
    if None not in net:
        print("    net ratio of cmin(0) %.3f and %.3f: %.1f%% apart" % (net[0], net[1], 100 * abs(net[1] / net[0] - 1)))
    else:
        print("    net ratio of cmin(0): %s and %s" % tuple(
            "none (not clearly above the reading)" if n is None else "%.3f" % n for n in net))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool")
    parser.add_argument("--first", help="the build compared with itself and scaled")
    parser.add_argument("--second", help="the other real build")
    parser.add_argument("--keep", help="a folder to keep every comparison's JSON in")
    parser.add_argument("--report", help="print the report of a kept folder, run nothing")
    parser.add_argument("--cpus", default="0,1", help="the processors of the emulated machine; "
                        "one comparison at a time runs on each, pinned to it")
    parser.add_argument("--minutes", type=float, default=40, help="no comparison starts that "
                        "would end after this")
    args = parser.parse_args()
    if args.report:
        results = load_folder(args.report)
        report(results, args, sum(r["seconds"] for r in results) / len(args.cpus.split(",")))
        return 0
    if not (args.tool and args.first and args.second):
        parser.error("--tool, --first and --second are needed to run comparisons")
    with tempfile.TemporaryDirectory(prefix="verdict-benchmark-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        bench = Benchmark(args, folder)
        lanes = [threading.Thread(target=bench.lane, args=(int(cpu),)) for cpu in args.cpus.split(",")]
        for lane in lanes:
            lane.start()
        for lane in lanes:
            lane.join()
        report(bench.results, args, time.monotonic() - bench.started)
    return 0


if __name__ == "__main__":
    sys.exit(main())
