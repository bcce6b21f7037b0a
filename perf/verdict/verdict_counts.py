#!/usr/bin/env python3
"""How far keldoran-compare's verdicts can be trusted on this machine: A/A false alarms, the power
to find a known slowdown, and how often an interval holds the ratio it claims to hold.

Every comparison is `keldoran-compare --run ROUNDS` with the precise clock, headless, the disk on
tmpfs. The known slowdown is the disk test behind a shim that spins a fixed time in each file call;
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
    """One interleaved comparison: (verdict word, ratio, interval, gate failed)."""
    done = subprocess.run(
        [tool, "--json", "--fail-if-slower", str(gate_percent), "--run", str(rounds), base,
         candidate, option],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=environment, text=True)
    if done.returncode not in (0, 4):
        sys.exit(f"keldoran-compare failed ({done.returncode}): {done.stderr.strip()[-400:]}")
    figure = json.loads(done.stdout)["reports"][1]["scores"][SCORE_OF[option]]
    return (figure.get("verdict"), figure.get("ratio"), figure.get("ratioInterval95"),
            figure.get("detectsPercent"), done.returncode == 4)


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
    parser.add_argument("--comparisons", type=int, default=42, help="A/A comparisons in all")
    parser.add_argument("--power-comparisons", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--slowdowns", default="10", help="disk slowdowns to find, in percent")
    arguments = parser.parse_args()

    keldoran = os.path.abspath(os.path.join(arguments.build, "keldoran"))
    tool = os.path.abspath(os.path.join(arguments.build, "keldoran-compare"))
    here = os.path.dirname(os.path.abspath(__file__))
    scratch = tempfile.mkdtemp(prefix="keldoran-verdict-")
    drive = tempfile.mkdtemp(prefix="keldoran-verdict-drive-", dir="/dev/shm")
    shim = os.path.join(scratch, "spin_shim.so")
    subprocess.run(["gcc", "-shared", "-fPIC", "-O2", "-o", shim,
                    os.path.join(here, "SpinShim.c"), "-ldl"], check=True)
    environment = dict(os.environ, KELDORAN_CLOCK="precise", KELDORAN_MIN_SECONDS="0.3",
                       KELDORAN_DRIVE=drive, KELDORAN_HISTORY="off")
    load = start_load(scratch) if arguments.load == "busy" else []
    started = time.time()
    try:
        print(f"== {arguments.load}: {arguments.comparisons} A/A comparisons of "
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
              f"{gates} of {n} failed --fail-if-slower 5 ({100 * gates / n:.1f} %), "
              f"interval held 1 in {covered} of {n} ({100 * covered / n:.1f} %)")
        for option, figures in detects.items():
            if figures:
                figures.sort()
                print(f"  {option}: detects >= {figures[len(figures) // 2]:.1f} % (median)")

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
    finally:
        for process in load:
            process.kill()
        shutil.rmtree(scratch, ignore_errors=True)
        shutil.rmtree(drive, ignore_errors=True)
    print(f"({time.time() - started:.0f} s; load average now {os.getloadavg()[0]:.2f})")


def calibrate(tool, keldoran, scratch, shim, percent, environment):
    """The spin per file call that slows the disk test by about `percent`."""
    probe = slow_wrapper(scratch, keldoran, shim, 100)
    _, ratio, _, _, _ = compare(tool, keldoran, probe, "-hdisk", 6, environment)
    # ratio = t0 / (t0 + 100 us * calls): solve for the spin that gives 1 / (1 + percent/100).
    per_call_share = (1.0 / ratio - 1.0) / 100.0
    return max(1, round((percent / 100.0) / per_call_share))


if __name__ == "__main__":
    main()
