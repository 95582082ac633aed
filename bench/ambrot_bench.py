#!/usr/bin/env python3
"""AMBAGENT against pdftoppm -r 150 on the same document.

JPEG: AMBAGENT --format=1 against pdftoppm -jpeg -jpegopt quality=100.
BMP:  AMBAGENT --format=0 against pdftoppm (PPM).
Each command runs REPEAT times; the best wall time and the largest peak
resident set of each are compared. Prints the ratios (ours / reference);
the targets are at most 1.10 for time and 1.2 for memory.

usage: ambrot_bench.py AMBAGENT [PDF] [REPEAT]
"""
import os
import shutil
import sys
import tempfile
import time

TIME_TARGET = 1.10
MEMORY_TARGET = 1.2


def measure(cmd):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return wall, usage.ru_maxrss  # seconds, KiB


def best_of(cmd_for, repeat, work):
    walls, peaks = [], []
    for _ in range(repeat):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        wall, peak = measure(cmd_for(work))
        walls.append(wall)
        peaks.append(peak)
    return min(walls), max(peaks)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    agent = os.path.abspath(sys.argv[1])
    here = os.path.dirname(os.path.abspath(__file__))
    pdf = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "..", "shared", "corpus",
                                                             "reportlab-userguide.pdf")
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="ambrot-bench-")
    cases = [
        ("JPEG",
         lambda d: [agent, "--src=" + pdf, "--dest=" + d, "--format=1"],
         lambda d: ["pdftoppm", "-r", "150", "-jpeg", "-jpegopt", "quality=100", pdf, d + "/p"]),
        ("BMP",
         lambda d: [agent, "--src=" + pdf, "--dest=" + d, "--format=0"],
         lambda d: ["pdftoppm", "-r", "150", pdf, d + "/p"]),
    ]
    failed = False
    print(f"document: {pdf}, best of {repeat}")
    for name, ours, reference in cases:
        our_wall, our_peak = best_of(ours, repeat, os.path.join(work, "ours"))
        ref_wall, ref_peak = best_of(reference, repeat, os.path.join(work, "ref"))
        time_ratio, memory_ratio = our_wall / ref_wall, our_peak / ref_peak
        print(f"{name}: AMBAGENT {our_wall:.2f} s {our_peak / 1024:.1f} MiB, "
              f"pdftoppm {ref_wall:.2f} s {ref_peak / 1024:.1f} MiB; "
              f"time ratio {time_ratio:.3f} (target {TIME_TARGET}), "
              f"memory ratio {memory_ratio:.3f} (target {MEMORY_TARGET})")
        failed |= time_ratio > TIME_TARGET or memory_ratio > MEMORY_TARGET
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
