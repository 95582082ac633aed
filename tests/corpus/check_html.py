#!/usr/bin/env python3
"""Writes the HTML page files of every document of the shared corpus that
poppler opens (html_page, passwords from the manifest) and gives them to
independent readers:

  html_page   `html_page PDF 1 PAGES OUT [PASSWORD]` (the manifest's user
              password as a fifth argument): status 0 and one page file
              per page
  tidy        `tidy -q -e --doctype loose` on every page file reports
              only the page template's own warnings (TEMPLATE_WARNINGS),
              never one of NEVER
  Chromium    headless, through html_harness.html served on 127.0.0.1
              (each page file in a frame): every page is in quirks mode
              ("BackCompat": the template has no DOCTYPE, and with one
              every positioned line moves to 0,0), and every <a> has text
  words       the words Chromium finds in the pages cover MIN_COVERAGE of
              `pdftotext -raw`'s over the same pages, counted with repeats,
              per file (KNOWN_SHORT names the files that fall short, with
              the reason and the floor they must reach)
  positions   POSITION_PAGES: the words matched by their text against
              `pdftotext -bbox`'s, both in lines top to bottom and left to
              right: 95th percentile of |dy| between the
              centres of their boxes at most MAX_DY, of |dx| between their
              left edges at most MAX_DX (CSS px at zoom 100 are points)
  line ends   on every page Chromium reads, the lines of justified
              paragraphs (in `pdftotext -bbox-layout`'s blocks of prose,
              the lines that end at the block's right edge, where most
              do) with at least LINE_WORDS words: the right edge of the line's last word in Chromium
              within MAX_LINE_END of the line's length of the page's
  links       on every page Chromium reads, the distinct hrefs are the
              http, https, ftp and mailto URIs `pdfinfo -url` gives for
              the page, but those LINKS_OVER_NO_TEXT names (figures
              printed for POSITION_PAGES)

Chromium reads every page of a document up to CHROMIUM_PAGES (20, or 200
with TESSALY_ALL_PAGES=1: the whole corpus, about 250 pages), BATCH_PAGES
page files of one document or more per run (a run takes some 5 s to
start), half as many runs at once as there are processors: about a minute
on 8. Prints a line per document and
check.

Exit status: 0 passed, 1 failed, 77 skipped (a reader is not installed).

usage: check_html.py HTML_PAGE CORPUS_DIR
"""
import collections
import concurrent.futures
import dataclasses
import difflib
import html
import json
import os
import re
import shutil
import sys
import tempfile
import time
import unicodedata
import urllib.parse

import browser
from corpus import DocumentNotes, coverage_line, documents, finish, passwords, require, run

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
HARNESS = "html_harness.html"

READERS = {
    "tidy": "tidy",
    browser.CHROMIUM: "chromium",
    "pdftotext": "poppler-utils",
    "pdfinfo": "poppler-utils",
}

MIN_COVERAGE = 0.99
# Files whose words in Chromium fall short of MIN_COVERAGE for reasons
# outside the page writer, with the floor they must still reach.
KNOWN_SHORT = {
    "argentina_diputados_voting_record.pdf": (
        0.955, "its title is drawn four times over at one place: `pdftotext -raw` counts it four times, "
               "the page (as `pdftotext -bbox`) once"),
    "pdffill-demo.pdf": (
        0.915, "\"Rotation\" is drawn twice letter by letter along a slant: vertical text, which the page "
               "leaves out"),
    "vertical_header.pdf": (0.915, "rotated column headers, which the page leaves out"),
}

# The characters a line's first word may be to make it a list item (when
# a blank follows): the page shows a list marker in its place.
BULLETS = {chr(c) for c in (1, 2, 3, 4, 128, 149, 150, 0x2022, 0x2023, 0x2043, 0x2219, 0x25A0, 0x25AA, 0x25AB,
                            0x25CF, 0x25E6, 0xF0A7, 0xF0B7)}

# Chromium reads the first CHROMIUM_PAGES pages of a document (all but
# reportlab-userguide's later pages; all with TESSALY_ALL_PAGES=1), and the
# pages of POSITION_PAGES.
CHROMIUM_PAGES = 200 if os.environ.get("TESSALY_ALL_PAGES") == "1" else 20
BATCH_PAGES = 30

# (file, page): the pages whose word positions and links are compared.
POSITION_PAGES = (("eu-001.pdf", 1), ("scotus-transcript-p1.pdf", 1),
                  ("reportlab-userguide.pdf", 6), ("reportlab-userguide.pdf", 12))
PERCENTILE = 0.95
MAX_DY = 4.0    # px, between the centres of a word's boxes
MAX_DX = 16.0   # px, between their left edges

# Lines of justified paragraphs: in a block of prose (no gap between words
# as wide as the line is high), the lines ending within JUSTIFIED_SLACK
# points of the block's right edge, when there are at least
# JUSTIFIED_LINES of them and they are at least half the block's lines;
# each of them of at least LINE_WORDS words must end within MAX_LINE_END
# of its length of the page's end.
JUSTIFIED_LINES = 3
JUSTIFIED_SLACK = 1.0   # pt
LINE_WORDS = 3
MAX_LINE_END = 0.02

LINK_SCHEMES = ("http", "https", "ftp", "mailto")
# (file, page) to the URIs of links with no text under them, and why.
LINKS_OVER_NO_TEXT = {
    ("pdffill-demo.pdf", 6): ({"http://www.pdfill.com"},
                              "its six links to it lie over drawings: no word starts inside them"),
}

# What tidy says of every page file, and why it is the template's: the
# template has no DOCTYPE (Chromium must lay the page out in quirks mode),
# wraps the page in <nobr><nowrap> (neither is HTML 4; tidy closes <nobr>
# at the first <div> and reopens it where text follows), writes the page
# picture as <img ...></img> without alt text, gives each line's div and
# span an id of its position and size (repeated wherever lines share them),
# and writes a bullet line as <li type="square"> inside the line's span
# (tidy closes the span and div and opens a list around it).
TEMPLATE_WARNINGS = tuple(re.compile(p) for p in (
    r"missing <!DOCTYPE> declaration",
    r"<nowrap> is not recognized!",
    r"discarding unexpected </?nowrap>",
    r"<nobr> is not approved by W3C",
    r"missing </nobr> before <(div|li)>",
    r"inserting implicit <(nobr|ul|span)>",
    r"trimming empty <nobr>",
    r"discarding unexpected </nobr>",
    r"replacing unexpected img with </img>",
    r"discarding unexpected </img>",
    r'<img> lacks "alt" attribute',
    r'<img> proprietary attribute value "absbottom"',
    r'<(span|div)> anchor "[^"]*" already defined',
    r"missing </(span|div)> before <li>",
    r"missing </ul> before </div>",
))
# Faults seen in trials of the writer, named as such in the report
# (anything outside TEMPLATE_WARNINGS fails as well).
NEVER = tuple(re.compile(p) for p in (
    r"unescaped & or unknown entity",
    r"missing </a>",
    r"discarding unexpected </(a|span|div)>",
    r"<a> escaping malformed URI reference",
    r"<a> illegal characters found in URI",
    r"quote mark",
    r'attribute "[^"]*" (lacks value|has invalid value)',
))
TIDY_MESSAGE = re.compile(r"^line \d+ column \d+ - (Warning|Error): (.*)$")


def password_args(password):
    return ["-upw", password] if password else []


@dataclasses.dataclass
class Document(DocumentNotes):
    name: str
    src: str
    password: str
    pages: int
    folder: str = ""
    read: tuple = ()                  # the pages Chromium reads
    reports: dict = dataclasses.field(default_factory=dict)   # page -> the harness's report
    lines: list = dataclasses.field(default_factory=list)     # (check, line, problems)


def page_file(page):
    return f"page_{page:03d}.html"


def page_count(src, password):
    r = run(["pdfinfo"] + password_args(password) + [src])
    if r.returncode != 0:
        return None
    m = re.search(rb"^Pages:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else None


# ---- html_page and tidy ---------------------------------------------------------------

def convert(tool, doc, work):
    """html_page over the whole document; True when it wrote every page file."""
    doc.folder = os.path.join(work, doc.stem)
    args = [tool, doc.src, "1", str(doc.pages), doc.folder] + ([doc.password] if doc.password else [])
    r = run(args)
    if r.returncode != 0:
        doc.note("html_page", f"status {r.returncode}",
                 [f"status {r.returncode}: {(r.stdout + r.stderr).decode(errors='replace').strip()[:300]}"])
        return False
    missing = [p for p in range(1, doc.pages + 1) if not os.path.isfile(os.path.join(doc.folder, page_file(p)))]
    if missing:
        doc.note("html_page", f"{len(missing)} page files missing", [f"no page file for page {missing[0]}"])
        return False
    doc.note("html_page", f"{doc.pages} page files")
    return True


def tidy_messages(path):
    """tidy's warnings and errors of one page file (its exit status is 2
    for the template's <nowrap> alone, so the messages decide)."""
    r = run(["tidy", "-q", "-e", "--doctype", "loose", path])
    found = []
    for line in r.stderr.decode("utf-8", errors="replace").splitlines():
        m = TIDY_MESSAGE.match(line.strip())
        if m:
            found.append(m.group(2))
    return found


def check_tidy(doc):
    counts = collections.Counter()
    problems = []
    for page in range(1, doc.pages + 1):
        for message in tidy_messages(os.path.join(doc.folder, page_file(page))):
            fault = any(p.search(message) for p in NEVER)
            if not fault and any(p.search(message) for p in TEMPLATE_WARNINGS):
                counts["template"] += 1
            else:
                counts["fault" if fault else "other"] += 1
                if len(problems) < 5:
                    problems.append(f"page {page}: {message}" + (" (a fault seen before)" if fault else ""))
    line = f"{counts['template']} warnings of the template"
    for kind in ("fault", "other"):
        if counts[kind]:
            line += f", {counts[kind]} {'faults' if kind == 'fault' else 'others'}"
    doc.note("tidy", line, problems)


# ---- Chromium ---------------------------------------------------------------------------

def chosen_pages(doc):
    pages = set(range(1, min(doc.pages, CHROMIUM_PAGES) + 1))
    pages |= {page for name, page in POSITION_PAGES if name == doc.name and page <= doc.pages}
    return tuple(sorted(pages))


def read_batch(server, items):
    """Chromium's run over some pages ((document, page) pairs): the
    harness's report of each goes to its document; returns None, or the
    error."""
    query = ",".join(f"{doc.stem}/{page_file(page)}" for doc, page in items)
    try:
        dom = browser.dump_dom(server.url(f"{HARNESS}?pages={urllib.parse.quote(query, safe='/,')}"))
    except RuntimeError as e:
        return str(e)
    text = browser.pre_text(dom, "out")
    if not text:
        return "the harness wrote no report"
    for (doc, page), report in zip(items, json.loads(text)):
        doc.reports[page] = report
    return None


def check_chromium(doc, errors):
    problems = list(errors)
    quirks = 0
    empty_links = 0
    for page in doc.read:
        report = doc.reports.get(page)
        if report is None:
            continue
        if report.get("error"):
            problems.append(f"page {page}: {report['error']}")
            continue
        if report["compatMode"] == "BackCompat":
            quirks += 1
        else:
            problems.append(f"page {page}: compatMode {report['compatMode']}")
        for link in report["links"]:
            if not link["text"].strip():
                empty_links += 1
                problems.append(f"page {page}: <a href=\"{link['href']}\"> has no text")
    links = sum(len(r.get("links", ())) for r in doc.reports.values())
    doc.note("Chromium", f"{len(doc.reports)} of {len(doc.read)} pages read, {quirks} BackCompat, "
                         f"{links} links, {empty_links} without text", problems[:5])


# ---- words ----------------------------------------------------------------------------------

def normalise(text):
    """NFKC, without what the writer drops (code points below 32 but
    whitespace, surrogates)."""
    text = unicodedata.normalize("NFKC", text)
    return "".join(c for c in text if (c >= " " or c in "\t\n\r\f") and not "\ud800" <= c <= "\udfff")


def words(text):
    return collections.Counter(normalise(text).split())


def reference_pages(doc):
    """`pdftotext -raw`'s text of each page (index 0 is page 1)."""
    r = run(["pdftotext", "-raw", "-q", "-enc", "UTF-8"] + password_args(doc.password) + [doc.src, "-"])
    return r.stdout.decode("utf-8", errors="replace").split("\f")


def coverage(expected, ours):
    total = sum(expected.values())
    if total == 0:
        return 1.0
    return sum(min(n, ours[w]) for w, n in expected.items()) / total


def check_words(doc):
    pages = [p for p in doc.read if p in doc.reports and "words" in doc.reports[p]]
    if not pages:
        return
    reference = reference_pages(doc)
    expected = collections.Counter()
    for p in pages:
        if p - 1 < len(reference):
            expected += words(reference[p - 1])
    ours = collections.Counter()
    markers = 0
    for p in pages:
        ours += words(" ".join(w[0] for w in doc.reports[p]["words"]))
        markers += doc.reports[p]["bullets"]
    # Each list marker stands for a bullet character of the reference.
    for bullet in sorted(BULLETS & set(expected), key=lambda b: -expected[b]):
        taken = min(markers, max(0, expected[bullet] - ours[bullet]))
        ours[bullet] += taken
        markers -= taken
    share = coverage(expected, ours)
    floor, reason = KNOWN_SHORT.get(doc.name, (MIN_COVERAGE, None))
    line, problem = coverage_line(share, floor, reason, MIN_COVERAGE)
    total = sum(expected.values())
    missing = expected - ours
    detail = []
    if problem:
        detail = [problem + ": missing " + ", ".join(f"{w!r}x{n}" for w, n in missing.most_common(8))]
    doc.note("words", f"{line} of {total} on {len(pages)} pages", detail)


# ---- positions and links ----------------------------------------------------------------------

BBOX_WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')


def bbox_words(doc, page):
    r = run(["pdftotext", "-bbox", "-q", "-enc", "UTF-8", "-f", str(page), "-l", str(page)]
            + password_args(doc.password) + [doc.src, "-"])
    text = r.stdout.decode("utf-8", errors="replace")
    return [(normalise(html.unescape(m.group(5))), *map(float, m.groups()[:4])) for m in BBOX_WORD.finditer(text)]


def percentile(values, share):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def in_lines(boxes):
    """Words (text, x_min, y_min, x_max, y_max) top to bottom in lines, each
    line left to right: a word joins the line whose first word's centre is
    within half that word's height of its own. The page writer's order and
    pdftotext's differ where a page has columns or tables, and a heading
    repeated over two tables then pairs with the wrong one."""
    lines = []
    for word in sorted(boxes, key=lambda w: (w[2] + w[4]) / 2):
        centre = (word[2] + word[4]) / 2
        if lines:
            first = lines[-1][0]
            if abs(centre - (first[2] + first[4]) / 2) <= (first[4] - first[2]) / 2:
                lines[-1].append(word)
                continue
        lines.append([word])
    return [w for line in lines for w in sorted(line, key=lambda w: w[1])]


def match_words(reference, ours):
    """Pairs of (reference word, our word) matched by their text, both in
    lines (in_lines): the longest common subsequences difflib finds."""
    reference, ours = in_lines(reference), in_lines(ours)
    matcher = difflib.SequenceMatcher(None, [w[0] for w in reference], [w[0] for w in ours], autojunk=False)
    return [(reference[block.a + k], ours[block.b + k])
            for block in matcher.get_matching_blocks() for k in range(block.size)]


def check_positions(doc, page):
    report = doc.reports.get(page)
    if not report or "words" not in report:
        return
    reference = bbox_words(doc, page)
    ours = [(normalise(w[0]), *w[1:]) for w in report["words"]]
    pairs = match_words(reference, ours)
    dy = [abs((r[2] + r[4]) / 2 - (o[2] + o[4]) / 2) for r, o in pairs]
    dx = [abs(r[1] - o[1]) for r, o in pairs]
    p_dy, p_dx = percentile(dy, PERCENTILE), percentile(dx, PERCENTILE)
    problems = []
    if not pairs:
        problems.append("no word matched")
    if p_dy > MAX_DY:
        problems.append(f"95th percentile |dy| {p_dy:.1f} px above {MAX_DY:g}")
    if p_dx > MAX_DX:
        problems.append(f"95th percentile |dx| {p_dx:.1f} px above {MAX_DX:g}")
    doc.note(f"positions p{page}", f"{len(pairs)} of {len(reference)} words matched, "
                                   f"95th percentile |dy| {p_dy:.1f} px, |dx| {p_dx:.1f} px", problems)


LAYOUT_ITEM = re.compile(r'<(block|line|word) xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" '
                         r'yMax="([-\d.]+)"[^>]*>(?:(.*?)</word>)?')


def justified_lines(doc, page):
    """The lines of the page's justified paragraphs, but their last: each a
    list of its words (text, x_min, y_min, x_max, y_max) from `pdftotext
    -bbox-layout`."""
    r = run(["pdftotext", "-bbox-layout", "-q", "-enc", "UTF-8", "-f", str(page), "-l", str(page)]
            + password_args(doc.password) + [doc.src, "-"])
    blocks = []
    for m in LAYOUT_ITEM.finditer(r.stdout.decode("utf-8", errors="replace")):
        kind = m.group(1)
        if kind == "block":
            blocks.append([])
        elif kind == "line" and blocks:
            blocks[-1].append([])
        elif kind == "word" and blocks and blocks[-1]:
            blocks[-1][-1].append((normalise(html.unescape(m.group(6))), *map(float, m.groups()[1:5])))
    result = []
    for lines in blocks:
        lines = [line for line in lines if line]
        if not lines or not all(prose(line) for line in lines):
            continue
        edge = max(line[-1][3] for line in lines)
        full = [line for line in lines if edge - line[-1][3] <= JUSTIFIED_SLACK]
        if len(full) >= JUSTIFIED_LINES and len(full) * 2 >= len(lines):
            result += [line for line in full if len(line) >= LINE_WORDS]
    return result


def prose(line):
    """Whether a line's words stand as prose does, no gap between them as
    wide as the line is high (a table's row has wider ones)."""
    return all(b[1] - a[3] < b[4] - b[2] for a, b in zip(line, line[1:]))


def line_end_in(line, ours):
    """Our word (text, left, top, right, bottom) standing for the line's
    last word: the same text, its middle within the line's height of the
    reference's, the nearest one; None when there is none."""
    text, _, top, right, bottom = line[-1]
    middle, height = (top + bottom) / 2, bottom - top
    candidates = [w for w in ours if w[0] == text and abs((w[2] + w[4]) / 2 - middle) <= height]
    return min(candidates, key=lambda w: abs(w[3] - right) + abs((w[2] + w[4]) / 2 - middle), default=None)


def check_line_ends(doc):
    """The right ends of justified lines in Chromium against the page's."""
    problems = []
    checked = worst = 0
    for page in doc.read:
        report = doc.reports.get(page)
        if not report or "words" not in report:
            continue
        lines = justified_lines(doc, page)
        ours = [(normalise(w[0]), *w[1:]) for w in report["words"]]
        for line in lines:
            end = line_end_in(line, ours)
            if end is None:
                continue
            length = line[-1][3] - line[0][1]
            miss = (end[3] - line[-1][3]) / length if length > 0 else 0.0
            checked += 1
            worst = max(worst, abs(miss))
            if abs(miss) > MAX_LINE_END:
                problems.append(f"page {page}: the line \"{' '.join(w[0] for w in line)[:50]}\" ends "
                                f"{miss * 100:+.1f}% of its length from the page's")
    if checked:
        doc.note("line ends", f"{checked - len(problems)} of {checked} justified lines end within "
                              f"{MAX_LINE_END * 100:g}% of the page's, the furthest {worst * 100:.1f}%", problems[:8])


def link_uris(doc):
    """Page number to the set of http/https/ftp/mailto URIs `pdfinfo -url`
    gives for it."""
    r = run(["pdfinfo", "-url"] + password_args(doc.password) + [doc.src])
    result = collections.defaultdict(set)
    for line in r.stdout.decode("utf-8", errors="replace").splitlines()[1:]:
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[0].isdigit():
            uri = parts[2]
            scheme = uri.replace("\t", "").replace("\r", "").replace("\n", "").lstrip().split(":", 1)[0]
            if scheme.lower() in LINK_SCHEMES:
                result[int(parts[0])].add(uri)
    return result


def as_href(uri):
    """The href the writer gives a URI: bytes above 127 and blanks
    percent-encoded (the rest as it is; the attribute's escapes are undone
    by the browser)."""
    return "".join(c if " " < c < "\x7f" else urllib.parse.quote(c, safe="") for c in uri)


def check_links(doc, uris):
    """On every page read: its hrefs are the URIs of its links (figures for
    POSITION_PAGES and the totals)."""
    problems = []
    figures = []
    found = expected_total = 0
    for page in doc.read:
        report = doc.reports.get(page)
        if not report or "links" not in report:
            continue
        untexted = LINKS_OVER_NO_TEXT.get((doc.name, page), (set(), None))[0]
        expected = {as_href(u) for u in uris.get(page, ()) if u not in untexted}
        hrefs = {link["href"] for link in report["links"]}
        found += len(hrefs & expected)
        expected_total += len(expected)
        stray = hrefs - expected
        if stray:
            problems.append(f"page {page}: hrefs not among pdfinfo's URIs: {sorted(stray)[:3]}")
        lost = expected - hrefs
        if lost:
            problems.append(f"page {page}: URIs without a link: {sorted(lost)[:3]}")
        if (doc.name, page) in POSITION_PAGES:
            figures.append(f"p{page} {len(hrefs)} of {len(expected)}")
    line = f"{found} of {expected_total} URIs are hrefs of their page, no others" + \
        (f" ({', '.join(figures)})" if figures else "")
    doc.note("links", line, problems[:5])


# ---- the run ------------------------------------------------------------------------------------

CHECKS = ("html_page", "tidy", "Chromium", "words", "positions", "line", "links")


def order(note):
    check = note[0].split(" ")[0]
    return CHECKS.index(check), note[0]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    require(corpus)
    missing = sorted({package for reader, package in READERS.items() if shutil.which(reader) is None})
    if missing:
        print("skipped: not installed:", ", ".join(missing))
        sys.exit(SKIP)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="html-")
    shutil.copy(os.path.join(HERE, HARNESS), work)
    pw = passwords(corpus)
    docs, left_out = [], []
    for name in documents(corpus):
        src = os.path.join(corpus, name)
        pages = page_count(src, pw.get(name))
        if pages is None:
            left_out.append(name)
        else:
            docs.append(Document(name, src, pw.get(name), pages))
    workers = os.cpu_count() or 2
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        converted = [d for d, ok in zip(docs, pool.map(lambda d: convert(tool, d, work), docs)) if ok]
        tidy_jobs = [pool.submit(check_tidy, d) for d in converted]
        items = []
        for d in converted:
            d.read = chosen_pages(d)
            items += [(d, page) for page in d.read]
        # Chromium takes seconds to start: each run reads many pages, of
        # one document or several.
        batches = [items[i:i + BATCH_PAGES] for i in range(0, len(items), BATCH_PAGES)]
        with browser.Server(work) as server:
            browsed = time.monotonic()
            # Chromium runs several processes of its own: half as many runs as processors.
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, workers // 2)) as chromium:
                outcomes = list(chromium.map(lambda b: (b, read_batch(server, b)), batches))
            browsed = time.monotonic() - browsed
        chromium_errors = collections.defaultdict(list)
        for batch, error in outcomes:
            if error:
                for name in sorted({d.name for d, _ in batch}):
                    chromium_errors[name].append(error)
        for job in tidy_jobs:
            job.result()

        def finish_document(d):
            check_chromium(d, chromium_errors[d.name])
            check_words(d)
            for name, page in POSITION_PAGES:
                if name == d.name:
                    check_positions(d, page)
            check_line_ends(d)
            check_links(d, link_uris(d))

        list(pool.map(finish_document, converted))
    shutil.rmtree(work, ignore_errors=True)

    passed, errors = 0, []
    for name in left_out:
        print(f"{name}: left out: poppler cannot open it")
    for doc in docs:
        print(f"{doc.name}: {doc.pages} pages, Chromium read {len(doc.read)}")
        for check, line, problems in sorted(doc.lines, key=order):
            print(f"{doc.name}: {check}: {line}")
            errors += [f"{doc.name}: {check}: {p}" for p in problems]
            passed += not problems
    pages = sum(len(d.read) for d in docs)
    print(f"Chromium read {pages} pages in {len(batches)} runs in {browsed:.0f} s")
    print(f"run time {time.monotonic() - started:.0f} s with {os.cpu_count()} processors")
    finish(passed, errors, "checks passed")


if __name__ == "__main__":
    main()
