#!/usr/bin/env python3
"""Runs the agents of two builds on every document of the corpus and
reports every difference: the files each writes (byte for byte), what it
prints on both streams, and its exit status.

    scripts/compare_builds.py OLD_BUILD NEW_BUILD [CORPUS] [--only AGENT,...]
                              [--jobs N] [--keep DIR]

OLD_BUILD and NEW_BUILD are CMake build folders (the agents are found at
vornel/VNLAGENT, quilan/QLNAGENT, ambrot/AMBAGENT, fenkor/FNKAGENT,
dorvik/DVKAGENT and selkin/SLKAGENT; an agent that one of the builds lacks
is left out). Each agent runs with its usual option sets (the manifest's
passwords where a document has one); the folders of AMBAGENT and SLKAGENT
are compared file by file. Exit status 0 when both builds agree
everywhere, 1 otherwise.

The agents' own settings store lives in a fresh XDG_CONFIG_HOME per run,
and paths printed by an agent are written relative to its run folder, so
the two builds' runs compare as equals.
"""
import argparse
import concurrent.futures
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "corpus"))
import corpus as corpus_lib  # noqa: E402

# agent name -> (path in the build, option sets, output: "file" or "folder",
# extension of the file output)
AGENTS = {
    "VNLAGENT": ("vornel/VNLAGENT", [[], ["--no_graph"]], "file", ".xls"),
    "QLNAGENT": ("quilan/QLNAGENT", [[], ["--tag_row=r", "--tag_cell="]], "file", ".xml"),
    "AMBAGENT": ("ambrot/AMBAGENT", [["--format=0", "--pages=1-3"], ["--format=1", "--no_text", "--pages=1-3"]],
                 "folder", ""),
    "FNKAGENT": ("fenkor/FNKAGENT", [[]], "file", ".txt"),
    "DVKAGENT": ("dorvik/DVKAGENT", [["--mode=1"], ["--mode=1", "--no_graph"], [], ["--mode=2", "--tab"],
                                     ["--mode=2", "--no_crlf", "--no_graph"]], "file", ".doc"),
    "SLKAGENT": ("selkin/SLKAGENT", [[], ["--single", "--no_graph"], ["--no_pict"]], "folder", ""),
}


def run_one(build, agent, options, document, password, work):
    """Runs one agent in a fresh folder; returns (status, stdout, stderr,
    output path)."""
    path, _, kind, ext = AGENTS[agent]
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    env["HOME"] = work
    out = os.path.join(work, "out" + ext)
    args = [os.path.join(build, path), "--src=" + document, "--dest=" + ("out" if kind == "folder" else "out" + ext)]
    if password:
        args.append("--pswd=" + password)
    args += options
    proc = subprocess.run(args, cwd=work, env=env, capture_output=True, timeout=900)
    return proc.returncode, proc.stdout, proc.stderr, os.path.join(work, "out") if kind == "folder" else out


def folder_files(folder):
    """The files below the folder, by path relative to it."""
    return sorted(os.path.relpath(os.path.join(top, n), folder)
                  for top, _, names in os.walk(folder) for n in names)


def same_output(a, b):
    if os.path.isdir(a) or os.path.isdir(b):
        if not (os.path.isdir(a) and os.path.isdir(b)):
            return False
        names = folder_files(a)
        if names != folder_files(b):
            return False
        return all(filecmp.cmp(os.path.join(a, n), os.path.join(b, n), shallow=False) for n in names)
    if os.path.exists(a) != os.path.exists(b):
        return False
    return not os.path.exists(a) or filecmp.cmp(a, b, shallow=False)


def compare_case(old, new, agent, options, document, password, root, keep):
    name = f"{agent}-{os.path.basename(document)}-{'_'.join(o.strip('-') for o in options) or 'default'}"
    results = []
    for label, build in (("old", old), ("new", new)):
        results.append(run_one(build, agent, options, document, password, os.path.join(root, name, label)))
    problems = []
    (s1, o1, e1, f1), (s2, o2, e2, f2) = results
    if s1 != s2:
        problems.append(f"exit status {s1} -> {s2}")
    if o1 != o2:
        problems.append("standard output differs")
    if e1 != e2:
        problems.append("error stream differs")
    if not same_output(f1, f2):
        problems.append("output differs")
    if not problems and not keep:
        shutil.rmtree(os.path.join(root, name), ignore_errors=True)
    return name, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("corpus", nargs="?", default=os.path.join(HERE, "..", "..", "shared", "corpus"))
    parser.add_argument("--only", default="")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--keep", default="")
    args = parser.parse_args()
    corpus_lib.require(args.corpus)
    passwords = corpus_lib.passwords(args.corpus)
    # An agent is compared where both builds have it.
    agents = [a for a in AGENTS if (not args.only or a in args.only.split(","))
              and all(os.path.exists(os.path.join(b, AGENTS[a][0])) for b in (args.old, args.new))]
    root = args.keep or tempfile.mkdtemp(prefix="compare-builds-")
    cases = []
    for agent in agents:
        for document in corpus_lib.documents(args.corpus):
            for options in AGENTS[agent][1]:
                cases.append((agent, options, os.path.abspath(os.path.join(args.corpus, document)),
                              passwords.get(document, "")))
    differing = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(compare_case, os.path.abspath(args.old), os.path.abspath(args.new), *case, root,
                               bool(args.keep))
                   for case in cases]
        for future in futures:
            name, problems = future.result()
            if problems:
                differing += 1
                print(f"DIFFERS {name}: {'; '.join(problems)}")
    print(f"{len(cases)} runs compared, {differing} differ" + (f" (kept in {root})" if differing else ""))
    if not args.keep and not differing:
        shutil.rmtree(root, ignore_errors=True)
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
