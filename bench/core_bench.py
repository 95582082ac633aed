#!/usr/bin/env python3
"""Both passes of the layout core (raster pass with the rule hooks, ruled
tables, text collection and layout: layout_dump --quiet) against the sum of
`pdftoppm -r 150` (pictures to a temporary folder) and `pdftotext` on the
same document. Target: at most 1.3 times the sum.

usage: core_bench.py LAYOUT_DUMP [PDF] [REPEAT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

TIME_TARGET = 1.3


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dump = os.path.abspath(sys.argv[1])
    pdf = sys.argv[2] if len(sys.argv) > 2 else benchlib.default_document(os.path.dirname(__file__))
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="core-bench-")
    ours, reference = [], []
    for _ in range(repeat):
        ours.append(benchlib.measure([dump, pdf, "--quiet"])[0])
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        pictures = benchlib.measure(["pdftoppm", "-r", "150", pdf, os.path.join(work, "p")])[0]
        text = benchlib.measure(["pdftotext", pdf, os.path.join(work, "t.txt")])[0]
        reference.append(pictures + text)
    shutil.rmtree(work, ignore_errors=True)
    ratio = min(ours) / min(reference)
    print(f"document: {pdf}, best of {repeat}")
    print(f"both passes {min(ours):.2f} s; pdftoppm + pdftotext {min(reference):.2f} s; "
          f"ratio {ratio:.3f} (target {TIME_TARGET})")
    sys.exit(0 if ratio <= TIME_TARGET else 1)


if __name__ == "__main__":
    main()
