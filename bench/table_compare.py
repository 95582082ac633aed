#!/usr/bin/env python3
"""How well the tables of the real-world corpus come out of an agent, by the
table-competition measure: the adjacency relations between neighbouring
non-empty cells. For each non-empty cell, its nearest non-empty neighbour to
the right in the same row and its nearest non-empty neighbour below in the
same column make one relation each (a spanning cell counts in every row and
column it spans); a relation is compared by the two cells' texts and its
direction. Precision is the share of our relations found in the ground
truth, recall the share of the ground truth's relations found in ours, both
counted as multisets and micro-averaged over the relations of all files.

Texts are compared normalised: NFKC, typographic dashes and quotes as their
ASCII forms (the converters write those in plain ASCII), whitespace runs as
one space, no leading or trailing space; case is kept.

The ground truth:
- gt/NAME-str.xml (eu-001, eu-004, eu-012, us-017, us-024, us-030, us-034):
  relations per table region, each on the page of its region;
- gt/tabula-NAME.csv (spanning_cells, twotables, schools): the csv grid, row
  and column as in the csv; where tabula-NAME.json lies beside it, its
  tables give the page and where one table of the csv ends (else the csv is
  one table, on the page where most of its cells are found). The csv has no
  spans (a spanning cell's text sits in its first row and column), so our
  spanning cells are taken as their first cell for this comparison.

Ours, per page:
- xml: the grid regions of the page, <par> elements holding <line> elements:
  row = index of the <par> within a run of consecutive grid <par>s, column =
  index of the <line> in it; each run is a grid of its own;
- xls: the worksheet of the page (Page_N, else the N-th sheet), merged
  ranges as spanning cells; numbers are read back through their format;
- rtf: the agent writes the flowing arrangement with its tables (--tab), and
  one LibreOffice call exports every document to HTML: each <table> is a
  grid of its own, row = index of the <tr>, column = index of the <td>
  counted with the colspan and rowspan of the cells before it. Pages: the
  agent starts every page but the first with a section that breaks the
  page (\\sbkpage), and LibreOffice gives the first element of each such
  section the style "page-break-before: always"; the tables between the
  (N-1)-th and the N-th of those are page N's. The document is refused when
  the breaks of its HTML are not as many as its \\sbkpage (the pages could
  not be told apart).
Our output holds the whole page, not only its tables: before relations are
built, our cells are restricted to those whose text equals the text of some
ground-truth cell on that page. Repeated texts (a "-" in many cells, a
figure also quoted in the prose) can still leave our side with relations
the ground truth lacks, so precision reads a little low.

"cells matched a/b": of the b non-empty ground-truth cells, a are found with
exactly their text among our cells of the same page (each of our cells
matching one ground-truth cell at most).

In xml mode the ruled tables without ground truth (column_span_2,
row_span_1) are only counted: grid rows and cells per page.

Runs the agent on each file (--src=FILE --dest=OUT) into a temporary folder.
A report, not a test: exits 1 only when an agent run fails or writes what
cannot be read.

usage: table_compare.py {xml|xls|rtf} AGENT CORPUS_DIR [NAME ...]
"""
import csv
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET
from bisect import bisect_right
from collections import Counter

STRUCTURE_FILES = ["eu-001", "eu-004", "eu-012", "us-017", "us-024", "us-030", "us-034"]
CSV_FILES = ["spanning_cells", "twotables", "schools"]
COUNT_ONLY_FILES = ["column_span_2", "row_span_1"]  # ruled, no ground truth; xml mode
RUN_TIMEOUT = 600  # seconds per agent run

ASCII_FORMS = str.maketrans({
    "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2014": "-", "\u2015": "-",
    "\u2212": "-", "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'", "\u2032": "'",
    "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u201f": '"', "\u2033": '"',
})


def normalise(text):
    text = unicodedata.normalize("NFKC", text or "").translate(ASCII_FORMS)
    return " ".join(text.split())


# ---- grids and relations -----------------------------------------------------
#
# A grid is a list of cells (first_row, first_col, last_row, last_col, text),
# text normalised and non-empty; a page is a list of grids.

ROWS, COLS = (0, 2), (1, 3)  # where a cell's first and last row (column) sit


def relations(grid):
    """The adjacency relations of a grid: Counter of (text, text, "h"|"v")."""
    found = set()  # (cell, cell, direction): a spanning cell meets a neighbour once
    for direction, along, across in (("h", ROWS, COLS), ("v", COLS, ROWS)):
        # the cells that cover each row (for "v": column), by their first column (row)
        covering = {}
        for index, cell in enumerate(grid):
            for k in range(cell[along[0]], cell[along[1]] + 1):
                covering.setdefault(k, []).append((cell[across[0]], index))
        for entries in covering.values():
            entries.sort()
            starts = [start for start, _ in entries]
            for _, index in entries:
                # the nearest cell that starts past this one's end
                after = bisect_right(starts, grid[index][across[1]])
                if after < len(entries):
                    found.add((index, entries[after][1], direction))
    return Counter((grid[a][4], grid[b][4], d) for a, b, d in found)


def restrict(page, texts):
    return [[cell for cell in grid if cell[4] in texts] for grid in page]


def page_texts(page):
    return Counter(cell[4] for grid in page for cell in grid)


class Score:
    def __init__(self):
        self.cells = self.cells_found = self.truth = self.ours = self.hits = 0

    def add_page(self, truth_page, our_page):
        """truth_page: the ground-truth grids of one page; our_page: ours."""
        truth_texts = page_texts(truth_page)
        self.cells += sum(truth_texts.values())
        self.cells_found += sum((truth_texts & page_texts(our_page)).values())
        truth_rel, our_rel = Counter(), Counter()
        for grid in truth_page:
            truth_rel += relations(grid)
        for grid in restrict(our_page, truth_texts):
            our_rel += relations(grid)
        self.truth += sum(truth_rel.values())
        self.ours += sum(our_rel.values())
        self.hits += sum((truth_rel & our_rel).values())

    def merge(self, other):
        for name in ("cells", "cells_found", "truth", "ours", "hits"):
            setattr(self, name, getattr(self, name) + getattr(other, name))

    def row(self, label, pages):
        precision = self.hits / self.ours if self.ours else 0.0
        recall = self.hits / self.truth if self.truth else 0.0
        f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
        cells = f"{self.cells_found}/{self.cells}"
        relations_ = f"{self.truth}/{self.ours}/{self.hits}"
        return f"{label:<16} {pages:<12} {cells:>11} {relations_:>16} {precision:6.3f} {recall:6.3f} {f1:6.3f}"


HEADER = (f"{'file':<16} {'pages':<12} {'cells a/b':>11} {'rel gt/ours/hit':>16} "
          f"{'P':>6} {'R':>6} {'F1':>6}")


# ---- ground truth --------------------------------------------------------------

def read_structure(path):
    """gt/NAME-str.xml: {page: [grid, ...]}, one grid per table region."""
    pages = {}
    for table in ET.parse(path).getroot().iter("table"):
        for region in table.iter("region"):
            grid = []
            for cell in region.iter("cell"):
                content = cell.find("content")
                text = normalise("".join(content.itertext()) if content is not None else "")
                if not text:
                    continue
                row, col = int(cell.get("start-row")), int(cell.get("start-col"))
                grid.append((row, col, int(cell.get("end-row", row)), int(cell.get("end-col", col)), text))
            pages.setdefault(int(region.get("page")), []).append(grid)
    return pages


def read_csv_truth(csv_path):
    """gt/tabula-NAME.csv: [(page or None, grid), ...], split into tables by
    the json beside it when its row counts add up to the csv's."""
    with open(csv_path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f))
    tables = [(None, len(rows))]
    json_path = csv_path[:-len(".csv")] + ".json"
    if os.path.exists(json_path):
        with open(json_path, encoding="utf-8") as f:
            described = json.load(f)
        described = described if isinstance(described, list) else [described]
        if sum(len(t.get("data", [])) for t in described) == len(rows):
            tables = [(t.get("page_number"), len(t["data"])) for t in described]
    result, first = [], 0
    for page, count in tables:
        grid = [(r, c, r, c, normalise(text))
                for r, row in enumerate(rows[first:first + count]) for c, text in enumerate(row)]
        result.append((page, [cell for cell in grid if cell[4]]))
        first += count
    return result


# ---- our output ----------------------------------------------------------------

def read_xml(path):
    """QLNAGENT output: {page: [grid, ...]}, one grid per run of consecutive
    grid <par>s; a grid cell per <line>, empty <line/>s left out."""
    pages = {}
    for number, page in enumerate(ET.parse(path).getroot().iter("page"), start=1):
        grids = []

        def walk(element):
            run = None
            for child in element:
                if child.tag == "par" and child.find("table") is None:
                    if run is None:
                        run = {"rows": 0, "cells": []}
                        grids.append(run)
                    for col, line in enumerate(child.findall("line")):
                        text = normalise("".join(line.itertext()))
                        if text:
                            run["cells"].append((run["rows"], col, run["rows"], col, text))
                    run["rows"] += 1
                else:
                    run = None  # a column-layout region ends the run
                    walk(child)

        walk(page)
        pages[number] = [run["cells"] for run in grids]
    return pages


def xml_grid_counts(path):
    """Per page: (grid rows, grid cells, of which empty)."""
    counts = {}
    for number, page in enumerate(ET.parse(path).getroot().iter("page"), start=1):
        rows = cells = empty = 0
        for par in page.iter("par"):
            if par.find("table") is not None:
                continue
            rows += 1
            for line in par.findall("line"):
                cells += 1
                empty += not normalise("".join(line.itertext()))
        counts[number] = (rows, cells, empty)
    return counts


def format_number(value, fmt):
    """A number cell's text as its number format shows it (the few formats a
    converter writes: decimals, thousands separators, percent, exponent)."""
    section = re.sub(r'"[^"]*"|\[[^\]]*\]|\\.|_.|\*.', "", (fmt or "").split(";")[0])
    if not section or section.lower() == "general" or re.search(r"[dmyhs]", section, re.I):
        return str(int(value)) if value == int(value) else f"{value:.15g}"
    decimals = len(re.search(r"\.([0#?]*)", section).group(1)) if "." in section else 0
    if "E" in section.upper():
        mantissa, exponent = f"{value:.{decimals}E}".split("E")
        return f"{mantissa}E{exponent[0]}{exponent[1:].zfill(2)}"
    if "%" in section:
        value *= 100
    text = f"{value:,.{decimals}f}" if "," in section else f"{value:.{decimals}f}"
    return text + ("%" if "%" in section else "")


def sheet_cells(book, sheet):
    """A worksheet as (cells {(row, col): text}, spans {(row, col): (last_row,
    last_col)}), the spans from the merged ranges."""
    import xlrd
    cells = {}
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                cells[(r, c)] = cell.value
            elif cell.ctype == xlrd.XL_CELL_NUMBER:
                xf = book.xf_list[cell.xf_index] if cell.xf_index is not None else None
                fmt = book.format_map.get(xf.format_key) if xf is not None else None
                cells[(r, c)] = format_number(cell.value, fmt.format_str if fmt else "")
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                cells[(r, c)] = "TRUE" if cell.value else "FALSE"
    spans = {(rlo, clo): (rhi - 1, chi - 1) for rlo, rhi, clo, chi in sheet.merged_cells}
    return cells, spans


def read_xls(path):
    """VNLAGENT output: {page: [grid]}, one grid per worksheet."""
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    pages = {}
    for index in range(book.nsheets):
        sheet = book.sheet_by_index(index)
        named = re.fullmatch(r"Page_(\d+)", sheet.name)
        cells, spans = sheet_cells(book, sheet)
        grid = []
        for (r, c), text in sorted(cells.items()):
            text = normalise(text)
            if text:
                last_row, last_col = spans.get((r, c), (r, c))
                grid.append((r, c, last_row, last_col, text))
        pages[int(named.group(1)) if named else index + 1] = [grid]
    return pages


class HtmlGrids(html.parser.HTMLParser):
    """LibreOffice's HTML of an RTF document: {page: [grid, ...]}, a grid
    per <table> (a table within a cell is a grid of its own), the page
    counted by the "page-break-before: always" styles met before it."""

    PAGE_BREAK = re.compile(r"page-break-before\s*:\s*always", re.I)
    APART = {"p", "br", "div", "li", "tr", "td", "th"}  # their text is apart from the text around them

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.page, self.breaks = 1, 0
        self.pages = {}
        self.open = []  # the tables open, innermost last

    @staticmethod
    def count(value):
        try:
            return max(1, int(value))
        except (TypeError, ValueError):
            return 1

    def handle_starttag(self, tag, attrs):
        values = dict(attrs)
        if self.PAGE_BREAK.search(values.get("style") or ""):
            self.page += 1
            self.breaks += 1
        if tag == "table":
            table = {"grid": [], "row": -1, "column": 0, "taken": set(), "cell": None}
            self.pages.setdefault(self.page, []).append(table["grid"])
            self.open.append(table)
            return
        if not self.open:
            return
        table = self.open[-1]
        if tag == "tr":
            table["row"] += 1
            table["column"] = 0
        elif tag in ("td", "th"):
            self.end_cell(table)
            row, column = max(table["row"], 0), table["column"]
            while (row, column) in table["taken"]:
                column += 1
            rows, columns = self.count(values.get("rowspan")), self.count(values.get("colspan"))
            table["taken"].update((r, c) for r in range(row, row + rows) for c in range(column, column + columns))
            table["column"] = column + columns
            table["cell"] = [row, column, row + rows - 1, column + columns - 1, []]
        if tag in self.APART and table["cell"] is not None:
            table["cell"][4].append(" ")

    def end_cell(self, table):
        cell = table["cell"]
        if cell is not None:
            text = normalise("".join(cell[4]))
            if text:
                table["grid"].append((cell[0], cell[1], cell[2], cell[3], text))
            table["cell"] = None

    def handle_endtag(self, tag):
        if not self.open:
            return
        table = self.open[-1]
        if tag == "table":
            self.end_cell(table)
            self.open.pop()
        elif tag in ("td", "th"):
            self.end_cell(table)
        elif tag in self.APART and table["cell"] is not None:
            table["cell"][4].append(" ")

    def handle_data(self, data):
        if self.open and self.open[-1]["cell"] is not None:
            self.open[-1]["cell"][4].append(data)


def read_rtf(path):
    """DVKAGENT --tab output, through LibreOffice's HTML export beside it
    (NAME.html): {page: [grid, ...]}."""
    with open(path, "rb") as f:
        breaks = f.read().count(b"\\sbkpage")
    parser = HtmlGrids()
    with open(os.path.splitext(path)[0] + ".html", encoding="utf-8", errors="replace") as f:
        parser.feed(f.read())
    parser.close()
    if parser.breaks != breaks:
        raise ValueError(f"{parser.breaks} page breaks in LibreOffice's HTML for {breaks} in the RTF")
    return parser.pages


def export_html(paths, work):
    """LibreOffice's HTML of each RTF document, beside it (one call, a
    private profile); returns None, or why it failed."""
    if shutil.which("soffice") is None:
        return "soffice not installed (libreoffice-writer-nogui)"
    profile = os.path.join(work, "office-profile")
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", "html",
                        "--outdir", work] + paths, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=dict(os.environ, HOME=profile), timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"LibreOffice: no end after {RUN_TIMEOUT} s"
    return None


# ---- running -------------------------------------------------------------------

def run_agent(agent, pdf, out, work, options=()):
    """Returns None, or why the run failed."""
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
    try:
        done = subprocess.run([agent, "--src=" + pdf, "--dest=" + out, *options], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"no end after {RUN_TIMEOUT} s"
    except OSError as e:
        return str(e)
    if done.returncode != 0:
        last = done.stderr.decode(errors="replace").strip().splitlines()[-1:] or [""]
        return f"exit status {done.returncode} {last[0]}".rstrip()
    if not os.path.isfile(out):
        return "no output file"
    return None


def page_range(pages):
    pages = sorted(pages)
    if len(pages) > 3:
        return f"{pages[0]}-{pages[-1]}"
    return ",".join(map(str, pages)) or "-"


def compare_structure(name, ours, gt_dir):
    truth = read_structure(os.path.join(gt_dir, name + "-str.xml"))
    score = Score()
    for page, grids in sorted(truth.items()):
        score.add_page(grids, ours.get(page, []))
    return score, page_range(truth)


def compare_csv(name, ours, gt_dir):
    tables = read_csv_truth(os.path.join(gt_dir, f"tabula-{name}.csv"))
    # as the csv writes a spanning cell: in its first row and column only
    ours = {page: [[(r, c, r, c, text) for r, c, _, _, text in grid] for grid in grids]
            for page, grids in ours.items()}
    by_page = {}
    for page, grid in tables:
        if page is None:
            # where most of its cells are found; the first such page on a tie
            texts = page_texts([grid])
            page = max(sorted(ours), key=lambda p: sum((texts & page_texts(ours[p])).values()), default=1)
        by_page.setdefault(page, []).append(grid)
    score = Score()
    for page, grids in sorted(by_page.items()):
        score.add_page(grids, ours.get(page, []))
    return score, page_range(by_page)


# What each mode reads, and the agent's options for it.
READERS = {"xml": (read_xml, ()), "xls": (read_xls, ()), "rtf": (read_rtf, ("--tab",))}


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[0] not in READERS:
        sys.exit(__doc__)
    mode, agent, corpus = args[0], os.path.abspath(args[1]), os.path.abspath(args[2])
    gt_dir = os.path.join(corpus, "gt")
    names = [n[:-4] if n.endswith(".pdf") else n for n in args[3:]]
    if not names:
        names = STRUCTURE_FILES + CSV_FILES + (COUNT_ONLY_FILES if mode == "xml" else [])
    reader, options = READERS[mode]

    failures = []
    sections = {"structure": [], "csv": [], "count": []}
    with tempfile.TemporaryDirectory(prefix="table-compare-") as work:
        written = []
        for name in names:
            pdf = os.path.join(corpus, name + ".pdf")
            out = os.path.join(work, f"{name}.{mode}")
            why = f"no file {pdf}" if not os.path.isfile(pdf) else run_agent(agent, pdf, out, work, options)
            if why is None:
                written.append((name, out))
            else:
                failures.append((name, why))
        if mode == "rtf" and written:
            why = export_html([out for _, out in written], work)
            if why is not None:
                failures += [(name, why) for name, _ in written]
                written = []
        for name, out in written:
            why = None
            try:
                if os.path.exists(os.path.join(gt_dir, name + "-str.xml")):
                    sections["structure"].append((name, compare_structure(name, reader(out), gt_dir)))
                elif os.path.exists(os.path.join(gt_dir, f"tabula-{name}.csv")):
                    sections["csv"].append((name, compare_csv(name, reader(out), gt_dir)))
                elif mode == "xml":
                    sections["count"].append((name, xml_grid_counts(out)))
                else:
                    pages = reader(out)
                    sections["count"].append((name, {p: (None, sum(len(g) for g in grids), None)
                                                     for p, grids in pages.items()}))
            except (ET.ParseError, OSError, ValueError) as e:
                why = f"output unreadable: {e}"
            except Exception as e:  # xlrd's own errors
                if type(e).__module__.startswith("xlrd"):
                    why = f"output unreadable: {e}"
                else:
                    raise
            if why is not None:
                failures.append((name, why))

    print(f"table_compare: {mode} mode, {agent}")
    for key, title in (("structure", "table-competition ground truth (gt/NAME-str.xml)"),
                       ("csv", "tabula ground truth (gt/tabula-NAME.csv)")):
        if not sections[key]:
            continue
        print(f"\n{title}\n{HEADER}")
        overall = Score()
        for name, (score, pages) in sections[key]:
            print(score.row(name, pages))
            overall.merge(score)
        print(overall.row("overall", ""))
    if sections["count"]:
        print("\nno ground truth: grid rows and cells per page" if mode == "xml" else
              "\nno ground truth: cells per page")
        for name, counts in sections["count"]:
            for page, (rows, cells, empty) in sorted(counts.items()):
                if rows is None:
                    print(f"{name:<16} page {page}: {cells} cells")
                else:
                    print(f"{name:<16} page {page}: {rows} rows, {cells} cells ({empty} empty)")
    if failures:
        print()
    for name, why in failures:
        print(f"FAILED {name}: {why}")
    sys.exit(1 if failures else 0)

if __name__ == "__main__":
    main()
