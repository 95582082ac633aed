#!/usr/bin/env python3
"""The workbook writer's scaling: workbook_bench writes workbooks of 10^5 and
10^6 label cells (20 to a row, 16000 rows to a sheet); each size runs REPEAT
times and the best wall time and the largest peak resident set count.

Prints the time ratio of the larger to the smaller (target: at most 11, that
is no worse than linear with some slack) and the peak memory per cell of the
larger run, whole (the process's peak divided by the cells; target: under
150 bytes) and marginal (the growth of the peak from the smaller run to the
larger, per added cell).

usage: workbook_bench.py WORKBOOK_BENCH [REPEAT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

SMALL, LARGE = 10**5, 10**6  # label cells
TIME_RATIO_TARGET = 11.0
BYTES_PER_CELL_TARGET = 150


def run(program, cells, repeat, work):
    walls, peaks = [], []
    path = os.path.join(work, f"bench_{cells}.xls")
    for _ in range(repeat):
        wall, peak = benchlib.measure([program, str(cells), path])
        walls.append(wall)
        peaks.append(peak)
    size = os.path.getsize(path)
    os.remove(path)
    return min(walls), max(peaks) * 1024, size  # seconds, bytes, bytes


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    work = tempfile.mkdtemp(prefix="workbook-bench-")
    try:
        small_wall, small_peak, small_size = run(program, SMALL, repeat, work)
        large_wall, large_peak, large_size = run(program, LARGE, repeat, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    ratio = large_wall / small_wall
    per_cell = large_peak / LARGE
    marginal = (large_peak - small_peak) / (LARGE - SMALL)
    print(f"{SMALL} cells: {small_wall:.3f} s, peak {small_peak / 2**20:.1f} MiB, file {small_size / 2**20:.1f} MiB")
    print(f"{LARGE} cells: {large_wall:.3f} s, peak {large_peak / 2**20:.1f} MiB, file {large_size / 2**20:.1f} MiB")
    print(f"time ratio {ratio:.2f} (target at most {TIME_RATIO_TARGET}); "
          f"peak per cell {per_cell:.0f} bytes, marginal {marginal:.0f} bytes "
          f"(target under {BYTES_PER_CELL_TARGET})")
    sys.exit(0 if ratio <= TIME_RATIO_TARGET and per_cell < BYTES_PER_CELL_TARGET else 1)


if __name__ == "__main__":
    main()
