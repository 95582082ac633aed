"""Shared measuring for the benchmarks: wall time and peak resident set of
a command, the best wall time and the largest peak over repeated runs."""
import os
import shutil
import sys
import time


def measure(cmd, env=None):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)
        if env is not None:
            os.execvpe(cmd[0], cmd, env)
        os.execvp(cmd[0], cmd)
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(cmd)}")
    return wall, usage.ru_maxrss  # seconds, KiB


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


def default_document(here):
    return os.path.join(here, "..", "..", "shared", "corpus", "reportlab-userguide.pdf")
