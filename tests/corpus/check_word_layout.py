#!/usr/bin/env python3
"""The word processor's layout over the real-world corpus.

    check_word_layout.py LAYOUT_DUMP CORPUS

For every document poppler opens (manifest passwords), the words of the
lines that `layout_dump --word` lays out (rotated text included), with
the tables setting off and on (`--tab`), must
cover MIN_COVERAGE of the words of `pdftotext -raw`, or the floor a known
shortfall keeps. For the documents with links, every URI that
`pdfinfo -url` lists for a page must be carried by a word of that page
(`layout_dump --word --links`), unless none of its link areas holds text
(a link over a picture: no word of `pdftotext -bbox` has its middle
there). Exit status 0 when all hold.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

from check_xml import coverage, page_count, reference_words, words
from corpus import coverage_problem, documents, finish, passwords, require

MIN_COVERAGE = 0.99

# Files whose coverage is short of MIN_COVERAGE, with their floor.
KNOWN_SHORT = {
    "argentina_diputados_voting_record.pdf": (0.955, "a title drawn four times over itself, kept once"),
    "pdffill-demo.pdf": (0.915, "letters set along a slant, each on a baseline of its own"),
    "scotus-transcript-p1.pdf": (0.74, "rows of hyphens set apart read as one rule of hyphens: the word "
                                       "layout puts no cap on the spacing of letter-spaced text"),
}

LINKED = ["pdffill-demo.pdf", "federal-register-2020-17221.pdf"]

LINE = re.compile(r'^    line base .* mark -?\d+ "(.*)"$')
LINK = re.compile(r'^      link ".*" (\S+)$')
AREA = re.compile(r'^  annotation ([\d.]+),([\d.]+)\.\.([\d.]+),([\d.]+) (\S+)$')
BBOX = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">')


def dump(tool, src, password, extra=(), tables=True):
    args = [tool, src] + (["--pswd=" + password] if password else []) + ["--word"] + (["--tab"] if tables else [])
    args += list(extra)
    r = subprocess.run(args, capture_output=True)
    return r.returncode, r.stdout.decode("utf-8", errors="replace")


def word_middles(src, password, page):
    cmd = ["pdftotext", "-bbox", "-f", str(page), "-l", str(page)] + (["-upw", password] if password else [])
    out = subprocess.run(cmd + [src, "-"], capture_output=True).stdout.decode("utf-8", errors="replace")
    return [((float(a) + float(c)) / 2, (float(b) + float(d)) / 2) for a, b, c, d in BBOX.findall(out)]


def page_urls(src, password):
    cmd = ["pdfinfo", "-url"] + (["-upw", password] if password else []) + [src]
    out = subprocess.run(cmd, capture_output=True).stdout.decode("utf-8", errors="replace")
    urls = collections.defaultdict(set)
    for row in out.splitlines()[1:]:
        parts = row.split()
        if len(parts) >= 3 and parts[0].isdigit():
            urls[int(parts[0])].add(parts[2])
    return urls


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    require(corpus)
    if shutil.which("pdftotext") is None or shutil.which("pdfinfo") is None:
        sys.exit("pdftotext and pdfinfo are needed (poppler-utils)")
    work = tempfile.mkdtemp(prefix="word-layout-")
    pw = passwords(corpus)
    passed, errors = 0, []
    for name in documents(corpus):
        src = os.path.join(corpus, name)
        if page_count(src, pw.get(name)) is None:
            continue  # poppler cannot open it
        problems = []
        for tables in (False, True):
            status, out = dump(tool, src, pw.get(name), tables=tables)
            if status != 0:
                problems.append(f"layout_dump status {status}")
                continue
            ours = words("\n".join(m.group(1) for m in map(LINE.match, out.splitlines()) if m))
            share = coverage(reference_words(src, pw.get(name), work) or collections.Counter(), ours)
            floor, reason = KNOWN_SHORT.get(name, (MIN_COVERAGE, None))
            mode = "with tables" if tables else "without tables"
            problem = coverage_problem(f"{name}, {mode}", share, floor, reason, MIN_COVERAGE)
            if problem:
                problems.append(f"{mode}: {problem}")
        if name in LINKED:
            for page, urls in sorted(page_urls(src, pw.get(name)).items()):
                _, linked = dump(tool, src, pw.get(name), [str(page), str(page), "--links"])
                lines = linked.splitlines()
                carried = {m.group(1) for m in map(LINK.match, lines) if m}
                middles = word_middles(src, pw.get(name), page)
                over_text = set()
                for m in filter(None, map(AREA.match, lines)):
                    x0, y0, x1, y1 = (float(v) for v in m.groups()[:4])
                    if any(x0 <= x <= x1 and y0 <= y <= y1 for x, y in middles):
                        over_text.add(m.group(5))
                missing = (urls & over_text) - carried
                pictures = urls - over_text - carried
                print(f"  page {page}: {len(urls)} URIs, {len(urls & carried)} carried by words"
                      + (f", {len(pictures)} over no text" if pictures else ""))
                if missing:
                    problems.append(f"page {page}: no word carries {sorted(missing)}")
        if problems:
            errors.append(f"{name}: " + "; ".join(problems))
        else:
            passed += 1
    shutil.rmtree(work, ignore_errors=True)
    finish(passed, errors)


if __name__ == "__main__":
    main()
