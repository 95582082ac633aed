#!/usr/bin/env python3
"""SLKAGENT against pdftohtml -c on the same document, and its peak memory
for all pages against that for the first ten.

Both write a page file and a background picture per page. Each command
runs REPEAT times, one after the other; the best wall times and the
largest peak resident sets are compared. Prints the ratios (ours /
reference); the targets are at most 0.6 for time against pdftohtml -c and
1.3 for the memory of all pages against pages 1-10. SLKAGENT runs with a
home and settings folder of its own.

usage: selkin_bench.py SLKAGENT [PDF] [REPEAT]
"""
import os
import shutil
import sys
import tempfile

import benchlib

TIME_TARGET = 0.6
MEMORY_TARGET = 1.3
FIRST_PAGES = "1-10"


def main():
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
