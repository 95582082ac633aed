#!/usr/bin/env python3
"""Layout cost against page size: a synthetic page of 20,000 words and one
of 2,000 words are collected and laid out (layout_dump --quiet --text-only:
the text pass, lines, blocks, flows, regions and the column grid). Targets:
the larger page takes at most 15 times the smaller, and at most 3 times as
long as `pdftotext -layout` on the same page.

usage: layout_bench.py LAYOUT_DUMP MAKE_WORDPAGE [REPEAT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

GROWTH_TARGET = 15
REFERENCE_TARGET = 3


def best(cmd, repeat):
    return min(benchlib.measure(cmd)[0] for _ in range(repeat))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    dump, make = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    work = tempfile.mkdtemp(prefix="layout-bench-")
    times = {}
    for words in (2000, 20000):
        pdf = os.path.join(work, f"words{words}.pdf")
        benchlib.measure([make, str(words), pdf])
        times[words] = best([dump, pdf, "--quiet", "--text-only"], repeat)
    pdf = os.path.join(work, "words20000.pdf")
    reference = best(["pdftotext", "-layout", pdf, os.path.join(work, "out.txt")], repeat)
    shutil.rmtree(work, ignore_errors=True)
    growth, against = times[20000] / times[2000], times[20000] / reference
    print(f"2,000 words {times[2000]:.3f} s; 20,000 words {times[20000]:.3f} s; growth {growth:.2f} "
          f"(target {GROWTH_TARGET})")
    print(f"pdftotext -layout on 20,000 words {reference:.3f} s; ratio {against:.2f} (target {REFERENCE_TARGET})")
    sys.exit(0 if growth <= GROWTH_TARGET and against <= REFERENCE_TARGET else 1)


if __name__ == "__main__":
    main()
