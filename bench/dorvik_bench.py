#!/usr/bin/env python3
"""DVKAGENT in each arrangement (exact --mode=1, flowing, flowing with
--tab) against what its two passes compare with: pdftoppm -r 150 (the page picture's raster pass) plus
pdftotext (the text pass), on the same document.

Each command runs REPEAT times; the best wall times are compared, ours
against the sum of the two references (target: at most 0.9). The peak
resident set of a run of the first 10 pages is compared with that of a run
of all pages (target: at most 1.3): a page is written whole as it ends, so
memory does not grow with the page count. Prints the figures.

With --cpu, the CPU time (user and system) of DVKAGENT against that of
pdftoppm -r 150 plus pdftotext on the same pages, in rounds that
interleave them, with the peak resident set of each: the flowing
arrangement (--mode=2) on pages 1-40 of PDF, and --no_graph on IMAGES, a
document of pictures (by default the corpus's image.pdf, a scanned page
around a photograph), whole (targets: at most 0.5 each). --before=AGENT
adds an earlier build's agent to every round.

usage: dorvik_bench.py DVKAGENT [PDF] [REPEAT]
       dorvik_bench.py --cpu DVKAGENT [PDF] [REPEAT] [--before=AGENT] [--images=IMAGES]
"""
import os
import sys

import benchlib

TIME_TARGET = 0.9
MEMORY_TARGET = 1.3
CPU_TARGET = 0.5
ARRANGEMENTS = (("--mode=1",), (), ("--tab",))



def cpu_main():
    images = None
    for arg in list(sys.argv[1:]):
        if arg.startswith("--images="):
            images = os.path.abspath(arg[len("--images="):])
            sys.argv.remove(arg)
    agent, pdf, repeat, before = benchlib.cpu_options(__doc__)
    here = os.path.dirname(__file__)
    pdf = pdf or benchlib.default_document(here)
    images = images or os.path.join(here, "..", "..", "shared", "corpus", "image.pdf")
    repeat = repeat or 5
    met = [benchlib.layout_cpu_case("DVKAGENT", agent, ".doc", pdf, benchlib.CPU_PAGES, ("--mode=2",), repeat,
                                    CPU_TARGET, before),
           benchlib.layout_cpu_case("DVKAGENT", agent, ".doc", images, None, ("--no_graph",), repeat, CPU_TARGET,
                                    before)]
    sys.exit(0 if all(met) else 1)


if __name__ == "__main__":
    if benchlib.wants_cpu():
        cpu_main()
    met = [benchlib.measure_layout_agent("DVKAGENT", ".doc", TIME_TARGET, MEMORY_TARGET, __doc__, options=options)
           for options in ARRANGEMENTS]
    sys.exit(0 if all(met) else 1)
