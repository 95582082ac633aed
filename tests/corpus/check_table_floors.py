#!/usr/bin/env python3
"""Holds the workbook's tables at their floors: converts each document with
VNLAGENT and scores its worksheets against the document's table ground
truth with bench/table_compare.py's measure (the F1 of the adjacency
relations between neighbouring cells), and fails when a document's F1 is
below its floor in table_floors.tsv.

The floors file has one document a line, "FOLDER/NAME<tab>FLOOR", FOLDER
being "corpus" (the shared corpus, ground truth in its gt/) or "twins" (the
table twins, ground truth beside each twin); a document's floor is its F1
when the floor was set, cut (not rounded) to four decimals. A floor is
raised when a document improves and never lowered: a change that makes
a document's tables worse then fails here. A document whose F1 lies above
its floor is reported with the figure to raise it to; with --raise the
floors of the documents checked are raised to their figures in the file.

usage: check_table_floors.py {corpus|twins} VNLAGENT FOLDER FLOORS_TSV [--raise]
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))

import table_compare  # noqa: E402
from corpus import SKIP, finish, selected  # noqa: E402

FOLDERS = ("corpus", "twins")
DECIMALS = 4  # of a floor, cut


def read_floors(path):
    """{"folder/name": floor} and the file's lines, in order."""
    floors, lines = {}, []
    with open(path, encoding="utf-8") as f:
        for line in f:
            lines.append(line.rstrip("\n"))
            fields = line.split("\t")
            if line.startswith("#") or len(fields) != 2:
                continue
            floors[fields[0].strip()] = float(fields[1])
    return floors, lines


def cut(value):
    scale = 10 ** DECIMALS
    return math.floor(value * scale + 1e-9) / scale


def write_raised(path, lines, raised):
    with open(path, "w", encoding="utf-8") as f:
        for line in lines:
            key = line.split("\t")[0].strip()
            if not line.startswith("#") and key in raised:
                line = f"{key}\t{raised[key]:.{DECIMALS}f}"
            f.write(line + "\n")


def main():
    args = [a for a in sys.argv[1:] if a != "--raise"]
    if len(args) != 4 or args[0] not in FOLDERS:
        sys.exit(__doc__)
    kind, agent, folder, floors_path = args[0], os.path.abspath(args[1]), os.path.abspath(args[2]), args[3]
    if not os.path.isdir(folder):
        print(f"skipped: {kind} folder not found: {folder} (expected beside the checkout, in ../shared/)")
        sys.exit(SKIP)
    floors, lines = read_floors(floors_path)
    gt_dir = os.path.join(folder, "gt") if kind == "corpus" else folder
    sources = [table_compare.Source(kind, key.split("/", 1)[1], os.path.join(folder, key.split("/", 1)[1] + ".pdf"),
                                    gt_dir)
               for key in sorted(floors) if key.startswith(kind + "/") and selected(key.split("/", 1)[1] + ".pdf")]
    results, failures = table_compare.measure("xls", agent, sources, 1)
    errors = [f"{key}: {why}" for key, why in failures]
    raised = {}
    passed = 0
    for source in sources:
        if source.key not in results:
            continue
        _, result_kind, result = results[source.key]
        if result_kind == "count":
            errors.append(f"{source.key}: no ground truth in {gt_dir}")
            continue
        score = result[0]
        f1 = table_compare.f1_of(score)
        floor = floors[source.key]
        line = f"{source.key}: F1 {f1:.5f} (floor {floor:.{DECIMALS}f}; relations gt/ours/hit " \
               f"{score.truth}/{score.ours}/{score.hits})"
        if f1 < floor:
            errors.append(f"{line}: below its floor")
            continue
        if cut(f1) > floor:
            raised[source.key] = cut(f1)
            line += f"; above its floor: raise it to {cut(f1):.{DECIMALS}f}"
        print(line)
        passed += 1
    if "--raise" in sys.argv[1:] and raised:
        write_raised(floors_path, lines, raised)
        print(f"raised {len(raised)} floors in {floors_path}")
    if not sources:
        print("no document of this run has a floor")
    finish(passed, errors)


if __name__ == "__main__":
    main()
