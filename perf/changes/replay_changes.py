#!/usr/bin/env python3
"""The change points on real runs: the disk test run again and again, from the middle on behind a
shim that spins in each of its file calls (a slower drive), must show one change where the shim
began, within two runs.

Headless, the processor clock (and the spin timed by the processor time it takes, so that a busy
machine cannot shorten it), the drive on tmpfs, no history. Each run's disk score and whether it
warned of interference go to changes_bench --series, which fits them as the history does.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

FOUND_WITHIN_RUNS = 2
WARM_UP_RUNS = 3


def disk_run(keldoran, environment, report):
    done = subprocess.run([keldoran, "-hdisk"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          env=dict(environment, KELDORAN_REPORT=report), text=True)
    if done.returncode != 0:
        sys.exit(f"keldoran -hdisk failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    with open(report) as source:
        disk = json.load(source)["tests"]["disk"]
    warned = any("other programs" in line or "steal" in line for line in disk["warnings"])
    return disk["score"], warned


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("build", help="the build directory (build/)")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--spin-microseconds", default="10",
                        help="each file call's spin from the middle on (10: about 20 %% slower)")
    arguments = parser.parse_args()
    keldoran = os.path.abspath(os.path.join(arguments.build, "keldoran"))
    bench = os.path.abspath(os.path.join(arguments.build, "perf", "changes", "changes_bench"))
    here = os.path.dirname(os.path.abspath(__file__))
    scratch = tempfile.mkdtemp(prefix="keldoran-changes-")
    drive = tempfile.mkdtemp(prefix="keldoran-changes-drive-", dir="/dev/shm")
    try:
        shim = os.path.join(scratch, "spin_shim.so")
        subprocess.run(["gcc", "-shared", "-fPIC", "-O2", "-o", shim,
                        os.path.join(here, "..", "verdict", "SpinShim.c"), "-ldl"], check=True)
        quiet = dict(os.environ, KELDORAN_CLOCK="processor", KELDORAN_MIN_SECONDS="0.3",
                     KELDORAN_DRIVE=drive, KELDORAN_HISTORY="off")
        slowed = dict(quiet, LD_PRELOAD=shim,
                      KELDORAN_SPIN_MICROSECONDS=arguments.spin_microseconds,
                      KELDORAN_SPIN_CLOCK="processor")
        shim_from = arguments.runs // 2
        # The first runs after a build find cold caches: warm them, and keep no figure.
        for _ in range(WARM_UP_RUNS):
            disk_run(keldoran, quiet, os.path.join(scratch, "r.json"))
        series = os.path.join(scratch, "series.txt")
        with open(series, "w") as out:
            for run in range(arguments.runs):
                environment = slowed if run >= shim_from else quiet
                score, warned = disk_run(keldoran, environment, os.path.join(scratch, "r.json"))
                out.write(f"{score} {int(warned)}\n")
                print(f"  run {run:2} {'shim ' if run >= shim_from else '     '}disk {score:>9,}"
                      f"{'  warned' if warned else ''}", flush=True)
        fitted = subprocess.run([bench, "--series", series], stdout=subprocess.PIPE, text=True,
                                check=True).stdout
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(drive, ignore_errors=True)
    print(fitted, end="")
    changes = [line.split() for line in fitted.splitlines() if line.startswith("change ")]
    firsts = [int(change[2]) for change in changes]
    holds = len(firsts) == 1 and abs(firsts[0] - shim_from) <= FOUND_WITHIN_RUNS
    print(f"Replay: shim from run {shim_from}; changes found at "
          f"{', '.join(map(str, firsts)) or 'none'}; goal one change within "
          f"+-{FOUND_WITHIN_RUNS} runs: {'holds' if holds else 'MISSED'}")
    return 0 if holds else 1


if __name__ == "__main__":
    sys.exit(main())
