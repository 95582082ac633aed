#!/usr/bin/env python3
"""AMBAGENT against pdftoppm -r 150 on the same document.

JPEG: AMBAGENT --format=1 against pdftoppm -jpeg -jpegopt quality=100.
BMP:  AMBAGENT --format=0 against pdftoppm (PPM).
Each command runs REPEAT times; the best wall time and the largest peak
resident set of each are compared. Prints the ratios (ours / reference);
the targets are at most 1.10 for time and 1.2 for memory.

With --cpu, the CPU time (user and system) of AMBAGENT --format=1 on
pages 1-40 against that of pdftoppm -jpeg on those pages, in rounds that
interleave them (target: at most 1.10), with the peak resident set of
each; --before=AGENT adds an earlier build's agent to every round.

usage: ambrot_bench.py AMBAGENT [PDF] [REPEAT]
       ambrot_bench.py --cpu AMBAGENT [PDF] [REPEAT] [--before=AGENT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

TIME_TARGET = 1.10
MEMORY_TARGET = 1.2


def cpu_main():
    agent, pdf, repeat, before = benchlib.cpu_options(__doc__)
    pdf = pdf or benchlib.default_document(os.path.dirname(__file__))
    home, env = benchlib.agent_home("ambrot-home-")
    first, last = benchlib.page_range(benchlib.CPU_PAGES)
    print(f"document: {pdf}, pages {benchlib.CPU_PAGES}, best of {repeat or 5}")

    def command(program):
        return lambda d: [program, "--src=" + pdf, "--dest=" + d, "--format=1", "--pages=" + benchlib.CPU_PAGES]

    met = benchlib.cpu_case("JPEG, AMBAGENT against pdftoppm -jpeg", command(agent),
                            [lambda d: ["pdftoppm", "-r", "150", "-jpeg", "-jpegopt", "quality=100", "-f", first,
                                        "-l", last, pdf, d + "/p"]],
                            repeat or 5, TIME_TARGET, env, command(before) if before else None)
    shutil.rmtree(home, ignore_errors=True)
    sys.exit(0 if met else 1)


def main():
    if benchlib.wants_cpu():
        cpu_main()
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
