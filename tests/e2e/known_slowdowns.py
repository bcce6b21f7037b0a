#!/usr/bin/env python3
"""The known regressions that make verdict-bench slow what they say they slow: more processor time
in the test each names, or more wall time with no more work for those that wait.

Each case's shim runs at a stronger dose than the bench's, so that its effect stands far above a
busy machine's noise; each side runs three times, alternately, and is judged by its fastest
repetition.
"""
import json
import os
import shutil
import subprocess
import sys
import statistics
import tempfile
import time
import unittest

sys.path.insert(0, os.environ["VERDICT_BENCH"])
import verdict_counts  # noqa: E402

KELDORAN = os.environ["KELDORAN"]
STRONGER = {
    "cpu-work": {"KELDORAN_WORK_ROUNDS": "200"},
    "video-phase": {"KELDORAN_WORK_ROUNDS": "20000"},
    "disk-sleep": {"KELDORAN_WAIT_MICROSECONDS": "1000"},
    "disk-fsync": {},
}
# The least a case adds to the fastest repetition: work by a share of it, waiting in seconds.
LEAST_MORE_WORK = 1.2
LEAST_MORE_WAITING_SECONDS = {"disk-sleep": 0.004, "disk-fsync": 0.005}
ALTERNATIONS = 3
# Below this an fsync is absorbed by a cache (a virtual disk's, say), and adds no waiting to see.
LEAST_FSYNC_SECONDS = 0.0005


def fsync_seconds(folder):
    """What one fsync of a small write costs in the folder: the median of twenty."""
    path = os.path.join(folder, "fsync-probe")
    costs = []
    for _ in range(20):
        descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        try:
            os.write(descriptor, b"x" * 4096)
            started = time.perf_counter()
            os.fsync(descriptor)
            costs.append(time.perf_counter() - started)
        finally:
            os.close(descriptor)
    os.unlink(path)
    return statistics.median(costs)


def fastest_repetitions(program, option, environment, report):
    """The fastest repetition of a run on each clock: (processor seconds, wall seconds)."""
    done = subprocess.run([program, option], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True,
                          env=dict(environment, KELDORAN_REPORT=report))
    if done.returncode != 0:
        raise AssertionError(f"{program} {option} ended with {done.returncode}: {done.stderr}")
    with open(report) as source:
        test = json.load(source)["tests"][verdict_counts.SCORE_OF[option]]
    samples = test["samples"]
    return (min(min(s["repetitionProcessorSeconds"]) for s in samples),
            min(min(s["repetitionWallSeconds"]) for s in samples))


class KnownSlowdowns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="keldoran-slowdowns-")
        cls.shims = verdict_counts.build_shims(cls.scratch)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def measure(self, case, drive):
        environment = dict(os.environ, KELDORAN_CLOCK="processor", KELDORAN_MIN_SECONDS="0.3",
                           KELDORAN_RUNS="1", KELDORAN_DRIVE=drive, KELDORAN_HISTORY="off")
        slower = verdict_counts.shimmed(self.scratch, KELDORAN, self.shims[case.shim],
                                        dict(case.settings, **STRONGER[case.name]), case.name)
        report = os.path.join(self.scratch, "report.json")
        sides = {KELDORAN: [], slower: []}
        for _ in range(ALTERNATIONS):
            for program, runs in sides.items():
                runs.append(fastest_repetitions(program, case.option, environment, report))
        base, candidate = ([min(run[clock] for run in runs) for clock in (0, 1)]
                           for runs in sides.values())
        return base, candidate

    def test_each_case_slows_what_it_claims(self):
        for case in verdict_counts.CASES:
            with self.subTest(case.name):
                parent = os.environ["BUILD_DIR"] if case.real_disk else "/dev/shm"
                drive = tempfile.mkdtemp(prefix="keldoran-slowdowns-drive-", dir=parent)
                try:
                    if case.real_disk and verdict_counts.file_system_of(drive) == "tmpfs":
                        self.skipTest(f"{parent} is tmpfs, no real disk to fsync")
                    if case.real_disk and fsync_seconds(drive) < LEAST_FSYNC_SECONDS:
                        self.skipTest(f"an fsync in {parent} costs under 0.5 ms: nothing to see")
                    (base_work, base_wall), (work, wall) = self.measure(case, drive)
                finally:
                    shutil.rmtree(drive, ignore_errors=True)
                seen = (f"processor {base_work:.6f} -> {work:.6f} s, wall {base_wall:.6f} -> "
                        f"{wall:.6f} s")
                if case.kind == "work":
                    self.assertGreater(work, base_work * LEAST_MORE_WORK, seen)
                else:
                    added = LEAST_MORE_WAITING_SECONDS[case.name]
                    self.assertGreater(wall, base_wall + added, seen)
                    # Waiting costs no processor time: the work grew by less than the wall did.
                    self.assertLess(work - base_work, (wall - base_wall) / 2, seen)


if __name__ == "__main__":
    unittest.main()
