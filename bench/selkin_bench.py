#!/usr/bin/env python3
"""SLKAGENT against pdftohtml -c on the same document, and its peak memory
for all pages against that for the first ten.

Both write a page file and a background picture per page. Each command
runs REPEAT times, one after the other; the best wall times and the
largest peak resident sets are compared. Prints the ratios (ours /
reference); the targets are at most 0.6 for time against pdftohtml -c and
1.3 for the memory of all pages against pages 1-10. SLKAGENT runs with a
home and settings folder of its own.

With --cpu, the CPU time (user and system) of SLKAGENT on pages 1-40
against that of pdftohtml -c on those pages, in rounds that interleave
them (target: at most 0.3), with the peak resident set of each;
--before=AGENT adds an earlier build's agent to every round.

usage: selkin_bench.py SLKAGENT [PDF] [REPEAT]
       selkin_bench.py --cpu SLKAGENT [PDF] [REPEAT] [--before=AGENT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

TIME_TARGET = 0.6
MEMORY_TARGET = 1.3
CPU_TARGET = 0.3
FIRST_PAGES = "1-10"


def cpu_main():
    agent, pdf, repeat, before = benchlib.cpu_options(__doc__)
    pdf = pdf or benchlib.default_document(os.path.dirname(__file__))
    home, env = benchlib.agent_home("selkin-home-")
    first, last = benchlib.page_range(benchlib.CPU_PAGES)
    print(f"document: {pdf}, pages {benchlib.CPU_PAGES}, best of {repeat or 5}")

    def command(program):
        return lambda d: [program, "--src=" + pdf, "--dest=" + d, "--pages=" + benchlib.CPU_PAGES]

    met = benchlib.cpu_case("SLKAGENT against pdftohtml -c", command(agent),
                            [lambda d: ["pdftohtml", "-c", "-q", "-f", first, "-l", last, pdf, d + "/out"]],
                            repeat or 5, CPU_TARGET, env, command(before) if before else None)
    shutil.rmtree(home, ignore_errors=True)
    sys.exit(0 if met else 1)


def main():
    if benchlib.wants_cpu():
        cpu_main()
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    agent = os.path.abspath(sys.argv[1])
    pdf = sys.argv[2] if len(sys.argv) > 2 else benchlib.default_document(os.path.dirname(__file__))
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="selkin-bench-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    print(f"document: {pdf}, best of {repeat}")

    def agent_cmd(*extra):
        return lambda d: [agent, "--src=" + pdf, "--dest=" + d, *extra]

    ok = benchlib.compare(
        "SLKAGENT against pdftohtml -c",
        agent_cmd(),
        lambda d: ["pdftohtml", "-c", "-q", pdf, d + "/out"],
        repeat, work, TIME_TARGET, float("inf"), env)
    out = os.path.join(work, "out")
    _, all_peak = benchlib.best(agent_cmd(), repeat, out, env)
    _, first_peak = benchlib.best(agent_cmd("--pages=" + FIRST_PAGES), repeat, out, env)
    memory_ratio = all_peak / first_peak
    print(f"peak memory: pages {FIRST_PAGES} {first_peak / 1024:.1f} MiB, all pages {all_peak / 1024:.1f} MiB; "
          f"ratio {memory_ratio:.3f} (target {MEMORY_TARGET})")
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if ok and memory_ratio <= MEMORY_TARGET else 1)


if __name__ == "__main__":
    main()
