#!/usr/bin/env python3
"""DVKAGENT in each arrangement (exact --mode=1, flowing, flowing with
--tab) against what its two passes compare with: pdftoppm -r 150 (the page picture's raster pass) plus
pdftotext (the text pass), on the same document.

Each command runs REPEAT times; the best wall times are compared, ours
against the sum of the two references (target: at most 0.9). The peak
resident set of a run of the first 10 pages is compared with that of a run
of all pages (target: at most 1.3): a page is written whole as it ends, so
memory does not grow with the page count. Prints the figures.

usage: dorvik_bench.py DVKAGENT [PDF] [REPEAT]
"""
import sys

import benchlib

TIME_TARGET = 0.9
MEMORY_TARGET = 1.3
ARRANGEMENTS = (("--mode=1",), (), ("--tab",))

if __name__ == "__main__":
    met = [benchlib.measure_layout_agent("DVKAGENT", ".doc", TIME_TARGET, MEMORY_TARGET, __doc__, options=options)
           for options in ARRANGEMENTS]
    sys.exit(0 if all(met) else 1)
