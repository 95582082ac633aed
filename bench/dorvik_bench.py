#!/usr/bin/env python3
"""DVKAGENT in the exact arrangement (--mode=1) against what its two passes
compare with: pdftoppm -r 150 (the page picture's raster pass) plus
pdftotext (the text pass), on the same document.

Each command runs REPEAT times; the best wall times are compared, ours
against the sum of the two references (target: at most 0.9). The peak
resident set of a run of the first 10 pages is compared with that of a run
of all pages (target: at most 1.3): a page is written whole as it ends, so
memory does not grow with the page count. Prints the figures.

usage: dorvik_bench.py DVKAGENT [PDF] [REPEAT]
"""
import benchlib

TIME_TARGET = 0.9
MEMORY_TARGET = 1.3

if __name__ == "__main__":
    benchlib.layout_agent_bench("DVKAGENT", ".doc", TIME_TARGET, MEMORY_TARGET, __doc__, options=("--mode=1",))
