#!/usr/bin/env python3
"""FNKAGENT against pdftotext -layout on the same document.

Each command runs REPEAT times; the best wall time and the largest peak
resident set of each are compared. Prints the ratios (ours / reference);
the targets are at most 1.05 for time and 1.2 for memory. FNKAGENT runs
with a home and settings folder of its own, so no xpdfrc applies.

With --cpu, the CPU time (user and system) of FNKAGENT against that of
pdftotext -layout on the whole document, in rounds that interleave them
(target: at most 1.05), with the peak resident set of each; --before=AGENT
adds an earlier build's agent to every round.

usage: fenkor_bench.py FNKAGENT [PDF] [REPEAT]
       fenkor_bench.py --cpu FNKAGENT [PDF] [REPEAT] [--before=AGENT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

TIME_TARGET = 1.05
MEMORY_TARGET = 1.2
CPU_TARGET = 1.05


def cpu_main():
    agent, pdf, repeat, before = benchlib.cpu_options(__doc__)
    pdf = pdf or benchlib.default_document(os.path.dirname(__file__))
    home, env = benchlib.agent_home("fenkor-home-")
    print(f"document: {pdf}, best of {repeat or 5}")

    def command(program):
        return lambda d: [program, "--src=" + pdf, "--dest=" + d + "/out.txt"]

    met = benchlib.cpu_case("FNKAGENT against pdftotext -layout", command(agent),
                            [lambda d: ["pdftotext", "-layout", "-cropbox", pdf, d + "/out.txt"]], repeat or 5,
                            CPU_TARGET, env, command(before) if before else None)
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
    work = tempfile.mkdtemp(prefix="fenkor-bench-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    print(f"document: {pdf}, best of {repeat}")
    ok = benchlib.compare(
        "FNKAGENT against pdftotext -layout",
        lambda d: [agent, "--src=" + pdf, "--dest=" + d + "/out.txt"],
        lambda d: ["pdftotext", "-layout", "-cropbox", pdf, d + "/out.txt"],
        repeat, work, TIME_TARGET, MEMORY_TARGET, env)
    shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
