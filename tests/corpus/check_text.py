#!/usr/bin/env python3
"""Converts every document of the shared corpus with FNKAGENT and compares
the text, byte for byte, with `pdftotext -layout -cropbox` (UTF-8, LF line
ends, a form feed after each page: the library's defaults, which both
sides use when no xpdfrc is present). A page list is compared with
page-by-page pdftotext runs concatenated in list order. The transcript page
is also compared with its ground truth after white-space normalisation.

usage: check_text.py FNKAGENT CORPUS_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

from corpus import documents, finish, passwords, require

# Documents and page lists checked beyond the whole-document runs.
PAGE_LISTS = {"eu-004.pdf": "3,1-2,3", "us-017.pdf": "7,2-4,99"}


def run(cmd, env=None):
    return subprocess.run(cmd, capture_output=True, env=env)


def reference(src, password, work, first=None):
    out = os.path.join(work, "ref.txt")
    cmd = ["pdftotext", "-layout", "-cropbox", "-q"]
    if password:
        cmd += ["-upw", password]
    if first is not None:
        cmd += ["-f", str(first), "-l", str(first)]
    if run(cmd + [src, out]).returncode != 0:
        return None
    with open(out, "rb") as f:
        return f.read()


def expand(pages, count):
    result = []
    for item in pages.split(","):
        first, _, last = item.partition("-")
        result += list(range(int(first), int(last or first) + 1))
    return [p for p in result if p <= count]


def normalised(text):
    return re.sub(r"\s+", " ", text).strip()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    agent, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    require(corpus)
    if shutil.which("pdftotext") is None:
        sys.exit("pdftotext is needed (poppler-utils)")
    work = tempfile.mkdtemp(prefix="text-")
    # No xpdfrc and no settings of the user's: a home of our own.
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    pw = passwords(corpus)
    passed, errors = 0, []
    for name in documents(corpus):
        src = os.path.join(corpus, name)
        expected = reference(src, pw.get(name), work)
        if expected is None:
            continue  # poppler cannot open it
        dest = os.path.join(work, "out.txt")
        args = [agent, "--src=" + src, "--dest=" + dest] + (["--pswd=" + pw[name]] if name in pw else [])
        r = run(args, env)
        if r.returncode != 0:
            errors.append(f"{name}: status {r.returncode}: {r.stdout!r} {r.stderr!r}")
            continue
        with open(dest, "rb") as f:
            ours = f.read()
        if ours != expected:
            errors.append(f"{name}: output differs from pdftotext ({len(ours)} against {len(expected)} bytes)")
        else:
            passed += 1
        if name in PAGE_LISTS:
            count = expected.count(b"\f")
            expected = b"".join(reference(src, None, work, p) for p in expand(PAGE_LISTS[name], count))
            r = run([agent, "--src=" + src, "--dest=" + dest, "--pages=" + PAGE_LISTS[name]], env)
            with open(dest, "rb") as f:
                ours = f.read()
            if r.returncode != 0 or ours != expected:
                errors.append(f"{name} --pages={PAGE_LISTS[name]}: differs from page-by-page pdftotext")
            else:
                passed += 1
        if name == "scotus-transcript-p1.pdf":
            with open(os.path.join(corpus, "gt", "scotus-transcript-p1.txt"), encoding="utf-8") as f:
                truth = f.read()
            if normalised(ours.decode("utf-8")) != normalised(truth):
                errors.append(f"{name}: differs from gt/scotus-transcript-p1.txt")
            else:
                passed += 1
    shutil.rmtree(work, ignore_errors=True)
    finish(passed, errors)


if __name__ == "__main__":
    main()
