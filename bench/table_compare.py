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

A second measure, the area measure (aP, aR, aF1), builds our relations from
every cell of the table's area instead: per ground-truth table and per grid
of ours, the smallest rectangle of our grid that holds the table's cells
(ours whose text is a cell's text of the table, or reads as two or more of
its cells' texts one after the other: a cell that holds two cells), every
non-empty cell inside it counted whatever its text. So text of the page
inside the table's area, and a cell holding two cells' texts, cost
precision and recall there, while the first measure leaves them out.
Where a text of the table is found more often in our grid than in the
table, the copies nearest the table's other cells (those found no more
often than in the table) are taken. The ground truth's relations are the
same for both measures.

In xml mode the ruled tables without ground truth (column_span_2,
row_span_1) are only counted: grid rows and cells per page.

Runs the agent on each file (--src=FILE --dest=OUT) into a temporary folder.
A report, not a test: exits 1 only when an agent run fails or writes what
cannot be read (and, with --fail-worse, 2 when a file got worse).

With --twins=DIR the table twins of DIR are measured too: every NAME.pdf
there, scored against NAME-str.xml beside it (the format of gt/NAME-str.xml);
a twin without one is only counted. Every file's F1 is printed, and the
twins' together (micro-averaged over their relations, and the mean of
their files' F1). To see a change, --before=AGENT runs an earlier build's
agent over the same documents, or --save=FILE keeps a run's figures and
--against=FILE sets a later run beside them: each file's F1 before and
after, the totals, and the files that got worse.

usage: table_compare.py {xml|xls|rtf} AGENT CORPUS_DIR [--twins=DIR]
         [--before=AGENT | --against=FILE] [--save=FILE] [--jobs=N]
         [--fail-worse] [NAME ...]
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


def words(text):
    return tuple(text.split(" "))


def composed(text, pieces, longest):
    """The text reads as two or more of the pieces (word tuples) one after
    the other."""
    tokens = words(text)
    # counts[i]: the fewest pieces that make the first i words (None: none do)
    counts = [0] + [None] * len(tokens)
    for end in range(1, len(tokens) + 1):
        for start in range(max(0, end - longest), end):
            if counts[start] is not None and tokens[start:end] in pieces:
                if counts[end] is None or counts[start] + 1 < counts[end]:
                    counts[end] = counts[start] + 1
    return counts[-1] is not None and counts[-1] >= 2


def table_area(truth_grid, grid):
    """The indices of our grid's cells inside the area of one ground-truth
    table (the area measure): the smallest rectangle that holds the table's
    cells found in the grid, each text as often as the table has it (the
    copies nearest the others), and the cells holding two or more of its
    cells' texts."""
    texts = Counter(cell[4] for cell in truth_grid)
    if not texts:
        return set()
    pieces = {words(t) for t in texts}
    longest = max(len(p) for p in pieces)
    found, holding = {}, []
    for index, cell in enumerate(grid):
        if cell[4] in texts:
            found.setdefault(cell[4], []).append(index)
        elif composed(cell[4], pieces, longest):
            holding.append(index)
    if not found and not holding:
        return set()
    sure = [i for text, where in found.items() if len(where) <= texts[text] for i in where] + holding
    anchor = sure or [i for where in found.values() for i in where]
    rows = sorted(grid[i][0] for i in anchor)
    cols = sorted(grid[i][1] for i in anchor)
    centre = (rows[len(rows) // 2], cols[len(cols) // 2])
    chosen = list(holding)
    for text, where in found.items():
        where = sorted(where, key=lambda i: (abs(grid[i][0] - centre[0]), abs(grid[i][1] - centre[1]), i))
        chosen += where[:texts[text]]
    top, left = min(grid[i][0] for i in chosen), min(grid[i][1] for i in chosen)
    bottom, right = max(grid[i][2] for i in chosen), max(grid[i][3] for i in chosen)
    return {index for index, cell in enumerate(grid)
            if cell[0] <= bottom and cell[2] >= top and cell[1] <= right and cell[3] >= left}


def f1_from(hits, ours, truth):
    precision = hits / ours if ours else 0.0
    recall = hits / truth if truth else 0.0
    f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
    return precision, recall, f1


class Score:
    def __init__(self):
        self.cells = self.cells_found = self.truth = self.ours = self.hits = 0
        self.area_ours = self.area_hits = 0  # the area measure (its truth is truth)

    def add_page(self, truth_page, our_page):
        """truth_page: the ground-truth grids of one page; our_page: ours."""
        truth_texts = page_texts(truth_page)
        self.cells += sum(truth_texts.values())
        self.cells_found += sum((truth_texts & page_texts(our_page)).values())
        truth_rel, our_rel, area_rel = Counter(), Counter(), Counter()
        for grid in truth_page:
            truth_rel += relations(grid)
        for grid in restrict(our_page, truth_texts):
            our_rel += relations(grid)
        for grid in our_page:
            area = set()
            for truth_grid in truth_page:
                area |= table_area(truth_grid, grid)
            area_rel += relations([grid[i] for i in sorted(area)])
        self.truth += sum(truth_rel.values())
        self.ours += sum(our_rel.values())
        self.hits += sum((truth_rel & our_rel).values())
        self.area_ours += sum(area_rel.values())
        self.area_hits += sum((truth_rel & area_rel).values())

    def merge(self, other):
        for name in COUNTS + AREA_COUNTS:
            setattr(self, name, getattr(self, name) + getattr(other, name))

    def row(self, label, pages):
        precision, recall, f1 = f1_from(self.hits, self.ours, self.truth)
        area = f1_from(self.area_hits, self.area_ours, self.truth)
        cells = f"{self.cells_found}/{self.cells}"
        relations_ = f"{self.truth}/{self.ours}/{self.hits}"
        return (f"{label:<16} {pages:<12} {cells:>11} {relations_:>16} {precision:6.3f} {recall:6.3f} {f1:6.3f}"
                f"  {self.area_ours:>5}/{self.area_hits:<5} {area[0]:6.3f} {area[1]:6.3f} {area[2]:6.3f}")


HEADER = (f"{'file':<16} {'pages':<12} {'cells a/b':>11} {'rel gt/ours/hit':>16} "
          f"{'P':>6} {'R':>6} {'F1':>6}  {'area o/hit':>11} {'aP':>6} {'aR':>6} {'aF1':>6}")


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

# The folders a document comes from, in the order they are reported.
CORPUS, TWINS = "corpus", "twins"


class Source:
    """One document to measure: its folder's label, name, PDF and the
    folder of its ground truth."""

    def __init__(self, folder, name, pdf, gt_dir):
        self.folder, self.name, self.pdf, self.gt_dir = folder, name, pdf, gt_dir

    @property
    def key(self):
        return f"{self.folder}/{self.name}"


def corpus_sources(mode, corpus):
    gt_dir = os.path.join(corpus, "gt")
    names = STRUCTURE_FILES + CSV_FILES + (COUNT_ONLY_FILES if mode == "xml" else [])
    return [Source(CORPUS, n, os.path.join(corpus, n + ".pdf"), gt_dir) for n in names]


def twin_sources(twins):
    """Every PDF of the twins folder, its ground truth (NAME-str.xml) beside
    it; one without is only counted."""
    names = sorted(f[:-4] for f in os.listdir(twins) if f.endswith(".pdf"))
    return [Source(TWINS, n, os.path.join(twins, n + ".pdf"), twins) for n in names]


def choose(sources, names):
    """The sources NAMES pick (all when none), by name or folder/name; an
    unknown name ends the run."""
    if not names:
        return sources
    chosen = [s for s in sources if s.name in names or s.key in names]
    unknown = set(names) - {s.name for s in chosen} - {s.key for s in chosen}
    if unknown:
        sys.exit(f"table_compare: no such document: {', '.join(sorted(unknown))}")
    return chosen


def compare_output(source, mode, out):
    """(kind, result) of one written file: ("structure" | "csv", (score,
    pages)) or ("count", {page: (rows, cells, empty)})."""
    reader = READERS[mode][0]
    if os.path.exists(os.path.join(source.gt_dir, source.name + "-str.xml")):
        return "structure", compare_structure(source.name, reader(out), source.gt_dir)
    if os.path.exists(os.path.join(source.gt_dir, f"tabula-{source.name}.csv")):
        return "csv", compare_csv(source.name, reader(out), source.gt_dir)
    if mode == "xml":
        return "count", xml_grid_counts(out)
    return "count", {p: (None, sum(len(g) for g in grids), None) for p, grids in reader(out).items()}


def measure(mode, agent, sources, jobs):
    """Runs the agent on every source (jobs at a time) and compares its
    output; (results {key: (source, kind, result)}, failures [(key, why)])."""
    from concurrent.futures import ThreadPoolExecutor

    options = READERS[mode][1]
    results, failures = {}, []
    with tempfile.TemporaryDirectory(prefix="table-compare-") as work:

        def run_one(source):
            if not os.path.isfile(source.pdf):
                return source, None, f"no file {source.pdf}"
            out = os.path.join(work, f"{source.folder}-{source.name}.{mode}")
            run_work = os.path.join(work, "run-" + source.key.replace("/", "-"))
            os.makedirs(run_work)
            return source, out, run_agent(agent, source.pdf, out, run_work, options)

        with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
            runs = list(pool.map(run_one, sources))
        written = []
        for source, out, why in runs:
            if why is None:
                written.append((source, out))
            else:
                failures.append((source.key, why))
        if mode == "rtf" and written:
            why = export_html([out for _, out in written], work)
            if why is not None:
                failures += [(source.key, why) for source, _ in written]
                written = []
        for source, out in written:
            why = None
            try:
                kind, result = compare_output(source, mode, out)
                results[source.key] = (source, kind, result)
            except (ET.ParseError, OSError, ValueError) as e:
                why = f"output unreadable: {e}"
            except Exception as e:  # xlrd's own errors
                if type(e).__module__.startswith("xlrd"):
                    why = f"output unreadable: {e}"
                else:
                    raise
            if why is not None:
                failures.append((source.key, why))
    return results, failures


# ---- figures and their comparison ------------------------------------------------
#
# The figures of a run, as saved with --save: {"mode", "agent", "files":
# {"folder/name": {"cells", "cells_found", "truth", "ours", "hits"}}}; the
# F1 of a file, and of a set of files together, follow from the counts.

COUNTS = ("cells", "cells_found", "truth", "ours", "hits")
AREA_COUNTS = ("area_ours", "area_hits")  # absent from figures saved before the area measure


def figures_of(mode, agent, results):
    files = {key: {name: getattr(result[0], name) for name in COUNTS + AREA_COUNTS}
             for key, (_, kind, result) in results.items() if kind != "count"}
    return {"mode": mode, "agent": agent, "files": files}


def score_of(counts):
    score = Score()
    for name in COUNTS + AREA_COUNTS:
        setattr(score, name, counts.get(name, 0))
    return score


def has_area(counts):
    return all(name in counts for name in AREA_COUNTS)


def f1_of(score):
    return f1_from(score.hits, score.ours, score.truth)[2]


def area_f1_of(score):
    return f1_from(score.area_hits, score.area_ours, score.truth)[2]


def groups_of(keys):
    """The sets a report totals, in order: the twins, the corpus's files of
    each kind of ground truth."""
    twins = [k for k in keys if k.startswith(TWINS + "/")]
    corpus = [k for k in keys if k.startswith(CORPUS + "/")]
    return [("twins", twins),
            ("corpus str", [k for k in corpus if k.split("/", 1)[1] not in CSV_FILES]),
            ("corpus csv", [k for k in corpus if k.split("/", 1)[1] in CSV_FILES])]


def total(figures, keys):
    score = Score()
    for key in keys:
        score.merge(score_of(figures["files"][key]))
    return score


def mean_f1(figures, keys, measure=None):
    """The files' F1 (by the measure, f1_of unless told), each counting once."""
    measure = measure or f1_of
    return sum(measure(score_of(figures["files"][key])) for key in keys) / len(keys) if keys else 0.0


# A change of F1 below this is none (the counts are whole numbers; this
# only keeps rounding from reading as a change).
F1_SAME = 1e-9

# The two measures as a comparison shows them: name, F1 of a file's counts,
# whether the counts hold it.
MEASURES = (("F1", f1_of, lambda counts: True), ("aF1", area_f1_of, has_area))


def print_comparison(before, after):
    """Every file's F1 by both measures before and after, the totals, and
    the files that got worse by either; returns those files."""
    print(f"\nbefore: {before['agent']}\nafter:  {after['agent']}")
    print(f"{'file':<24} " + "  ".join(f"{name + ' before':>10} {'after':>7} {'change':>7}" for name, _, _ in MEASURES))
    keys = sorted(set(before["files"]) | set(after["files"]),
                  key=lambda k: (k.split("/")[0] != TWINS, k))
    worse = []
    for key in keys:
        old = before["files"].get(key)
        new = after["files"].get(key)
        columns, marks = [], []
        for name, measure, holds in MEASURES:
            old_f1 = measure(score_of(old)) if old and holds(old) else None
            new_f1 = measure(score_of(new)) if new and holds(new) else None
            cells = [f"{v:7.3f}" if v is not None else f"{'-':>7}" for v in (old_f1, new_f1)]
            change = f"{'':>7}"
            if old_f1 is not None and new_f1 is not None:
                change = f"{new_f1 - old_f1:+7.3f}"
                if new_f1 < old_f1 - F1_SAME:
                    marks.append(f"worse ({name})")
                elif new_f1 > old_f1 + F1_SAME:
                    marks.append(f"better ({name})")
            columns.append(f"{cells[0]:>10} {cells[1]} {change}")
        if any(mark.startswith("worse") for mark in marks):
            worse.append(key)
        print(f"{key:<24} " + "  ".join(columns) + ("  " + ", ".join(marks) if marks else ""))
    for label, group in groups_of(keys):
        shared = [k for k in group if k in before["files"] and k in after["files"]]
        if not shared:
            continue
        for what, figure in (("overall", lambda f, m, keys: m(total(f, keys))),
                             ("mean", lambda f, m, keys: mean_f1(f, keys, m))):
            columns = []
            for name, measure, holds in MEASURES:
                if not all(holds(before["files"][k]) and holds(after["files"][k]) for k in shared):
                    columns.append(f"{'-':>10} {'-':>7} {'':>7}")
                    continue
                old_f1, new_f1 = figure(before, measure, shared), figure(after, measure, shared)
                columns.append(f"{old_f1:10.3f} {new_f1:7.3f} {new_f1 - old_f1:+7.3f}")
            print(f"{label + ' ' + what:<24} " + "  ".join(columns))
    print(f"\n{len(worse)} worse" + (f": {', '.join(worse)}" if worse else ""))
    return worse


def print_report(mode, agent, results, failures):
    print(f"table_compare: {mode} mode, {agent}")
    sections = [
        (CORPUS, "structure", "table-competition ground truth (gt/NAME-str.xml)"),
        (CORPUS, "csv", "tabula ground truth (gt/tabula-NAME.csv)"),
        (TWINS, "structure", "table twins (NAME-str.xml beside each twin)"),
    ]
    for folder, kind, title in sections:
        rows = [(s, r) for s, k, r in results.values() if s.folder == folder and k == kind]
        if not rows:
            continue
        print(f"\n{title}\n{HEADER}")
        overall = Score()
        for source, (score, pages) in rows:
            print(score.row(source.name, pages))
            overall.merge(score)
        print(overall.row("overall", ""))
        mean = sum(f1_of(score) for _, (score, _) in rows) / len(rows)
        area_mean = sum(area_f1_of(score) for _, (score, _) in rows) / len(rows)
        print(f"{'mean of files':<16} {'':<12} {'':>11} {'':>16} {'':>6} {'':>6} {mean:6.3f}"
              f"  {'':>11} {'':>6} {'':>6} {area_mean:6.3f}")
    counted = [(s, r) for s, k, r in results.values() if k == "count"]
    if counted:
        print("\nno ground truth: grid rows and cells per page" if mode == "xml" else
              "\nno ground truth: cells per page")
        for source, counts in counted:
            for page, (rows, cells, empty) in sorted(counts.items()):
                if rows is None:
                    print(f"{source.name:<16} page {page}: {cells} cells")
                else:
                    print(f"{source.name:<16} page {page}: {rows} rows, {cells} cells ({empty} empty)")
    if failures:
        print()
    for key, why in failures:
        print(f"FAILED {key}: {why}")


USAGE = """usage: table_compare.py {xml|xls|rtf} AGENT CORPUS_DIR [options] [NAME ...]
  --twins=DIR         also the table twins of DIR (NAME.pdf, its ground truth NAME-str.xml)
  --before=AGENT      runs an earlier build's agent too, and sets its figures beside ours
  --against=FILE      sets ours beside the figures saved in FILE
  --save=FILE         saves our figures (JSON) for a later --against
  --jobs=N            agent runs at a time (default 3)
  --fail-worse        exit status 2 when a file's F1 is lower than before
NAME (or corpus/NAME, twins/NAME) limits the run to those documents."""


def main():
    args = sys.argv[1:]
    options = {}
    positional = []
    for arg in args:
        if arg.startswith("--"):
            name, _, value = arg[2:].partition("=")
            if name not in ("twins", "before", "against", "save", "jobs", "fail-worse"):
                sys.exit(USAGE)
            options[name] = value
        else:
            positional.append(arg)
    if len(positional) < 3 or positional[0] not in READERS or ("before" in options and "against" in options):
        sys.exit(USAGE)
    mode, agent, corpus = positional[0], os.path.abspath(positional[1]), os.path.abspath(positional[2])
    jobs = int(options.get("jobs") or 3)
    names = [n[:-4] if n.endswith(".pdf") else n for n in positional[3:]]
    sources = corpus_sources(mode, corpus)
    if options.get("twins"):
        sources += twin_sources(os.path.abspath(options["twins"]))
    sources = choose(sources, names)

    results, failures = measure(mode, agent, sources, jobs)
    print_report(mode, agent, results, failures)
    after = figures_of(mode, agent, results)
    if options.get("save"):
        with open(options["save"], "w", encoding="utf-8") as f:
            json.dump(after, f, indent=1, sort_keys=True)
    before = None
    if options.get("before"):
        earlier = os.path.abspath(options["before"])
        old_results, old_failures = measure(mode, earlier, sources, jobs)
        failures += [(key, f"(before) {why}") for key, why in old_failures]
        for key, why in old_failures:
            print(f"FAILED (before) {key}: {why}")
        before = figures_of(mode, earlier, old_results)
    elif options.get("against"):
        with open(options["against"], encoding="utf-8") as f:
            before = json.load(f)
        before["agent"] = f"{options['against']} ({before.get('agent', '?')})"
        if before.get("mode") != mode:
            sys.exit(f"table_compare: {options['against']} holds figures of {before.get('mode')} mode")
        chosen = {s.key for s in sources}
        before["files"] = {k: v for k, v in before["files"].items() if k in chosen}
    worse = print_comparison(before, after) if before is not None else []
    if failures:
        sys.exit(1)
    sys.exit(2 if worse and "fail-worse" in options else 0)


if __name__ == "__main__":
    main()
