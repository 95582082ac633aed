"""Shared measuring for the benchmarks: wall time and peak resident set of
a command, the best wall time and the largest peak over repeated runs; and
the CPU-time cases, where an agent's CPU time (user and system) is set
against that of the reference tools doing the same work (the floor), in
rounds that interleave the two sides, with the peak resident set of each
side and, given the agent of an earlier build, that agent's figures beside
ours."""
import os
import shutil
import sys
import tempfile
import time


def run_quietly(cmd, env=None):
    """Runs the command with its output to /dev/null; its resource usage
    (ends the benchmark when it fails)."""
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        if env is not None:
            os.execvpe(cmd[0], cmd, env)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return usage


def agent_home(prefix):
    """A fresh home and settings folder for an agent; (folder, environment)."""
    home = tempfile.mkdtemp(prefix=prefix)
    return home, dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))


def measure(cmd, env=None):
    start = time.perf_counter()
    usage = run_quietly(cmd, env)
    return time.perf_counter() - start, usage.ru_maxrss  # seconds, KiB


def compare(name, ours, reference, repeat, work, time_target, memory_target, env=None):
    """Runs both commands REPEAT times, one after the other so that a busy
    moment of the machine hits both alike; cmd(folder) gives a command and
    the folder is emptied before each run. Compares the best wall times
    and the largest peaks; prints one line of figures and returns True when
    both ratios meet their targets."""
    figures = {"ours": ([], []), "ref": ([], [])}
    for _ in range(repeat):
        for side, cmd_for, side_env in (("ours", ours, env), ("ref", reference, None)):
            folder = os.path.join(work, side)
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            wall, peak = measure(cmd_for(folder), side_env)
            figures[side][0].append(wall)
            figures[side][1].append(peak)
    our_wall, our_peak = min(figures["ours"][0]), max(figures["ours"][1])
    ref_wall, ref_peak = min(figures["ref"][0]), max(figures["ref"][1])
    time_ratio, memory_ratio = our_wall / ref_wall, our_peak / ref_peak
    print(f"{name}: ours {our_wall:.2f} s {our_peak / 1024:.1f} MiB, "
          f"reference {ref_wall:.2f} s {ref_peak / 1024:.1f} MiB; "
          f"time ratio {time_ratio:.3f} (target {time_target}), "
          f"memory ratio {memory_ratio:.3f} (target {memory_target})")
    return time_ratio <= time_target and memory_ratio <= memory_target


def best(cmd_for, repeat, work, env=None):
    """The best wall time and the largest peak of REPEAT runs; cmd_for(work)
    gives the command, and the folder work is emptied before each run."""
    walls, peaks = [], []
    for _ in range(repeat):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        wall, peak = measure(cmd_for(work), env)
        walls.append(wall)
        peaks.append(peak)
    return min(walls), max(peaks)


def layout_agent_bench(name, extension, time_target, memory_target, usage, first_pages="1-10", options=()):
    """An agent of the products that lay pages out against what its two
    passes compare with: pdftoppm -r 150 (the raster pass) plus pdftotext
    (the text pass), and its peak memory for all pages against that for the
    first pages. The agent runs with the given options. Reads AGENT [PDF]
    [REPEAT] from the command line, prints the figures and exits 0 when both
    ratios meet their targets."""
    sys.exit(0 if measure_layout_agent(name, extension, time_target, memory_target, usage, first_pages, options)
             else 1)


def measure_layout_agent(name, extension, time_target, memory_target, usage, first_pages="1-10", options=()):
    """The measurement of layout_agent_bench; True when both ratios meet
    their targets."""
    if len(sys.argv) < 2:
        sys.exit(usage)
    agent = os.path.abspath(sys.argv[1])
    pdf = sys.argv[2] if len(sys.argv) > 2 else default_document(os.path.dirname(__file__))
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="layout-bench-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    out = os.path.join(work, "out")
    print(f"document: {pdf}, best of {repeat}" + (f", {name} {' '.join(options)}" if options else ""))

    def agent_cmd(*extra):
        return lambda d: [agent, "--src=" + pdf, "--dest=" + d + "/out" + extension, *options, *extra]

    ours, ours_peak = best(agent_cmd(), repeat, out, env)
    raster, _ = best(lambda d: ["pdftoppm", "-r", "150", pdf, d + "/p"], repeat, out)
    text, _ = best(lambda d: ["pdftotext", pdf, d + "/out.txt"], repeat, out)
    first, first_peak = best(agent_cmd("--pages=" + first_pages), repeat, out, env)
    shutil.rmtree(work, ignore_errors=True)

    time_ratio = ours / (raster + text)
    memory_ratio = ours_peak / first_peak
    print(f"{name} {ours:.2f} s; pdftoppm -r 150 {raster:.2f} s + pdftotext {text:.2f} s = "
          f"{raster + text:.2f} s; time ratio {time_ratio:.3f} (target {time_target})")
    print(f"{name} pages {first_pages} {first:.2f} s")
    print(f"peak memory: pages {first_pages} {first_peak / 1024:.1f} MiB, all pages {ours_peak / 1024:.1f} MiB; "
          f"ratio {memory_ratio:.3f} (target {memory_target})")
    return time_ratio <= time_target and memory_ratio <= memory_target


def default_document(here):
    return os.path.join(here, "..", "..", "shared", "corpus", "reportlab-userguide.pdf")


# ---- CPU time against the floor ----------------------------------------------

CPU_PAGES = "1-40"  # the pages of the CPU-time cases on a long document


def measure_cpu(cmd, env=None):
    """CPU seconds (user and system) and peak resident set (KiB) of one run."""
    usage = run_quietly(cmd, env)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def cpu_options(usage):
    """Reads AGENT [PDF] [REPEAT] [--before=EARLIER_AGENT] from the command
    line (the flags anywhere); returns (agent, pdf or None, repeat or None,
    earlier agent or None)."""
    before = None
    rest = []
    for arg in sys.argv[1:]:
        if arg.startswith("--before="):
            before = os.path.abspath(arg[len("--before="):])
        elif arg != "--cpu":
            rest.append(arg)
    if not rest:
        sys.exit(usage)
    pdf = rest[1] if len(rest) > 1 else None
    repeat = int(rest[2]) if len(rest) > 2 else None
    return os.path.abspath(rest[0]), pdf, repeat, before


def wants_cpu():
    return "--cpu" in sys.argv[1:]


def page_range(pages):
    """The first and last page of "F-L" as strings."""
    first, last = pages.split("-")
    return first, last


def layout_floor(pdf, pages=None):
    """The floor of the products that lay pages out: pdftoppm -r 150 (the
    raster pass) and pdftotext (the text pass), on the pages or the whole
    document."""
    limits = []
    if pages:
        first, last = page_range(pages)
        limits = ["-f", first, "-l", last]
    return [lambda d: ["pdftoppm", "-r", "150", *limits, pdf, d + "/p"],
            lambda d: ["pdftotext", *limits, pdf, d + "/out.txt"]]


def cpu_case(name, ours, floor, repeat, target, env=None, before=None):
    """CPU time of OURS against the FLOOR (commands whose CPU times add up).
    Each of REPEAT rounds runs ours, the earlier agent's command (BEFORE,
    when given) and the floor's commands one after the other, each in an
    emptied folder, so that a busy moment of the machine hits every side
    alike; the least CPU time of each side counts and the largest peak.
    Prints one line per side and returns True when ours is at most TARGET
    times the floor."""
    work = tempfile.mkdtemp(prefix="cpu-bench-")
    sides = [("ours", [ours], env)]
    if before is not None:
        sides.append(("before", [before], env))
    sides.append(("floor", floor, None))
    figures = {side: ([], []) for side, _, _ in sides}
    for _ in range(repeat):
        for side, commands, side_env in sides:
            cpu, peak = 0.0, 0
            for cmd_for in commands:
                folder = os.path.join(work, side)
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                run_cpu, run_peak = measure_cpu(cmd_for(folder), side_env)
                cpu += run_cpu
                peak = max(peak, run_peak)
            figures[side][0].append(cpu)
            figures[side][1].append(peak)
    shutil.rmtree(work, ignore_errors=True)
    floor_cpu = min(figures["floor"][0])
    ratio = min(figures["ours"][0]) / floor_cpu
    print(f"{name}:")
    for side, _, _ in sides:
        cpu, peak = min(figures[side][0]), max(figures[side][1])
        print(f"  {side:6} CPU {cpu:.3f} s (ratio {cpu / floor_cpu:.3f}), peak {peak / 1024:.1f} MiB")
    print(f"  ours against the floor {ratio:.3f} (target {target})")
    return ratio <= target


def layout_cpu_case(name, agent, extension, pdf, pages, options, repeat, target, before=None):
    """A layout agent with OPTIONS on the pages of PDF (all when pages is
    None) against pdftoppm -r 150 plus pdftotext on the same pages."""
    work, env = agent_home("cpu-home-")
    limit = ["--pages=" + pages] if pages else []

    def command(program):
        return lambda d: [program, "--src=" + pdf, "--dest=" + d + "/out" + extension, *options, *limit]

    print(f"document: {pdf}" + (f", pages {pages}" if pages else "") + f", best of {repeat}")
    met = cpu_case(f"{name} {' '.join(options)}".rstrip() + " against pdftoppm -r 150 + pdftotext",
                   command(agent), layout_floor(pdf, pages), repeat, target, env,
                   command(before) if before else None)
    shutil.rmtree(work, ignore_errors=True)
    return met
