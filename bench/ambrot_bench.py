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

import benchlib

TIME_TARGET = 1.10
MEMORY_TARGET = 1.2


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    agent = os.path.abspath(sys.argv[1])
    pdf = sys.argv[2] if len(sys.argv) > 2 else benchlib.default_document(os.path.dirname(__file__))
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    work = tempfile.mkdtemp(prefix="ambrot-bench-")
    print(f"document: {pdf}, best of {repeat}")
    ok = benchlib.compare(
        "JPEG, AMBAGENT against pdftoppm -jpeg",
        lambda d: [agent, "--src=" + pdf, "--dest=" + d, "--format=1"],
        lambda d: ["pdftoppm", "-r", "150", "-jpeg", "-jpegopt", "quality=100", pdf, d + "/p"],
        repeat, work, TIME_TARGET, MEMORY_TARGET)
    ok &= benchlib.compare(
        "BMP, AMBAGENT against pdftoppm (PPM)",
        lambda d: [agent, "--src=" + pdf, "--dest=" + d, "--format=0"],
        lambda d: ["pdftoppm", "-r", "150", pdf, d + "/p"],
        repeat, work, TIME_TARGET, MEMORY_TARGET)
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
