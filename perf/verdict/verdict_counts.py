#!/usr/bin/env python3
"""How far keldoran-compare's verdicts can be trusted on this machine: A/A false alarms and gate
failures, the power to find known regressions of each kind (more work, more waiting), how often an
interval holds the ratio it claims to hold, and whether "the smallest change it could see" is true.

Every comparison is `keldoran-compare --json --fail-if-slower 5 --run ROUNDS`, headless,
KELDORAN_MIN_SECONDS=0.3, the disk on tmpfs (the fsync case on the build's own disk), once per
clock (KELDORAN_CLOCK) and per load: quiet (nothing added), busy (two busy loops and a repeating
compile beside every measurement) or shared (nothing added to a machine others load). The load
average is recorded beside every comparison. Each known regression is a build of the same program
behind a preloaded shim (WorkShim.c, WaitShim.c), never linked into keldoran; its true ratio on
each clock is measured first over many rounds, and what the comparisons say is judged against it.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

OPTIONS = ["-cpu", "-video", "-hdisk"]
SCORE_OF = {"-cpu": "cpu", "-video": "video", "-hdisk": "disk"}
KINDS = {"work": "work", "waiting": "wall"}  # a kind of time, and the clock's key in the JSON
GATE_PERCENT = 5.0
HERE = os.path.dirname(os.path.abspath(__file__))


@dataclass(frozen=True)
class Case:
    """A known regression: a build of keldoran behind a shim, and what it slows."""
    name: str
    option: str
    shim: str
    settings: dict
    kind: str
    says: str
    real_disk: bool = False


CASES = [
    Case("cpu-work", "-cpu", "WorkShim.c", {"KELDORAN_WORK_ROUNDS": "16"}, "work",
         "about 5 % more processor work in the processor loop"),
    Case("video-phase", "-video", "WorkShim.c",
         {"KELDORAN_WORK_IN": "clock", "KELDORAN_WORK_ROUNDS": "2500"}, "work",
         "the video test's text phases slower (more work each line), about 10 % of the test"),
    Case("disk-sleep", "-hdisk", "WaitShim.c", {"KELDORAN_WAIT_MICROSECONDS": "200"}, "waiting",
         "a 200 µs sleep in each disk step that writes or deletes a file (8 of 115)"),
    Case("disk-fsync", "-hdisk", "WaitShim.c", {"KELDORAN_WAIT_FSYNC": "1"}, "waiting",
         "an fsync after every file write, on a real disk", real_disk=True),
]


def build_shims(scratch):
    """Each shim's source compiled into a preloadable library: {source name: path}."""
    shims = {}
    for source in sorted({case.shim for case in CASES} | {"SpinShim.c"}):
        path = os.path.join(scratch, source.replace(".c", ".so"))
        subprocess.run(["gcc", "-shared", "-fPIC", "-O2", "-o", path, os.path.join(HERE, source),
                        "-ldl"], check=True)
        shims[source] = path
    return shims


def shimmed(scratch, keldoran, shim, settings, name):
    """A program that runs keldoran with the shim preloaded and its settings."""
    path = os.path.join(scratch, name)
    assignments = " ".join(f"{key}={value}" for key, value in settings.items())
    with open(path, "w") as out:
        out.write(f"#!/bin/sh\nLD_PRELOAD={shim} {assignments} exec {keldoran} \"$@\"\n")
    os.chmod(path, 0o755)
    return path


def compare(tool, base, candidate, option, rounds, environment):
    """One interleaved comparison: the candidate's score as JSON gives it, with the exit status
    and the load average it started at."""
    load = os.getloadavg()[0]
    done = subprocess.run(
        [tool, "--json", "--fail-if-slower", f"{GATE_PERCENT:g}", "--run", str(rounds), base,
         candidate, option],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, text=True)
    # 4: slower beyond the gate; 6: a score the gate could not judge, which it never passes.
    if done.returncode not in (0, 4, 6):
        sys.exit(f"keldoran-compare failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    figure = json.loads(done.stdout)["reports"][1]["scores"][SCORE_OF[option]]
    figure["status"] = done.returncode
    figure["load"] = load
    return figure


def said_slower(figure, kind):
    return (figure.get(KINDS[kind]) or {}).get("verdict") == "slower"


def holds(interval, ratio):
    return interval is not None and ratio is not None and interval[0] <= ratio <= interval[1]


def stated_percent(figure, kind):
    """The smallest change the comparison said it could see for the kind, or None when it said
    none (the waiting not measurable at the load)."""
    if kind == "waiting" and not figure.get("waitingMeasurable", False):
        return None
    return (figure.get(KINDS[kind]) or {}).get("detectsPercent")


def honesty(truth, figures):
    """(found, larger): of the comparisons' kinds whose true change was larger than the smallest
    change the comparison stated for that kind, how many said `slower` on that kind."""
    found = larger = 0
    for figure in figures:
        for kind, clock in KINDS.items():
            true_ratio = (truth.get(clock) or {}).get("ratio")
            stated = stated_percent(figure, kind)
            if true_ratio is None or stated is None or (1.0 - true_ratio) * 100.0 <= stated:
                continue
            larger += 1
            found += said_slower(figure, kind)
    return found, larger


@dataclass
class Column:
    """Everything measured at one load on one clock."""
    load: str
    clock: str
    aa: dict = field(default_factory=lambda: {option: [] for option in OPTIONS})
    truths: dict = field(default_factory=dict)
    cases: dict = field(default_factory=dict)
    auto: dict = field(default_factory=lambda: {option: [] for option in OPTIONS})
    loads: list = field(default_factory=list)

    def heading(self):
        low, high = (min(self.loads), max(self.loads)) if self.loads else (0.0, 0.0)
        return f"{self.load}, {self.clock} clock (load average {low:.1f}-{high:.1f})"


def aa_counts(tool, keldoran, arguments, environment, column, save):
    """One build against itself: false alarms, gate failures, whether each interval holds 1."""
    print(f"== {column.heading()}: {arguments.comparisons} A/A comparisons each of "
          f"{', '.join(OPTIONS)}, {arguments.rounds} rounds", flush=True)
    for index in range(arguments.comparisons):
        for option in OPTIONS:
            figure = compare(tool, keldoran, keldoran, option, arguments.rounds, environment)
            column.aa[option].append(figure)
            column.loads.append(figure["load"])
            save()
            print(f"  {index + 1:3} {option:7} {figure.get('verdict')!s:8} "
                  f"work {clock_text(figure, 'work')}; wall {clock_text(figure, 'wall')}; "
                  f"status {figure['status']}, load {figure['load']:.1f}", flush=True)


AUTO_SECONDS = 120  # the most a CI gate should wait for a judgement


def auto_counts(tool, keldoran, arguments, environment, column, save):
    """One build against itself under `--run auto --fail-if-slower 5 --max-seconds 120`: how often
    every score is judged (status 0 or 4) within the two minutes, after how many rounds, and why
    the rounds stopped."""
    print(f"== {column.heading()}: {arguments.auto_comparisons} A/A comparisons each of "
          f"{arguments.auto_options} with --run auto, at most {AUTO_SECONDS} s, the drive "
          f"on {file_system_of(environment['KELDORAN_DRIVE'])}", flush=True)
    for index in range(arguments.auto_comparisons):
        for option in arguments.auto_options.split(","):
            load = os.getloadavg()[0]
            started = time.monotonic()
            done = subprocess.run(
                [tool, "--json", "--fail-if-slower", f"{GATE_PERCENT:g}", "--run", "auto",
                 "--max-seconds", str(AUTO_SECONDS), keldoran, keldoran, option],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, text=True)
            seconds = time.monotonic() - started
            if done.returncode not in (0, 4, 6):
                sys.exit(f"keldoran-compare failed ({done.returncode}): {done.stderr[-400:]}")
            document = json.loads(done.stdout)
            score = document["reports"][1]["scores"][SCORE_OF[option]]
            figure = {"status": done.returncode, "load": load, "seconds": seconds,
                      "rounds": document["rounds"], "stopped": document.get("roundsStopped"),
                      "end": document.get("roundsEnd"), "verdict": score.get("verdict"),
                      "work": score.get("work"), "wall": score.get("wall")}
            column.auto[option].append(figure)
            column.loads.append(load)
            save()
            print(f"  {index + 1:3} {option:7} {figure['verdict']!s:8} status {done.returncode}, "
                  f"{figure['rounds']} rounds in {seconds:.0f} s, {figure['stopped']}; work "
                  f"{clock_text(figure, 'work')}; wall {clock_text(figure, 'wall')}; "
                  f"load {load:.1f}", flush=True)


def auto_rows(column):
    """The --run auto rows of the table, each (label, cell)."""
    if not any(column.auto[option] for option in OPTIONS):
        return []
    judged, rounds, alarms = [], [], []
    for option in OPTIONS:
        figures = column.auto[option]
        if not figures:
            continue
        within = [f for f in figures if f["status"] in (0, 4) and f["seconds"] <= AUTO_SECONDS]
        judged.append(f"{SCORE_OF[option]} {len(within)} of {len(figures)}")
        alarms.append(f"{SCORE_OF[option]} "
                      f"{sum(f['verdict'] in ('faster', 'slower') for f in figures)}; "
                      f"{sum(f['status'] == 4 for f in figures)} of {len(figures)}")
        spent = sorted(f["seconds"] for f in figures)
        counts = sorted(f["rounds"] for f in figures)
        rounds.append(f"{SCORE_OF[option]} {counts[0]}-{counts[-1]} rounds, "
                      f"{spent[0]:.0f}-{spent[-1]:.0f} s (median {statistics.median(spent):.0f} s)")
    return [
        (f"A/A `--run auto --fail-if-slower 5`: every score judged within {AUTO_SECONDS} s "
         "(goal 95 %)", ", ".join(judged)),
        ("A/A `--run auto`: rounds and time to its end", "; ".join(rounds)),
        ("A/A `--run auto` that said `faster` or `slower`; failed the gate (status 4)",
         ", ".join(alarms)),
    ]


def clock_text(figure, clock):
    part = figure.get(clock) or {}
    interval = part.get("ratioInterval")
    shown = f"{interval[0]:.3f}-{interval[1]:.3f}" if interval else "no interval"
    return (f"{part.get('verdict')} {part.get('ratio') or 0:.3f} ({shown}, could see "
            f"{part.get('detectsPercent') or 0:.1f} %)")


def case_counts(tool, keldoran, scratch, shims, arguments, environment, column, save):
    """Each known regression: its true ratio on both clocks over many rounds, then how often
    comparisons of the usual size find it, and by which kind of time."""
    for case in [case for case in CASES if case.name in arguments.cases.split(",")]:
        case_environment = dict(environment)
        if case.real_disk:
            drive = tempfile.mkdtemp(prefix="keldoran-verdict-disk-", dir=arguments.real_disk)
            if file_system_of(drive) == "tmpfs":
                print(f"  {case.name}: skipped, {arguments.real_disk} is tmpfs", flush=True)
                continue
            case_environment["KELDORAN_DRIVE"] = drive
        slower = shimmed(scratch, keldoran, shims[case.shim], case.settings, case.name)
        truth = compare(tool, keldoran, slower, case.option, arguments.truth_rounds,
                        case_environment)
        column.truths[case.name] = truth
        column.cases[case.name] = []
        print(f"== {column.heading()}: {case.name}, {case.says}: true ratio over "
              f"{arguments.truth_rounds} rounds work {clock_text(truth, 'work')}; wall "
              f"{clock_text(truth, 'wall')}", flush=True)
        for index in range(arguments.case_comparisons):
            figure = compare(tool, keldoran, slower, case.option, arguments.rounds,
                             case_environment)
            column.cases[case.name].append(figure)
            column.loads.append(figure["load"])
            save()
            print(f"  {index + 1:3} {figure.get('verdict')!s:8} {figure.get('decidedBy') or '':8}"
                  f"work {clock_text(figure, 'work')}; wall {clock_text(figure, 'wall')}; "
                  f"load {figure['load']:.1f}", flush=True)
        if case.real_disk:
            shutil.rmtree(case_environment["KELDORAN_DRIVE"], ignore_errors=True)


def file_system_of(path):
    done = subprocess.run(["stat", "-f", "-c", "%T", path], stdout=subprocess.PIPE, text=True)
    return done.stdout.strip()


def median_text(values):
    return f"{statistics.median(values):.1f} %" if values else "none"


def aa_rows(column):
    """The A/A rows of the table, each (label, cell)."""
    every = [figure for option in OPTIONS for figure in column.aa[option]]
    if not every:
        return []
    n = len(every)
    alarms = ", ".join(
        f"{sum(f.get('verdict') in ('faster', 'slower') for f in column.aa[o])} of "
        f"{len(column.aa[o])}" for o in OPTIONS)
    smallest = []
    for option in OPTIONS:
        figures = column.aa[option]
        work = [stated_percent(f, "work") for f in figures if stated_percent(f, "work")]
        waiting = [stated_percent(f, "waiting") for f in figures
                   if stated_percent(f, "waiting") is not None]
        unmeasurable = len(figures) - len(waiting)
        smallest.append(f"{SCORE_OF[option]} work {median_text(work)}, waiting " +
                        (median_text(waiting) if waiting else "not measurable") +
                        (f" ({unmeasurable} of {len(figures)} not measurable)"
                         if unmeasurable else ""))
    return [
        ("A/A comparisons that said `faster` or `slower` (-cpu, -video, -hdisk)", alarms),
        ("A/A comparisons that failed `--fail-if-slower 5` (status 4); left unjudged (status 6)",
         f"{sum(f['status'] == 4 for f in every)} of {n}; "
         f"{sum(f['status'] == 6 for f in every)} of {n}"),
        ("A/A intervals that held the true ratio 1: work, wall",
         f"{sum(holds((f.get('work') or {}).get('ratioInterval'), 1.0) for f in every)} of {n}, "
         f"{sum(holds((f.get('wall') or {}).get('ratioInterval'), 1.0) for f in every)} of {n}"),
        ("A/A smallest change it could see (median)", "; ".join(smallest)),
    ]


def case_rows(column):
    """The known regressions' rows of the table, each (label, cell)."""
    rows = []
    held = {clock: 0 for clock in KINDS.values()}
    judged = found = larger = 0
    for case in CASES:
        figures = column.cases.get(case.name)
        if not figures:
            continue
        truth = column.truths[case.name]
        kinds = [f.get("decidedBy") for f in figures if f.get("verdict") == "slower"]
        rows.append((case_label(case),
                     f"{len(kinds)} of {len(figures)} (named work {kinds.count('work')}, waiting "
                     f"{kinds.count('waiting')}; true ratio work {truth['work']['ratio']:.3f}, "
                     f"wall {truth['wall']['ratio']:.3f})"))
        for clock in held:
            held[clock] += sum(holds((f.get(clock) or {}).get("ratioInterval"),
                                     truth[clock]["ratio"]) for f in figures)
        judged += len(figures)
        case_found, case_larger = honesty(truth, figures)
        found += case_found
        larger += case_larger
    if judged:
        rows.append((HELD_LABEL, f"{held['work']} of {judged}, {held['wall']} of {judged}"))
        rows.append((HONEST_LABEL, f"{found} of {larger}"))
    return rows


HELD_LABEL = "intervals that held the regression's true ratio: work, wall"
HONEST_LABEL = ("a change larger than the smallest stated for its kind, found `slower` on that "
                "kind (goal 80 %)")


def case_label(case):
    return f"{case.says}: found `slower`"


def print_table(columns):
    """One column per load and clock, the A/A rows first, then each regression's in the order of
    CASES and what they add up to; ready for the README."""
    cells = [dict(aa_rows(column) + case_rows(column) + auto_rows(column)) for column in columns]
    labels = list(dict.fromkeys(label for column in columns for label, _ in aa_rows(column)))
    labels += [case_label(case) for case in CASES] + [HELD_LABEL, HONEST_LABEL]
    labels += list(dict.fromkeys(label for column in columns for label, _ in auto_rows(column)))
    rows = {label: [column.get(label, "") for column in cells] for label in labels
            if any(label in column for column in cells)}
    print("\n| measured | " + " | ".join(column.heading() for column in columns) + " |")
    print("|---|" + "---|" * len(columns))
    for label, cells in rows.items():
        print(f"| {label} | " + " | ".join(cells) + " |")


def start_load(scratch):
    """Two busy loops and a compile that repeats, as a shared CI machine has."""
    source = os.path.join(scratch, "load.cpp")
    with open(source, "w") as out:
        out.write("#include <map>\n#include <string>\n#include <regex>\n"
                  "int main(){std::map<std::string,std::regex> m; return (int)m.size();}\n")
    loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
    compile_loop = subprocess.Popen(
        ["sh", "-c", f"while :; do g++ -O2 -c {source} -o /dev/null; done"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return loops + [compile_loop]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the build directory (build/)")
    parser.add_argument("--loads", default="quiet,busy",
                        help="quiet, busy (two busy loops and a compile added), shared (nothing "
                             "added to a machine others load); comma-separated")
    parser.add_argument("--clocks", default="processor,precise", help="KELDORAN_CLOCK values")
    parser.add_argument("--comparisons", type=int, default=14,
                        help="A/A comparisons of each of -cpu, -video, -hdisk")
    parser.add_argument("--case-comparisons", type=int, default=10,
                        help="comparisons of each known regression")
    parser.add_argument("--truth-rounds", type=int, default=30,
                        help="rounds that measure a regression's true ratio")
    parser.add_argument("--rounds", type=int, default=10, help="rounds of each comparison")
    parser.add_argument("--cases", default=",".join(case.name for case in CASES))
    parser.add_argument("--drive", default="/dev/shm",
                        help="the folder the disk test works in (default tmpfs; CI's own is its "
                             "clone, on a real disk)")
    parser.add_argument("--auto-options", default=",".join(OPTIONS),
                        help="the tests --run auto is counted on, comma-separated")
    parser.add_argument("--real-disk", help="a folder on a real disk for the fsync case "
                                            "(default: the build directory)")
    parser.add_argument("--power-comparisons", type=int, default=10)
    parser.add_argument("--slowdowns", default="10", help="disk spins to find, in percent")
    parser.add_argument("--auto-comparisons", type=int, default=20,
                        help="A/A comparisons with --run auto of each of -cpu, -video, -hdisk")
    parser.add_argument("--apart-pairs", type=int, default=20,
                        help="pairs of reports made apart to judge, each option")
    parser.add_argument("--apart-learn", type=int, default=40,
                        help="reports the history learns the drift from before the pairs: 40 "
                             "give the 39 pairs each clock's 97.5 %% interval needs")
    parser.add_argument("--only", default="aa,cases,auto,power,apart,warnings",
                        help="which parts to measure, comma-separated")
    parser.add_argument("--save", help="write every figure measured to this JSON file as it comes")
    parser.add_argument("--table-from", help="print the table of a file --save wrote, measure nothing")
    arguments = parser.parse_args()
    if arguments.table_from:
        with open(arguments.table_from) as saved:
            print_table([Column(**column) for column in json.load(saved)])
        return
    arguments.real_disk = os.path.abspath(arguments.real_disk or arguments.build)

    keldoran = os.path.abspath(os.path.join(arguments.build, "keldoran"))
    tool = os.path.abspath(os.path.join(arguments.build, "keldoran-compare"))
    scratch = tempfile.mkdtemp(prefix="keldoran-verdict-")
    drive = tempfile.mkdtemp(prefix="keldoran-verdict-drive-", dir=arguments.drive)
    shims = build_shims(scratch)
    columns = []

    def save():
        if arguments.save:
            with open(arguments.save, "w") as out:
                json.dump([column.__dict__ for column in columns], out)

    started = time.time()
    parts = arguments.only.split(",")
    try:
        for load_name in arguments.loads.split(","):
            load = start_load(scratch) if load_name == "busy" else []
            try:
                for clock in arguments.clocks.split(","):
                    column = Column(load_name, clock)
                    columns.append(column)
                    environment = dict(os.environ, KELDORAN_CLOCK=clock,
                                       KELDORAN_MIN_SECONDS="0.3", KELDORAN_DRIVE=drive,
                                       KELDORAN_HISTORY="off")
                    label = f"{load_name}, {clock} clock"
                    if "aa" in parts:
                        aa_counts(tool, keldoran, arguments, environment, column, save)
                    if "cases" in parts:
                        case_counts(tool, keldoran, scratch, shims, arguments, environment,
                                    column, save)
                    if "auto" in parts:
                        auto_counts(tool, keldoran, arguments, environment, column, save)
                    if "power" in parts:
                        power_counts(tool, keldoran, scratch, shims["SpinShim.c"], arguments,
                                     environment, label)
                    if "apart" in parts:
                        apart_counts(tool, keldoran, scratch, arguments, environment, label)
                    if "warnings" in parts:
                        warning_counts(keldoran, scratch, environment)
            finally:
                for process in load:
                    process.kill()
        print_table(columns)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(drive, ignore_errors=True)
    print(f"({time.time() - started:.0f} s; load average now {os.getloadavg()[0]:.2f})")


def spinning(scratch, keldoran, shim, microseconds):
    return shimmed(scratch, keldoran, shim, {"KELDORAN_SPIN_MICROSECONDS": microseconds},
                   f"spin-{microseconds}")


def power_counts(tool, keldoran, scratch, shim, arguments, environment, label):
    """How often a known disk spin is found, and whether the interval holds its true ratio."""
    for percent in [float(text) for text in arguments.slowdowns.split(",")]:
        # The spin that makes the disk test `percent` slower, from one calibration run.
        microseconds = calibrate(tool, keldoran, scratch, shim, percent, environment)
        slow = spinning(scratch, keldoran, shim, microseconds)
        true_ratio = compare(tool, keldoran, slow, "-hdisk", 30, environment)["ratio"]
        found = held = 0
        for _ in range(arguments.power_comparisons):
            figure = compare(tool, keldoran, slow, "-hdisk", arguments.rounds, environment)
            found += figure.get("verdict") == "slower"
            held += holds(figure.get("ratioInterval95"), true_ratio)
        m = arguments.power_comparisons
        print(f"Power, {label}: disk {percent:g} % slower (spin {microseconds} us, true ratio "
              f"{true_ratio:.3f} over 30 rounds): found slower in {found} of {m} "
              f"({100 * found / m:.0f} %); the interval held the true ratio in {held} of {m}",
              flush=True)


def calibrate(tool, keldoran, scratch, shim, percent, environment):
    """The spin per file call that slows the disk test by about `percent`."""
    probe = spinning(scratch, keldoran, shim, 100)
    ratio = compare(tool, keldoran, probe, "-hdisk", 20, environment)["ratio"]
    # ratio = t0 / (t0 + 100 us * calls): solve for the spin that gives 1 / (1 + percent/100).
    per_call_share = (1.0 / ratio - 1.0) / 100.0
    # To the nanosecond: a whole microsecond is too coarse for a slowdown of a few percent.
    return max(0.001, round((percent / 100.0) / per_call_share, 3))


def make_report(keldoran, option, path, environment):
    done = subprocess.run([keldoran, option], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=dict(environment, KELDORAN_REPORT=path),
                          text=True)
    if done.returncode != 0:
        sys.exit(f"keldoran {option} failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    with open(path) as report:
        return json.load(report)


def apart_counts(tool, keldoran, scratch, arguments, environment, label):
    """Reports made apart (KELDORAN_RUNS=5 each, a pause between them), judged in pairs within the
    drift the history has seen: the history first learns from --apart-learn reports."""
    pairs = arguments.apart_pairs
    for option in OPTIONS:
        history = os.path.join(scratch, f"apart{option}-{environment['KELDORAN_CLOCK']}.db")
        apart = dict(environment, KELDORAN_RUNS="5", KELDORAN_HISTORY=history)
        print(f"== {label}: {pairs} pairs of {option} reports made apart", flush=True)
        for index in range(arguments.apart_learn):
            make_report(keldoran, option, os.path.join(scratch, "learn.json"), apart)
            time.sleep(1)
        alarms = no_verdict = 0
        for index in range(pairs):
            paths = [os.path.join(scratch, f"apart-{index}-{side}.json") for side in "ab"]
            for path in paths:
                make_report(keldoran, option, path, apart)
                time.sleep(1)
            done = subprocess.run([tool, "--json"] + paths, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=apart, text=True)
            if done.returncode not in (0, 4):
                sys.exit(f"keldoran-compare failed ({done.returncode}): {done.stderr[-400:]}")
            figure = json.loads(done.stdout)["reports"][1]["scores"][SCORE_OF[option]]
            word = figure.get("verdict")
            alarms += word in ("faster", "slower")
            no_verdict += word not in ("same", "faster", "slower")
            print(f"  {index + 1:3} {option:7} {str(word):8} ratio {figure.get('ratio'):.3f} "
                  f"interval {figure.get('ratioInterval95')}", flush=True)
        print(f"Apart {option}: {alarms} of {pairs} faster or slower, {no_verdict} without a verdict",
              flush=True)


def warnings_of(report):
    """Every warning a report carries, the machine's and each test's."""
    found = list(report.get("warnings") or [])
    for test in (report.get("tests") or {}).values():
        found += test.get("warnings") or []
    return found


def warning_counts(keldoran, scratch, environment):
    """Twelve back-to-back runs must not call the machine busy; two busy loops started 0.3 s
    before a run must be named in its warnings."""
    path = os.path.join(scratch, "warned.json")
    busy = 0
    for index in range(12):
        busy += any("other programs" in text for text in
                    warnings_of(make_report(keldoran, "-cpu", path, environment)))
    print(f"Warnings: {busy} of 12 back-to-back -cpu runs said other programs were busy",
          flush=True)
    named = 0
    for option in OPTIONS:
        loops = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(2)]
        try:
            time.sleep(0.3)
            texts = warnings_of(make_report(keldoran, option, path, environment))
        finally:
            for loop in loops:
                loop.kill()
        named += any("other programs" in text for text in texts)
        print(f"  two loops started 0.3 s before {option}: {texts}", flush=True)
    print(f"Warnings: a competitor started 0.3 s before the run was named in {named} of 3",
          flush=True)


if __name__ == "__main__":
    main()
