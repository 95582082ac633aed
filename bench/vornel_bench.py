#!/usr/bin/env python3
"""VNLAGENT against what its two passes compare with: pdftoppm -r 150 (the
raster pass) plus pdftotext (the text pass), on the same document.

Each command runs REPEAT times; the best wall times are compared, ours
against the sum of the two references (target: at most 1.25). The peak
resident set of a run of the first 10 pages is compared with that of a run
of all pages (target: at most 1.5), which shows that memory grows little
with the page count although the workbook is written at the end. Prints
the figures.

With --cpu, the CPU time (user and system) of VNLAGENT on pages 1-40
against that of pdftoppm -r 150 plus pdftotext on those pages, in rounds
that interleave the two (target: at most 0.55), with the peak resident set
of each; --before=AGENT adds an earlier build's agent to every round.

usage: vornel_bench.py VNLAGENT [PDF] [REPEAT]
       vornel_bench.py --cpu VNLAGENT [PDF] [REPEAT] [--before=AGENT]
"""
import os
import sys

import benchlib

TIME_TARGET = 1.25
CPU_TARGET = 0.55
MEMORY_TARGET = 1.5


def cpu_main():
    agent, pdf, repeat, before = benchlib.cpu_options(__doc__)
    pdf = pdf or benchlib.default_document(os.path.dirname(__file__))
    sys.exit(0 if benchlib.layout_cpu_case("VNLAGENT", agent, ".xls", pdf, benchlib.CPU_PAGES, (), repeat or 5,
                                           CPU_TARGET, before) else 1)


if __name__ == "__main__":
    if benchlib.wants_cpu():
        cpu_main()
    benchlib.layout_agent_bench("VNLAGENT", ".xls", TIME_TARGET, MEMORY_TARGET, __doc__)
