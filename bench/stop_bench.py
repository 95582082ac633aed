#!/usr/bin/env python3
"""How soon each agent stops at a signal on the heaviest page of the tests:
a ruled grid of 300 x 300 cells with a digit in each (make_gridpage).

For each agent, the page is first converted whole (its run time T, at
most WHOLE_RUN_CAP: a longer run is cut there and counted as that long).
Then the agent runs again and SIGTERM goes to it at 15, 45 and 75 % of T
from its start (--at= gives the seconds instead), once the run is under
way (its temporary file, or the picture product's folder, is there), and
the lag from the signal to the agent's end is measured; the largest lag
is the agent's figure. Every run must end with status 143 and leave no
temporary file, or with 0 where the signal came as the agent put its
destination in place (it is there then). Then one run gets two signals,
the second right after the first: the lag of the second is the time from
it to the end.

Then each agent runs on a page where the PDF library is stuck inside one
call for good (make_stuckpage: a form whose fields name each other), and
SIGTERM goes to it STUCK_PAUSE after the run is under way: no stop check
comes, so the agent ends once the grace after the first signal is over;
the lag from the signal to the end is measured the same way.

Target: every lag on the grid under 2 s, on the stuck page under 3 s (the
2 s grace and the end), on an idle core.

usage: stop_bench.py BUILD MAKE_GRIDPAGE [MAKE_STUCKPAGE] [--at=SECONDS,...] [--only=NAME,...]
       BUILD is a CMake build folder (its agents at vornel/VNLAGENT, ...);
       MAKE_STUCKPAGE defaults to make_stuckpage beside MAKE_GRIDPAGE;
       NAME as printed (VNLAGENT, DVKAGENT --mode=1, ...).
"""
import os
import shutil
import signal
import sys
import tempfile
import time

import benchlib

LAG_TARGET = 2.0           # seconds from a signal to the agent's end
STUCK_LAG_TARGET = 3.0     # seconds, on the page where the library is stuck
STUCK_PAUSE = 0.3          # seconds from the run under way to the signal
STUCK_CAP = 30             # seconds: an agent still running then is killed
SHARES_OF_RUN = (0.15, 0.45, 0.75)
WHOLE_RUN_CAP = 30         # seconds
SECOND_SIGNAL_PAUSE = 0.001  # seconds between the two signals
STATUS_OF_SIGTERM = 128 + signal.SIGTERM
POLL = 0.002               # seconds between looks for the temporary file
UNDER_WAY_DEADLINE = 120   # seconds: an agent that writes nothing by then has hung

# name, path in the build, options, destination (a file or a folder), the
# mark of its temporary files, and whether the run is under way once its
# destination folder is there (the picture product stages each picture
# only once its page is drawn)
AGENTS = [
    ("VNLAGENT", "vornel/VNLAGENT", [], "out.xls", ".part~", False),
    ("QLNAGENT", "quilan/QLNAGENT", [], "out.xml", ".part~", False),
    ("DVKAGENT", "dorvik/DVKAGENT", [], "out.doc", ".part~", False),
    ("DVKAGENT --mode=1", "dorvik/DVKAGENT", ["--mode=1"], "out.doc", ".part~", False),
    ("DVKAGENT --tab", "dorvik/DVKAGENT", ["--tab"], "out.doc", ".part~", False),
    ("SLKAGENT", "selkin/SLKAGENT", [], "pages", ".stage~", False),
    ("AMBAGENT", "ambrot/AMBAGENT", [], "pictures", ".stage~", True),
    ("FNKAGENT", "fenkor/FNKAGENT", [], "out.txt", ".part~", False),
]


def temporaries(folder, mark):
    """The temporary files under the folder."""
    found = []
    for top, _, names in os.walk(folder):
        found += [os.path.join(top, n) for n in names if mark in n]
    return found


class Run:
    """One run of an agent in a fresh folder."""

    def __init__(self, agent, pdf, work):
        self.name, path, options, destination, self.mark, by_folder = agent
        self.under_way_mark = os.path.join(work, destination) if by_folder else None
        home = work + ".home"
        for folder in (work, home):
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
        self.work = work
        self.destination = os.path.join(work, destination)
        self.env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        self.cmd = [path, "--src=" + pdf, "--dest=" + self.destination, *options]

    def start(self):
        self.pid = os.fork()
        if self.pid == 0:
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execvpe(self.cmd[0], self.cmd, self.env)
        self.started = time.perf_counter()

    def wait_under_way(self):
        """Seconds from the start until the temporary file shows; None when
        the agent ended first."""
        while time.perf_counter() - self.started < UNDER_WAY_DEADLINE:
            if (os.path.isdir(self.under_way_mark) if self.under_way_mark else temporaries(self.work, self.mark)):
                return time.perf_counter() - self.started
            if os.waitpid(self.pid, os.WNOHANG)[0] == self.pid:
                self.pid = None
                return None
            time.sleep(POLL)
        os.kill(self.pid, signal.SIGKILL)
        sys.exit(f"{self.name}: no temporary file after {UNDER_WAY_DEADLINE} s")

    def signal(self):
        """The moment of the signal; None when the agent had ended before."""
        pid, status = os.waitpid(self.pid, os.WNOHANG)
        if pid == self.pid:
            self.pid = None
            return None
        os.kill(self.pid, signal.SIGTERM)
        return time.perf_counter()

    def in_place(self):
        """The destination file, or a file of the destination folder, is there."""
        if not os.path.isdir(self.destination):
            return os.path.isfile(self.destination)
        return any(self.mark not in n for n in os.listdir(self.destination))

    def end(self, cap=None):
        """(seconds at the end, exit status, temporaries left, destination in
        place); None when the agent still runs `cap` seconds from now (it is
        killed then)."""
        deadline = None if cap is None else time.perf_counter() + cap
        while True:
            pid, status = os.waitpid(self.pid, 0 if deadline is None else os.WNOHANG)
            if pid == self.pid:
                return (time.perf_counter(), os.waitstatus_to_exitcode(status), temporaries(self.work, self.mark),
                        self.in_place())
            if time.perf_counter() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                return None
            time.sleep(POLL)


def problems_of(status, left, in_place):
    """What is wrong with a stopped run's end: the status must be the
    signal's, or 0 with the destination in place."""
    problems = []
    if status != STATUS_OF_SIGTERM and not (status == 0 and in_place):
        problems.append(f"status {status}" + (" without the destination" if status == 0 else ""))
    if left:
        problems.append("left " + ", ".join(os.path.basename(p) for p in left))
    return problems


def whole_run(agent, pdf, work):
    """The run time of the whole page, at most WHOLE_RUN_CAP."""
    run = Run(agent, pdf, work)
    run.start()
    while os.waitpid(run.pid, os.WNOHANG)[0] != run.pid:
        if time.perf_counter() - run.started > WHOLE_RUN_CAP:
            os.kill(run.pid, signal.SIGKILL)
            os.waitpid(run.pid, 0)
            return WHOLE_RUN_CAP
        time.sleep(POLL)
    return time.perf_counter() - run.started


def stopped_run(agent, pdf, work, at, second=False):
    """Signals the agent `at` seconds after its start, once it is under way
    (and again right after, with `second`); the lag of the last signal."""
    run = Run(agent, pdf, work)
    run.start()
    if run.wait_under_way() is None:
        sys.exit(f"{agent[0]}: ended before it was under way")
    time.sleep(max(0.0, run.started + at - time.perf_counter()))
    signalled = run.signal()
    if signalled is not None and second:
        time.sleep(SECOND_SIGNAL_PAUSE)
        signalled = run.signal()
    if signalled is None:
        return None, []  # the page was done before the signal
    ended, status, left, in_place = run.end()
    return ended - signalled, problems_of(status, left, in_place)


def stuck_run(agent, pdf, work):
    """Signals the agent STUCK_PAUSE after it is under way on the page where
    the library is stuck; the lag of the signal and what went wrong."""
    run = Run(agent, pdf, work)
    run.start()
    if run.wait_under_way() is None:
        return None, ["ended before it was under way"]
    time.sleep(STUCK_PAUSE)
    signalled = run.signal()
    if signalled is None:
        return None, ["ended by itself"]
    end = run.end(cap=STUCK_CAP)
    if end is None:
        return STUCK_CAP, [f"still running {STUCK_CAP} s after the signal (killed)"]
    ended, status, left, in_place = end
    return ended - signalled, problems_of(status, left, in_place)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    flags = dict(a[2:].split("=", 1) for a in sys.argv[1:] if a.startswith("--") and "=" in a)
    if len(args) not in (2, 3):
        sys.exit(__doc__)
    build, make = os.path.abspath(args[0]), os.path.abspath(args[1])
    make_stuck = os.path.abspath(args[2]) if len(args) == 3 else os.path.join(os.path.dirname(make),
                                                                               "make_stuckpage")
    at = [float(s) for s in flags["at"].split(",")] if "at" in flags else None
    only = set(flags["only"].split(",")) if "only" in flags else None
    work = tempfile.mkdtemp(prefix="stop-bench-")
    pdf = os.path.join(work, "grid.pdf")
    benchlib.run_quietly([make, pdf])
    stuck_pdf = os.path.join(work, "stuck.pdf")
    benchlib.run_quietly([make_stuck, stuck_pdf])
    met = True
    for name, path, options, destination, mark, by_folder in AGENTS:
        if only is not None and name not in only:
            continue
        agent = (name, os.path.join(build, path), options, destination, mark, by_folder)
        out = os.path.join(work, "out")
        if at is None:
            whole = whole_run(agent, pdf, out)
            delays = [share * whole for share in SHARES_OF_RUN]
            head = f"{name}: whole page {whole:.2f} s" + (" or more" if whole >= WHOLE_RUN_CAP else "")
        else:
            delays = at
            head = name
        lags = []
        problems = []
        for delay in delays:
            lag, wrong = stopped_run(agent, pdf, out, delay)
            lags.append(lag)
            problems += wrong
        second, wrong = stopped_run(agent, pdf, out, delays[0], second=True)
        problems += wrong
        measured = [lag for lag in lags + [second] if lag is not None]
        if not measured:
            problems.append("the page was done before every signal")
        worst = max([lag for lag in lags if lag is not None], default=0.0)
        met = met and all(lag < LAG_TARGET for lag in measured) and not problems
        signalled_at = ", ".join(f"{d:.2f}" for d in delays)
        shown = ", ".join("(done before)" if lag is None else f"{lag:.3f}" for lag in lags)
        second_shown = "(done before)" if second is None else f"{second:.3f} s"
        print(f"{head}; SIGTERM at {signalled_at} s from the start: lag {shown} s, largest {worst:.3f} s; "
              f"a second SIGTERM: lag {second_shown}" + (f"; WRONG: {'; '.join(problems)}" if problems else ""),
              flush=True)
    for name, path, options, destination, mark, by_folder in AGENTS:
        if only is not None and name not in only:
            continue
        agent = (name, os.path.join(build, path), options, destination, mark, by_folder)
        lag, problems = stuck_run(agent, stuck_pdf, os.path.join(work, "out"))
        met = met and lag is not None and lag < STUCK_LAG_TARGET and not problems
        shown = "none" if lag is None else f"{lag:.3f} s"
        print(f"{name}, the library stuck: one SIGTERM, lag {shown}" +
              (f"; WRONG: {'; '.join(problems)}" if problems else ""), flush=True)
    shutil.rmtree(work, ignore_errors=True)
    print(f"target: every lag under {LAG_TARGET} s on the grid, under {STUCK_LAG_TARGET} s with the library "
          f"stuck: {'met' if met else 'NOT met'}")
    sys.exit(0 if met else 1)


if __name__ == "__main__":
    main()
