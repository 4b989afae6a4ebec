#!/usr/bin/env python3
"""How often ccbench-compare's verdicts are right, measured on this machine.

--instrument runner (the default) measures the kernel runner's comparisons: runner_verdicts.py
says what it runs, and how --keep, --report and --study read its comparisons.

  src/compare/benchmark/verdicts.py --tool build/ccbench-compare \\
      --first build/first/ccbench --second build/second/ccbench \\
      --machine 8,9 --machine 10,11 --machine 12,13 --minutes 100 --keep FOLDER

--instrument whole-runs measures rounds of whole runs, as below.

Runs default comparisons (no --runs: the budget and the stopping rule decide) of three kinds,
interleaved:
  self    a build against a byte-identical copy of itself: any verdict is a false one;
  scaled  the build against a wrapper that runs it and multiplies one long row's printed figure
          by a known factor (1.05, 1.10): a verdict there is a detection, in the right direction
          when it says "slower"; a verdict in any other row is a false one;
  real    two consecutive comparisons of the two real builds: whether their verdicts agree
          where the ratio lies outside 0.95 to 1.05, and how far apart their reading costs and
          the net ratios of copy and cmin(0) lie.
and prints each rate with its count and a 95% Clopper-Pearson interval, per row, how the rounds
kept their budget, the wall time per comparison, and then the same saved rounds re-judged by each
candidate estimator (estimators.py). A benchmark, not a test: it asserts nothing, and takes as
long as --minutes says.
Where the first build has layout variants beside it (layouts/<offset>/ccbench), the copy and
every wrapper get the same layouts, each of the matching layout of the build, so that every
comparison runs over placements as a default comparison of the builds does; the report says how
many layouts ran.

  src/compare/benchmark/verdicts.py --tool build/ccbench-compare \\
      --first build/first/ccbench --second build/second/ccbench --cpus 2,3 --minutes 40

--machine CPUS, repeated, runs several emulated machines side by side instead of --cpus, each one
comparison at a time, pinned to its last processor.

--keep FOLDER keeps every comparison's JSON there (with its wall time beside it), and
--report FOLDER prints the report again from such a folder without running anything (repeated,
of several folders together: a run of self-comparisons alone beside a default one, say).

--study FOLDER re-judges long fixed comparisons of the first build with its copy (made with
--kinds self --tool-arg=--runs=40), cut into parts of --rounds rounds, each part as it is and with
each long row of the candidate scaled by 1.05 and 1.10 in turn: many more comparisons than fresh
runs could make in the same time, on the same rounds for every candidate.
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

import estimators
import runner_verdicts

LONG_ROWS = ["inc", "vinc", "cisort", "ctsort", "cpi", "flops"]
FACTORS = [1.05, 1.10]

# The wrapper is a small executable rather than a script, so that the tool can read its code as it
# reads a build's (it holds no kernel, as in neither of its layouts) and runs its layout variants
# as it runs the build's. It reads what to run and scale from the file <its own path>.scale: the
# real build's path, the row, the factor, one a line.
WRAPPER_SOURCE = r"""
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static void line(FILE* in, char* text, size_t size) {
    if (!fgets(text, (int)size, in)) exit(1);
    text[strcspn(text, "\n")] = 0;
}

int main(void) {
    char self[4096], config[4200], real[4096], label[64], factor_text[64], report[256];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    snprintf(config, sizeof config, "%s.scale", self);
    FILE* in = fopen(config, "r");
    if (!in) return 1;
    line(in, real, sizeof real);
    line(in, label, sizeof label);
    line(in, factor_text, sizeof factor_text);
    fclose(in);
    const double factor = atof(factor_text);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 1;
    pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], 1);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execl(real, real, (char*)0);
        _exit(127);
    }
    close(pipe_ends[1]);
    FILE* out = fdopen(pipe_ends[0], "r");
    const size_t length = strlen(label);
    while (fgets(report, sizeof report, out)) {
        if (strncmp(report, label, length) == 0 && strncmp(report + length, "\t= ", 3) == 0) {
            printf("%s\t= %.0f\n", label, atof(report + length + 3) * factor);
        } else {
            fputs(report, stdout);
        }
    }
    fflush(stdout);
    int status = 0;
    if (waitpid(child, &status, 0) < 0) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
"""


def layouts_of(path):
    """The layout variants found beside a build, <folder>/layouts/<offset>/<name>, by offset."""
    folder = os.path.join(os.path.dirname(os.path.abspath(path)), "layouts")
    name = os.path.basename(path)
    if not os.path.isdir(folder):
        return []
    offsets = sorted(int(o) for o in os.listdir(folder)
                     if o.isdigit() and os.path.isfile(os.path.join(folder, o, name)))
    return [(o, os.path.join(folder, str(o), name)) for o in offsets]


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


def schedule(kinds):
    """The jobs, interleaved so that a run cut short by the budget still has every kind."""
    if "scaled" not in kinds:
        # The kinds given, over and over, in their order.
        return [(kind, None, None) for kind in kinds] * 500
    jobs = []
    # Round after round of every factor and row, a self-comparison after every two, until the
    # time budget ends them; a pair of real comparisons every sixty jobs.
    scaled = [(f, row) for f in FACTORS * 10 for row in LONG_ROWS]
    for i in range(len(scaled)):
        if len(jobs) % 60 == 0:
            jobs.append(("real", None, None))
        if i % 2 == 0:
            jobs.append(("self", None, None))
        jobs.append(("scaled",) + scaled[i])
    return jobs


class Benchmark(runner_verdicts.JobQueue):
    def __init__(self, args, folder):
        self.args = args
        self.folder = folder
        self.layouts = layouts_of(args.first)
        # The copy of the build, and of each of its layouts beside it, as the tool finds them.
        self.copy = os.path.join(folder, "copy", "ccbench")
        os.makedirs(os.path.dirname(self.copy), exist_ok=True)
        shutil.copy2(args.first, self.copy)
        for offset, path in self.layouts:
            target = os.path.join(folder, "copy", "layouts", str(offset), "ccbench")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(path, target)
        source = os.path.join(folder, "wrapper.c")
        with open(source, "w") as out:
            out.write(WRAPPER_SOURCE)
        self.wrapper_binary = os.path.join(folder, "wrapper")
        subprocess.run(["cc", "-O2", "-o", self.wrapper_binary, source], check=True)
        self.jobs = schedule(args.kinds.split(","))
        self.results = []
        self.lock = threading.Lock()
        self.started = time.monotonic()
        self.count = 0

    def wrapper(self, factor, row):
        """scaled-<row>-<factor>/ccbench, running the first build, and a layout of it for each of
        the build's layouts, running that layout."""
        name = "scaled-%s-%g" % (row.replace("(", "").replace(")", ""), factor)
        path = os.path.join(self.folder, name, "ccbench")
        if not os.path.exists(path):
            for real, target in [(self.args.first, path)] + [
                    (layout, os.path.join(self.folder, name, "layouts", str(offset), "ccbench"))
                    for offset, layout in self.layouts]:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy2(self.wrapper_binary, target)
                with open(target + ".scale", "w") as out:
                    out.write("%s\n%s\n%r\n" % (os.path.abspath(real), row, factor))
        return path

    def compare(self, machine, baseline, candidate):
        with self.lock:
            self.count += 1
            json_path = os.path.join(self.folder, "comparison-%d.json" % self.count)
        cpus, cpu = machine
        command = (["taskset", "-c", cpus, self.args.tool, "--cpu", str(cpu)] +
                   (self.args.tool_arg or []) + ["--json", json_path, baseline, candidate])
        begun = time.monotonic()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        seconds = time.monotonic() - begun
        if done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(command), done.stderr.strip()))
        with open(json_path + ".seconds", "w") as out:
            out.write("%.3f\n" % seconds)
        with open(json_path) as saved:
            return json.load(saved), seconds

    def lane(self, machine):
        while True:
            job = self.next_job()
            if job is None:
                return
            kind, factor, row = job
            if kind == "real":
                # Two in a row on one lane: consecutive comparisons of the real builds.
                for _ in range(2):
                    result, seconds = self.compare(machine, self.args.first, self.args.second)
                    self.record(kind, None, None, result, seconds)
                continue
            if kind == "self":
                candidate, baseline = self.copy, self.args.first
            else:
                candidate, baseline = self.wrapper(factor, row), self.args.first
            result, seconds = self.compare(machine, baseline, candidate)
            self.record(kind, factor, row, result, seconds)

    def record(self, kind, factor, row, result, seconds):
        with self.lock:
            self.results.append({"kind": kind, "factor": factor, "row": row, "json": result,
                                 "seconds": seconds})
            print("  %-6s %-5s %-7s %5.0f s  %s" % (kind, factor or "", row or "", seconds,
                  summary_line(result)), flush=True)


def kind_of(result):
    """The kind, factor and row of a saved comparison, from its candidate's folder."""
    folder = os.path.basename(os.path.dirname(result["executables"][1]["path"]))
    name = os.path.basename(result["executables"][1]["path"])
    if folder.startswith("scaled-") or name.startswith("scaled-"):
        _, row, factor = (folder if folder.startswith("scaled-") else name).split("-")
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


def layouts_line(results):
    """How many layouts each executable of the comparisons ran (the JSON's run_layouts)."""
    counts = sorted({len(set(e.get("run_layouts") or [0])) for r in results
                     for e in r["json"]["executables"]})
    if counts == [1]:
        return "each executable as linked (no layout variants)"
    return "each executable over %s of its layouts, drawn per round" % " or ".join(map(str, counts))


def called_by_row(these):
    """Per long row, how many of the comparisons scaling it called it: "inc 7/8"."""
    parts = []
    for row in LONG_ROWS:
        mine = [r for r in these if r["row"] == row]
        if mine:
            k = sum(1 for r in mine if rows_of(r["json"])[row]["verdict"] != "no clear difference")
            parts.append("%s %d/%d" % (row, k, len(mine)))
    return ", ".join(parts)


def budget_line(results):
    """How the rounds kept their budget: planned rounds and time, and by how much the runs passed
    the planned time, in seconds and in rounds as they went (the comparison's mean round, its
    warm-up included)."""
    planned = [r["json"] for r in results if r["json"].get("budget")]
    if not planned:
        return
    rounds = sorted(j["budget"]["rounds"] for j in planned)
    limits = sorted(j["budget"]["seconds"] for j in planned)
    over = [(j["run_seconds"] - j["budget"]["seconds"],
             (j["run_seconds"] - j["budget"]["seconds"]) / (j["run_seconds"] / (j["runs"] + 1)))
            for j in planned]
    worst = max(over, key=lambda o: o[1])
    passed = sum(1 for seconds, _ in over if seconds > 0)
    print("budget: %d to %d rounds planned (median %d), %.0f to %.0f s (median %.0f); the runs "
          "passed the planned time in %d of %d, by at most %.0f s (%.2f of one of their rounds)"
          % (rounds[0], rounds[-1], statistics.median(rounds), limits[0], limits[-1],
             statistics.median(limits), passed, len(planned), max(worst[0], 0), max(worst[1], 0)))


def report(results, args, wall):
    machines = args.machine or [args.cpus]
    print("\nverdict benchmark: %d default comparisons, %s; %d machine(s) of processors %s, one "
          "comparison at a time on each, pinned to its last processor; %.0f min"
          % (len(results), layouts_line(results) if results else "none", len(machines),
             " and ".join(machines), wall / 60))
    selfs = [r for r in results if r["kind"] == "self"]
    false_self = sum(1 for r in selfs if any(row["verdict"] != "no clear difference"
                                             for row in rows_of(r["json"]).values()))
    print("self-comparisons with any false verdict:        " + rate(false_self, len(selfs)))
    scaled = [r for r in results if r["kind"] == "scaled"]
    false_scaled = sum(1 for r in scaled if any(row["verdict"] != "no clear difference"
                                                for label, row in rows_of(r["json"]).items()
                                                if label != r["row"]))
    print("scaled comparisons with a false verdict in another row: " + rate(false_scaled, len(scaled)))
    for factor in sorted({r["factor"] for r in scaled}):
        these = [r for r in scaled if r["factor"] == factor]
        called = [r for r in these if rows_of(r["json"])[r["row"]]["verdict"] != "no clear difference"]
        wrong = [r for r in called if rows_of(r["json"])[r["row"]]["verdict"] != "slower"]
        print("a %2.0f%% difference called:  %s, wrong direction %d"
              % (100 * (factor - 1), rate(len(called), len(these)), len(wrong)))
        print("    " + called_by_row(these))
    real = [r for r in results if r["kind"] == "real"]
    for first, second in zip(real[0::2], real[1::2]):
        consistency(first["json"], second["json"])
    noise(results)
    budget_line(results)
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
    print("    reading cost (median batch) %.0f and %.0f ticks: %.1f%% apart"
          % (cost[0], cost[1], 100 * abs(cost[1] / cost[0] - 1)))
    for label in ("copy", "cmin(0)"):
        net = [rows_of(c)[label]["net_ratio"] for c in (first, second)]
        if None not in net:
            print("    net ratio of %s %.3f and %.3f: %.1f%% apart"
                  % (label, net[0], net[1], 100 * abs(net[1] / net[0] - 1)))
        else:
            print("    net ratio of %s: %s and %s" % ((label,) + tuple(
                "none (not clearly above the reading)" if n is None else "%.3f" % n for n in net)))


def rejudged(results, names):
    """Each candidate estimator's verdicts on the saved rounds of the default comparisons, judged
    at each comparison's own looks: the same rounds for every candidate."""
    print("\nthe same rounds re-judged by each candidate (%s):" % ", ".join(names))
    for name in names:
        row_of = estimators.CANDIDATES[name]
        false_self = n_self = 0
        called = {factor: [0, 0, 0] for factor in FACTORS}  # called, of, wrong direction
        false_other = n_scaled = 0
        for r in results:
            if r["kind"] not in ("self", "scaled"):
                continue
            rounds = estimators.Rounds.of(r["json"])
            verdicts = estimators.judge([row_of(rounds, i) for i in range(len(LABELS_ALL))],
                                        estimators.level_of(r["json"]))
            if r["kind"] == "self":
                n_self += 1
                false_self += any(verdicts)
                continue
            i = LABELS_ALL.index(r["row"])
            cell = called[r["factor"]]
            cell[1] += 1
            cell[0] += verdicts[i] is not None
            cell[2] += verdicts[i] == "faster"
            n_scaled += 1
            false_other += any(v for k, v in enumerate(verdicts) if k != i)
        line = "  %-12s self %s" % (name, short_rate(false_self, n_self))
        for factor in FACTORS:
            k, n, wrong = called[factor]
            if n:
                line += "; %.0f%% called %s%s" % (100 * (factor - 1), short_rate(k, n),
                                                  ", %d wrong way" % wrong if wrong else "")
        line += "; another row %s" % short_rate(false_other, n_scaled)
        print(line, flush=True)


def short_rate(k, n):
    return "%d/%d" % (k, n) if n else "-"


def study(folders, length, names, level):
    """Long fixed comparisons of the first build with its copy, cut into parts of `length`
    rounds: each part judged as it is (a false verdict where any row is called) and with each long
    row of the candidate scaled by 1.05 and 1.10 in turn (a detection where that row is called
    slower), by each candidate estimator."""
    parts = []
    for folder in folders:
        for r in load_folder(folder):
            if r["kind"] != "self":
                continue
            rounds = estimators.Rounds.of(r["json"])
            parts += [(rounds, start) for start in range(0, rounds.n - length + 1, length)]
    print("study: %d parts of %d rounds from the self-comparisons of %s, judged at %g"
          % (len(parts), length, ", ".join(folders), level))
    factors = (1.05, 1.10)
    for name in names:
        row_of = estimators.CANDIDATES[name]
        false_self = false_other = scaled = 0
        called = {(f, row): 0 for f in factors for row in LONG_ROWS}
        for rounds, start in parts:
            part = rounds.part(start, length)
            rows = [row_of(part, i) for i in range(len(LABELS_ALL))]
            false_self += any(estimators.judge(rows, level))
            for factor in factors:
                for row in LONG_ROWS:
                    i = LABELS_ALL.index(row)
                    these = list(rows)
                    these[i] = row_of(rounds.part(start, length, (row, factor)), i)
                    verdicts = estimators.judge(these, level)
                    called[(factor, row)] += verdicts[i] == "slower"
                    false_other += any(v for k, v in enumerate(verdicts) if k != i)
                    scaled += 1
        line = "  %-12s false %s" % (name, short_rate(false_self, len(parts)))
        for factor in factors:
            line += " | %.0f%%: " % (100 * (factor - 1)) + " ".join(
                "%s %d" % (row, called[(factor, row)]) for row in LONG_ROWS)
        print(line + " | another row %s" % short_rate(false_other, scaled), flush=True)


LABELS_ALL = estimators.LABELS


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool")
    parser.add_argument("--first", help="the build compared with itself and scaled")
    parser.add_argument("--second", help="the other real build")
    parser.add_argument("--keep", help="a folder to keep every comparison's JSON in")
    parser.add_argument("--report", action="append", help="print the report of a kept folder, "
                        "run nothing; repeat it to report several folders' comparisons together")
    parser.add_argument("--cpus", default="0,1", help="the processors of one emulated machine, "
                        "one comparison at a time on it, pinned to its last processor")
    parser.add_argument("--machine", action="append", help="instead of --cpus: the processors of "
                        "one of several emulated machines (repeat it), each running its own "
                        "comparisons one at a time")
    parser.add_argument("--tool-arg", action="append", help="an option given to every "
                        "comparison (repeat it), e.g. --tool-arg=--runs=40")
    parser.add_argument("--kinds", default="self,scaled,real", help="without scaled: only "
                        "these kinds, in this order, over and over (e.g. self,self,real)")
    parser.add_argument("--candidates", default=",".join(estimators.CANDIDATES),
                        help="the estimators --report and --study re-judge the rounds with")
    parser.add_argument("--study", action="append", help="a kept folder of long fixed "
                        "comparisons (--kinds self --tool-arg=--runs=40) to cut into parts and "
                        "re-judge, with synthetic scaling; repeat it for several folders")
    parser.add_argument("--rounds", type=int, default=24, help="the rounds of each part of "
                        "--study")
    parser.add_argument("--level", type=float, default=0.04, help="the family-wise level "
                        "--study judges at: the last look's of a default budget")
    parser.add_argument("--minutes", type=float, default=40, help="no comparison starts that "
                        "would end after this")
    parser.add_argument("--instrument", choices=["runner", "whole-runs"], default="runner",
                        help="the kernel runner's comparisons (the default) or rounds of whole "
                        "runs (every comparison given --whole-runs)")
    parser.add_argument("--counts", default="self=45,planted=20,real=2,whole=4,busy=10,sweeps=5,"
                        "wide=3", help="with the runner: how many of each kind (planted: per "
                        "factor; real: pairs; busy: self and planted pairs; sweeps: self and "
                        "planted pairs per sweeps value; wide: 32-placement pairs)")
    args = parser.parse_args()
    if args.instrument == "runner":
        return runner_main(args, parser)
    args.tool_arg = ["--whole-runs"] + (args.tool_arg or [])
    names = args.candidates.split(",")
    if args.study:
        study(args.study, args.rounds, names, args.level)
        return 0
    if args.report:
        results = [r for folder in args.report for r in load_folder(folder)]
        report(results, args, sum(r["seconds"] for r in results) / len(args.machine or [args.cpus]))
        rejudged(results, names)
        return 0
    if not (args.tool and args.first and args.second):
        parser.error("--tool, --first and --second are needed to run comparisons")
    with tempfile.TemporaryDirectory(prefix="verdict-benchmark-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        bench = Benchmark(args, folder)
        machines = [(cpus, int(cpus.split(",")[-1])) for cpus in args.machine or [args.cpus]]
        lanes = [threading.Thread(target=bench.lane, args=(machine,)) for machine in machines]
        for lane in lanes:
            lane.start()
        for lane in lanes:
            lane.join()
        report(bench.results, args, time.monotonic() - bench.started)
        rejudged(bench.results, names)
    return 0


def runner_main(args, parser):
    machines = args.machine or [args.cpus]
    if args.report or args.study:
        # Each folder once, whether given to --report, to --study or to both.
        folders = dict.fromkeys((args.report or []) + (args.study or []))
        results = [r for folder in folders for r in runner_verdicts.load_folder(folder)]
        if args.report:
            runner_verdicts.report(results, sorted({r["machine"] for r in results}),
                                   sum(r["seconds"] for r in results) / max(1, len(
                                       {r["machine"] for r in results})))
        if args.study:
            runner_verdicts.study(results)
        return 0
    if not (args.tool and args.first and args.second):
        parser.error("--tool, --first and --second are needed to run comparisons")
    try:
        args.counts = {k: int(v) for k, v in (part.split("=") for part in args.counts.split(","))}
        args.counts = dict({"self": 0, "planted": 0, "real": 0, "whole": 0, "busy": 0,
                            "sweeps": 0, "wide": 0}, **args.counts)
    except ValueError:
        parser.error("--counts needs KIND=N[,KIND=N...]")
    with tempfile.TemporaryDirectory(prefix="verdict-benchmark-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        bench = runner_verdicts.RunnerBenchmark(args, folder)
        lanes = [threading.Thread(target=bench.lane, args=((cpus, int(cpus.split(",")[-1])),))
                 for cpus in machines]
        for lane in lanes:
            lane.start()
        for lane in lanes:
            lane.join()
        runner_verdicts.report(bench.results, machines, time.monotonic() - bench.started)
        runner_verdicts.study(bench.results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
