#!/usr/bin/env python3
"""QLNAGENT against what its two passes compare with: pdftoppm -r 150 (the
raster pass) plus pdftotext (the text pass), on the same document.

Each command runs REPEAT times; the best wall times are compared, ours
against the sum of the two references (target: at most 1.25). The peak
resident set of a run of the first 10 pages is compared with that of a run
of all pages (target: at most 1.3), which shows that memory does not grow
with the page count. Prints the figures.

With --cpu, the CPU time (user and system) of QLNAGENT on pages 1-40
against that of pdftoppm -r 150 plus pdftotext on those pages, in rounds
that interleave the two (target: at most 0.5), with the peak resident set
of each; --before=AGENT adds an earlier build's agent to every round.

usage: xml_bench.py QLNAGENT [PDF] [REPEAT]
       xml_bench.py --cpu QLNAGENT [PDF] [REPEAT] [--before=AGENT]
"""
import os
import sys

import benchlib

TIME_TARGET = 1.25
CPU_TARGET = 0.5
MEMORY_TARGET = 1.3


def cpu_main():
    agent, pdf, repeat, before = benchlib.cpu_options(__doc__)
    pdf = pdf or benchlib.default_document(os.path.dirname(__file__))
    sys.exit(0 if benchlib.layout_cpu_case("QLNAGENT", agent, ".xml", pdf, benchlib.CPU_PAGES, (), repeat or 5,
                                           CPU_TARGET, before) else 1)


if __name__ == "__main__":
    if benchlib.wants_cpu():
        cpu_main()
    benchlib.layout_agent_bench("QLNAGENT", ".xml", TIME_TARGET, MEMORY_TARGET, __doc__)
