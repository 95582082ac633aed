#!/usr/bin/env python3
"""Counts the ruled tables (with cells) that the layout core finds per
page of the corpus's ruled documents, against the table regions that the
ground truth (gt/NAME-reg.xml) lists where there is one. A report for
reading, not a test: not every table of the ground truth is ruled.

usage: ruled_tables_report.py LAYOUT_DUMP CORPUS_DIR
"""
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

FILES = ["eu-001", "us-030", "column_span_2", "row_span_1", "spanning_cells", "twotables", "ca-warn-report",
         "eu-004", "eu-012", "us-017", "us-024", "us-034", "nics-background-checks-2015-11", "background_lines_1"]


def found_tables(dump, pdf):
    out = subprocess.run([dump, pdf], capture_output=True, text=True).stdout
    per_page, page = {}, 0
    for line in out.splitlines():
        if line.startswith("page "):
            page = int(line.split()[1])
        m = re.match(r"  table (\d+) .* cells (\d+)$", line)
        if m and int(m.group(1)) > 0 and int(m.group(2)) > 0:
            per_page[page] = per_page.get(page, 0) + 1
    return per_page


def truth_regions(corpus, name):
    path = os.path.join(corpus, "gt", name + "-reg.xml")
    if not os.path.exists(path):
        return None
    per_page = {}
    for region in ET.parse(path).getroot().iter("region"):
        page = int(region.get("page"))
        per_page[page] = per_page.get(page, 0) + 1
    return per_page


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    dump, corpus = sys.argv[1], sys.argv[2]
    print(f"{'file':34} {'found':>6} {'truth':>6}  per page (found/truth)")
    for name in FILES:
        pdf = os.path.join(corpus, name + ".pdf")
        if not os.path.exists(pdf):
            continue
        found = found_tables(dump, pdf)
        truth = truth_regions(corpus, name)
        pages = sorted(set(found) | set(truth or {}))
        detail = " ".join(f"p{p}:{found.get(p, 0)}/{(truth or {}).get(p, '-')}" for p in pages)
        total_truth = "-" if truth is None else str(sum(truth.values()))
        print(f"{name:34} {sum(found.values()):>6} {total_truth:>6}  {detail}")


if __name__ == "__main__":
    main()
