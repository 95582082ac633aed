#!/usr/bin/env python3
"""VNLAGENT against what its two passes compare with: pdftoppm -r 150 (the
raster pass) plus pdftotext (the text pass), on the same document.

Each command runs REPEAT times; the best wall times are compared, ours
against the sum of the two references (target: at most 1.25). The peak
resident set of a run of the first 10 pages is compared with that of a run
of all pages (target: at most 1.5), which shows that memory grows little
with the page count although the workbook is written at the end. Prints
the figures.

usage: vornel_bench.py VNLAGENT [PDF] [REPEAT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

TIME_TARGET = 1.25
MEMORY_TARGET = 1.5
FIRST_PAGES = "1-10"


def best(cmd_for, repeat, work, env=None):
    walls, peaks = [], []
    for _ in range(repeat):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        wall, peak = benchlib.measure(cmd_for(work), env)
        walls.append(wall)
        peaks.append(peak)
    return min(walls), max(peaks)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    agent = os.path.abspath(sys.argv[1])
    pdf = sys.argv[2] if len(sys.argv) > 2 else benchlib.default_document(os.path.dirname(__file__))
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="vornel-bench-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    out = os.path.join(work, "out")
    print(f"document: {pdf}, best of {repeat}")

    ours, ours_peak = best(lambda d: [agent, "--src=" + pdf, "--dest=" + d + "/out.xls"], repeat, out, env)
    raster, _ = best(lambda d: ["pdftoppm", "-r", "150", pdf, d + "/p"], repeat, out)
    text, _ = best(lambda d: ["pdftotext", pdf, d + "/out.txt"], repeat, out)
    first, first_peak = best(
        lambda d: [agent, "--src=" + pdf, "--dest=" + d + "/out.xls", "--pages=" + FIRST_PAGES], repeat, out, env)
    shutil.rmtree(work, ignore_errors=True)

    time_ratio = ours / (raster + text)
    memory_ratio = ours_peak / first_peak
    print(f"VNLAGENT {ours:.2f} s; pdftoppm -r 150 {raster:.2f} s + pdftotext {text:.2f} s = "
          f"{raster + text:.2f} s; time ratio {time_ratio:.3f} (target {TIME_TARGET})")
    print(f"VNLAGENT pages {FIRST_PAGES} {first:.2f} s")
    print(f"peak memory: pages {FIRST_PAGES} {first_peak / 1024:.1f} MiB, all pages {ours_peak / 1024:.1f} MiB; "
          f"ratio {memory_ratio:.3f} (target {MEMORY_TARGET})")
    sys.exit(0 if time_ratio <= TIME_TARGET and memory_ratio <= MEMORY_TARGET else 1)


if __name__ == "__main__":
    main()
