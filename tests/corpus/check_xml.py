#!/usr/bin/env python3
"""Converts every document of the shared corpus that poppler opens with
QLNAGENT and checks the XML: well formed (and accepted by xmllint when it
is installed), pure ASCII, closed by the root's end tag, one page element
per page; and that its words cover those of `pdftotext -raw` (at least
MIN_COVERAGE of them, counted with repeats, per file; the figure of every
file is printed).

usage: check_xml.py QLNAGENT CORPUS_DIR
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET

from corpus import coverage_problem, documents, finish, passwords, require

MIN_COVERAGE = 0.99

# Files whose coverage is short of MIN_COVERAGE for reasons outside the
# XML writer, with the floor they must still reach.
KNOWN_SHORT = {
    "pdffill-demo.pdf": (0.915, "rotated text, which the document leaves out"),
    "vertical_header.pdf": (0.915, "rotated column headers, which the document leaves out"),
    "argentina_diputados_voting_record.pdf": (0.955, "a title drawn four times over itself, kept once"),
}

# The plain forms the XML writer gives typographic characters.
PLAIN = {"\u2013": "-", "\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"'}


def run(cmd, env=None):
    return subprocess.run(cmd, capture_output=True, env=env)


def page_count(src, password):
    cmd = ["pdfinfo"] + (["-upw", password] if password else []) + [src]
    r = run(cmd)
    if r.returncode != 0:
        return None
    m = re.search(rb"^Pages:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else None


def words(text):
    text = unicodedata.normalize("NFKC", text)
    text = "".join(PLAIN.get(c, c) for c in text)
    # Drop what XML cannot hold, as the writer does.
    text = "".join(c for c in text if c >= " " or c in "\t\n\r")
    return collections.Counter(text.split())


def reference_words(src, password, work):
    out = os.path.join(work, "ref.txt")
    cmd = ["pdftotext", "-raw", "-q", "-enc", "UTF-8"] + (["-upw", password] if password else [])
    if run(cmd + [src, out]).returncode != 0:
        return None
    with open(out, encoding="utf-8", errors="replace") as f:
        return words(f.read())


def coverage(expected, ours):
    total = sum(expected.values())
    if total == 0:
        return 1.0
    return sum(min(n, ours[w]) for w, n in expected.items()) / total


def check_document(data, pages):
    """The problems of one converted document, and its root element."""
    problems = []
    try:
        data.decode("ascii")
    except UnicodeDecodeError as e:
        problems.append(f"not ASCII at byte {e.start}")
    if not data.endswith(b"</document>"):
        problems.append("does not end with </document>")
    try:
        root = ET.fromstring(data)
    except ET.ParseError as e:
        return problems + [f"not well formed: {e}"], None
    found = sum(1 for child in root if child.tag == "page")
    if found != pages:
        problems.append(f"{found} page elements for {pages} pages")
    return problems, root


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    agent, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    require(corpus)
    if shutil.which("pdftotext") is None or shutil.which("pdfinfo") is None:
        sys.exit("pdftotext and pdfinfo are needed (poppler-utils)")
    xmllint = shutil.which("xmllint")
    work = tempfile.mkdtemp(prefix="xml-")
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    pw = passwords(corpus)
    passed, errors = 0, []
    for name in documents(corpus):
        src = os.path.join(corpus, name)
        pages = page_count(src, pw.get(name))
        if pages is None:
            continue  # poppler cannot open it
        dest = os.path.join(work, "out.xml")
        args = [agent, "--src=" + src, "--dest=" + dest] + (["--pswd=" + pw[name]] if name in pw else [])
        r = run(args, env)
        if r.returncode != 0:
            errors.append(f"{name}: status {r.returncode}: {r.stdout!r} {r.stderr!r}")
            continue
        with open(dest, "rb") as f:
            data = f.read()
        problems, root = check_document(data, pages)
        if xmllint and run([xmllint, "--noout", dest]).returncode != 0:
            problems.append("rejected by xmllint")
        if root is not None:
            share = coverage(reference_words(src, pw.get(name), work) or collections.Counter(),
                             words("".join(root.itertext())))
            floor, reason = KNOWN_SHORT.get(name, (MIN_COVERAGE, None))
            problem = coverage_problem(f"{name}: {pages} pages", share, floor, reason, MIN_COVERAGE)
            if problem:
                problems.append(problem)
        if problems:
            errors.append(f"{name}: " + "; ".join(problems))
        else:
            passed += 1
    shutil.rmtree(work, ignore_errors=True)
    finish(passed, errors)


if __name__ == "__main__":
    main()
