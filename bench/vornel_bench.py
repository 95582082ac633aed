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
import benchlib

TIME_TARGET = 1.25
MEMORY_TARGET = 1.5

if __name__ == "__main__":
    benchlib.layout_agent_bench("VNLAGENT", ".xls", TIME_TARGET, MEMORY_TARGET, __doc__)
