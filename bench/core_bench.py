#!/usr/bin/env python3
"""Both passes of the layout core (raster pass with the rule hooks, ruled
tables, text collection and layout: layout_dump --quiet) against the sum of
`pdftoppm -r 150` (pictures to a temporary folder) and `pdftotext` on the
same document. Target: at most 1.3 times the sum. The same passes with the
word processor's layout (`--word --tab`) against the shared one, in the same
run: at most 1.1 times.

usage: core_bench.py LAYOUT_DUMP [PDF] [REPEAT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

TIME_TARGET = 1.3
WORD_TARGET = 1.1


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dump = os.path.abspath(sys.argv[1])
    pdf = sys.argv[2] if len(sys.argv) > 2 else benchlib.default_document(os.path.dirname(__file__))
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="core-bench-")
    ours, word, reference = [], [], []
    for _ in range(repeat):
        ours.append(benchlib.measure([dump, pdf, "--quiet"])[0])
        word.append(benchlib.measure([dump, pdf, "--quiet", "--word", "--tab"])[0])
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        pictures = benchlib.measure(["pdftoppm", "-r", "150", pdf, os.path.join(work, "p")])[0]
        text = benchlib.measure(["pdftotext", pdf, os.path.join(work, "t.txt")])[0]
        reference.append(pictures + text)
    shutil.rmtree(work, ignore_errors=True)
    ratio = min(ours) / min(reference)
    word_ratio = min(word) / min(ours)
    print(f"document: {pdf}, best of {repeat}")
    print(f"both passes {min(ours):.2f} s; pdftoppm + pdftotext {min(reference):.2f} s; "
          f"ratio {ratio:.3f} (target {TIME_TARGET})")
    print(f"word layout {min(word):.2f} s against the shared layout {min(ours):.2f} s; "
          f"ratio {word_ratio:.3f} (target {WORD_TARGET})")
    sys.exit(0 if ratio <= TIME_TARGET and word_ratio <= WORD_TARGET else 1)


if __name__ == "__main__":
    main()
