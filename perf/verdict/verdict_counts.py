#!/usr/bin/env python3
"""How far keldoran-compare's verdicts can be trusted on this machine: A/A false alarms, the power
to find a known slowdown, and how often an interval holds the ratio it claims to hold.

Every comparison is `keldoran-compare --run ROUNDS` with the processor clock (or --clock precise),
headless, the disk on tmpfs. The known slowdown is the disk test behind a shim that spins a fixed time in each file call;
its true ratio is measured first over many rounds. With --load busy, two busy loops and a compile
run beside every measurement.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

OPTIONS = ["-cpu", "-video", "-hdisk"]
SCORE_OF = {"-cpu": "cpu", "-video": "video", "-hdisk": "disk"}


def compare(tool, base, candidate, option, rounds, environment, gate_percent=5.0):
    """One interleaved comparison: (verdict word, ratio, interval, gate did not pass)."""
    done = subprocess.run(
        [tool, "--json", "--fail-if-slower", str(gate_percent), "--run", str(rounds), base,
         candidate, option],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, text=True)
    # 4: slower beyond the gate; 6: a score the gate could not judge, which it never passes.
    if done.returncode not in (0, 4, 6):
        sys.exit(f"keldoran-compare failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    figure = json.loads(done.stdout)["reports"][1]["scores"][SCORE_OF[option]]
    return (figure.get("verdict"), figure.get("ratio"), figure.get("ratioInterval95"),
            figure.get("detectsPercent"), done.returncode != 0)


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


def slow_wrapper(scratch, keldoran, shim, microseconds):
    path = os.path.join(scratch, f"slow-{microseconds}")
    with open(path, "w") as out:
        out.write(f"#!/bin/sh\nLD_PRELOAD={shim} KELDORAN_SPIN_MICROSECONDS={microseconds} "
                  f"exec {keldoran} \"$@\"\n")
    os.chmod(path, 0o755)
    return path


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the build directory (build/)")
    parser.add_argument("--load", choices=["quiet", "busy"], default="quiet")
    parser.add_argument("--clock", choices=["processor", "precise"], default="processor")
    parser.add_argument("--comparisons", type=int, default=42, help="A/A comparisons in all")
    parser.add_argument("--power-comparisons", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--slowdowns", default="10", help="disk slowdowns to find, in percent")
    parser.add_argument("--apart-pairs", type=int, default=20,
                        help="pairs of reports made apart to judge, each option")
    parser.add_argument("--only", default="aa,power,apart,warnings",
                        help="which parts to measure, comma-separated")
    arguments = parser.parse_args()

    keldoran = os.path.abspath(os.path.join(arguments.build, "keldoran"))
    tool = os.path.abspath(os.path.join(arguments.build, "keldoran-compare"))
    here = os.path.dirname(os.path.abspath(__file__))
    scratch = tempfile.mkdtemp(prefix="keldoran-verdict-")
    drive = tempfile.mkdtemp(prefix="keldoran-verdict-drive-", dir="/dev/shm")
    shim = os.path.join(scratch, "spin_shim.so")
    subprocess.run(["gcc", "-shared", "-fPIC", "-O2", "-o", shim,
                    os.path.join(here, "SpinShim.c"), "-ldl"], check=True)
    environment = dict(os.environ, KELDORAN_CLOCK=arguments.clock, KELDORAN_MIN_SECONDS="0.3",
                       KELDORAN_DRIVE=drive, KELDORAN_HISTORY="off")
    load = start_load(scratch) if arguments.load == "busy" else []
    started = time.time()
    try:
        parts = arguments.only.split(",")
        if "aa" in parts:
            aa_counts(tool, keldoran, arguments, environment)
        if "power" in parts:
            power_counts(tool, keldoran, scratch, shim, arguments, environment)
        if "apart" in parts:
            apart_counts(tool, keldoran, scratch, arguments, environment)
        if "warnings" in parts:
            warning_counts(keldoran, scratch, arguments, environment)
    finally:
        for process in load:
            process.kill()
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(drive, ignore_errors=True)
    print(f"({time.time() - started:.0f} s; load average now {os.getloadavg()[0]:.2f})")


def aa_counts(tool, keldoran, arguments, environment):
    """One build against itself: false alarms, gate failures, and whether the interval holds 1."""
    print(f"== {arguments.load}, {arguments.clock} clock: {arguments.comparisons} A/A comparisons of "
          f"{arguments.rounds} rounds ({', '.join(OPTIONS)} in turn)", flush=True)
    alarms = gates = covered = 0
    detects = {option: [] for option in OPTIONS}
    for index in range(arguments.comparisons):
        option = OPTIONS[index % len(OPTIONS)]
        word, ratio, interval, detect, gated = compare(
            tool, keldoran, keldoran, option, arguments.rounds, environment)
        alarms += word in ("faster", "slower")
        gates += gated
        covered += interval is not None and interval[0] <= 1.0 <= interval[1]
        if detect is not None:
            detects[option].append(detect)
        print(f"  {index + 1:3} {option:7} {word:8} ratio {ratio:.3f} interval "
              f"{interval}", flush=True)
    n = arguments.comparisons
    print(f"A/A: {alarms} of {n} faster or slower ({100 * alarms / n:.1f} %), "
          f"{gates} of {n} did not pass --fail-if-slower 5 ({100 * gates / n:.1f} %), "
          f"interval held 1 in {covered} of {n} ({100 * covered / n:.1f} %)")
    for option, figures in detects.items():
        if figures:
            figures.sort()
            print(f"  {option}: detects >= {figures[len(figures) // 2]:.1f} % (median)")


def power_counts(tool, keldoran, scratch, shim, arguments, environment):
    """How often a known disk slowdown is found, and whether the interval holds its true ratio."""
    for percent in [float(text) for text in arguments.slowdowns.split(",")]:
        # The spin that makes the disk test `percent` slower, from one quiet calibration run.
        microseconds = calibrate(tool, keldoran, scratch, shim, percent, environment)
        slow = slow_wrapper(scratch, keldoran, shim, microseconds)
        _, true_ratio, _, _, _ = compare(tool, keldoran, slow, "-hdisk", 30, environment)
        found = held = 0
        for _ in range(arguments.power_comparisons):
            word, ratio, interval, _, _ = compare(tool, keldoran, slow, "-hdisk",
                                                  arguments.rounds, environment)
            found += word == "slower"
            held += interval is not None and interval[0] <= true_ratio <= interval[1]
        m = arguments.power_comparisons
        print(f"Power: disk {percent:g} % slower (spin {microseconds} us, true ratio "
              f"{true_ratio:.3f} over 30 rounds): found slower in {found} of {m} "
              f"({100 * found / m:.0f} %); the interval held the true ratio in {held} of {m}",
              flush=True)


def make_report(keldoran, option, path, environment):
    done = subprocess.run([keldoran, option], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, env=dict(environment, KELDORAN_REPORT=path),
                          text=True)
    if done.returncode != 0:
        sys.exit(f"keldoran {option} failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    with open(path) as report:
        return json.load(report)


def apart_counts(tool, keldoran, scratch, arguments, environment):
    """Reports made apart (KELDORAN_RUNS=5 each, a pause between them), judged in pairs within the
    drift the history has seen: the history first learns from as many reports as pairs to judge."""
    pairs = arguments.apart_pairs
    for option in OPTIONS:
        history = os.path.join(scratch, f"apart{option}.db")
        apart = dict(environment, KELDORAN_RUNS="5", KELDORAN_HISTORY=history)
        print(f"== {arguments.load}, {arguments.clock} clock: {pairs} pairs of {option} reports made apart", flush=True)
        for index in range(pairs):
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
            no_verdict += word is None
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


def warning_counts(keldoran, scratch, arguments, environment):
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


def calibrate(tool, keldoran, scratch, shim, percent, environment):
    """The spin per file call that slows the disk test by about `percent`."""
    probe = slow_wrapper(scratch, keldoran, shim, 100)
    _, ratio, _, _, _ = compare(tool, keldoran, probe, "-hdisk", 20, environment)
    # ratio = t0 / (t0 + 100 us * calls): solve for the spin that gives 1 / (1 + percent/100).
    per_call_share = (1.0 / ratio - 1.0) / 100.0
    # To the nanosecond: a whole microsecond is too coarse for a slowdown of a few percent.
    return max(0.001, round((percent / 100.0) / per_call_share, 3))


if __name__ == "__main__":
    main()
