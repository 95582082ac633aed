#!/usr/bin/env python3
"""SLKAGENT end to end: over the shared corpus, in headless Chromium
(driven over --remote-debugging-pipe by cdp.py) and against pdftoppm. The
refusals of bad command lines and inputs and of page files that cannot be
written are test_slkagent.cpp's.

  frame set   every document poppler opens (pdfinfo with the manifest's
              user password): status 0, no output (LEAK_SUPPRESSIONS
              aside); the folder holds the
              navigation files, the thirteen buttons and one page file and
              one picture per page, nothing else; the buttons decode (PIL)
              as one-frame GIF89a of their size (BUTTONS) with at most 16
              colours and a transparent index; each picture decodes at the
              page's size at 150 dpi (1275x1650 Letter, 1240x1754 A4, others
              from the crop box and rotation as the raster device rounds
              them); page N is titled "NAME - page N of PAGES", posts N,
              shows page_N.jpg at the page's size in points and ends with
              the page tail; bookmark.html has a row per page, nav.html's
              lastpage is the page count
  single      the same documents with --single: status 0, no output;
              index.html and one picture per page (the same bytes as the
              frame set's), shown in page order one under the other, the
              tail once at the end
  lists       "--pages=" lists on a three-page document (LISTS): page_N
              is the N-th page listed inside the document, its file and
              picture the same as the whole run's page of that number but
              for its own number (title, setpagenum, picture name);
              bookmark rows and lastpage count only those pages; the
              single form shows the same pictures
  browser     index.html of a three-page document from file:// and from
              http://127.0.0.1: it opens on page 1, titled, with nav's
              buttons and the bookmark's pictures loaded; in frame "nav",
              glp(), gpp(), gfp() and gnp() (the buttons' calls), then a
              click on the bookmark's last row in frame "menu", open the
              right page in frame "text", title the window "NAME - page N
              of 3" and switch the buttons' pictures (dimmed at the ends:
              nav learns the page); the zoom menu set to 150 then zin() makes
              160 in the menu and the page, and every positioned block's
              left and top, every picture's width and height and every
              sized span's font size are 1.6 times what they were at 100
              (within FLOOR_SLACK, font sizes within SIZE_SLACK); a page
              opened next takes 160 at once;
              no script throws an exception that nothing catches
  ink         SCREENSHOT_PAGES: the frame set's page_N.html of each
              (converted alone, a page differs only in its numbers, which
              are not drawn: see lists) shot in a viewport of the page's
              size in points (rounded up) against `pdftoppm -r 72`: the
              share of the reference's dark pixels (grey < DARK) with ink
              of the shot within NEAR pixels (recall) and the reverse
              (precision) at least MIN_RECALL and MIN_PRECISION, both
              cropped to the smaller size; with TESSALY_ALL_PAGES=1
              every page of every document is shot as well, and the
              means of recall and precision over all pages shot must
              reach MIN_RECALL and MIN_PRECISION (each page's figures
              printed)
  rules       RULES_PAGE: every thin horizontal run of ink of the
              reference at least RULE_LENGTH long shows in the shot within
              NEAR rows over RULE_COVER of its length, as dark as the
              reference's ink (grey < DARK: the picture is drawn at 150 dpi
              and scaled down, and its thin rules are drawn a point across
              so that they stay dark)
  headers     HEADERS_PAGE: the reference's ink in the boxes of its
              rotated words (`pdftotext -bbox`: taller than wide) has
              ink of the shot within NEAR pixels (recall at least
              MIN_RECALL): the page's text leaves rotated text to the
              picture

Prints a line per document and check, the figures of the browser and of
the screenshots; about a minute on two processors (the agent runs at once,
two Chromium instances at once).

Exit status: 0 passed, 1 failed, 77 skipped (a reader is not installed).

usage: check_slkagent.py SLKAGENT CORPUS_DIR
"""
import concurrent.futures
import dataclasses
import io
import math
import os
import re
import shutil
import sys
import tempfile
import time

import browser
import cdp
from corpus import DocumentNotes, Notes, documents, finish, page_boxes, passwords, require, run, selected, selection, shown

try:
    from PIL import Image, ImageChops, ImageFilter
except ImportError:
    Image = None

SKIP = 77

READERS = {
    cdp.CHROMIUM: "chromium",
    "pdftoppm": "poppler-utils",
    "pdfinfo": "poppler-utils",
    "pdftotext": "poppler-utils",
}

# ---- what the agent writes -------------------------------------------------------

BUTTON_SIZE = (16, 16)   # pixels
PAGE_BUTTON_SIZE = (18, 18)
BUTTONS = {name: BUTTON_SIZE for name in (
    "dfirst.gif", "efirst.gif", "dprev.gif", "eprev.gif", "dnext.gif", "enext.gif", "dlast.gif", "elast.gif",
    "dminus.gif", "eminus.gif", "dplus.gif", "eplus.gif")}
BUTTONS["page.gif"] = PAGE_BUTTON_SIZE
MAX_BUTTON_COLOURS = 16
NAVIGATION_FILES = ("index.html", "nav.html", "func.js", "bookmark.html")

PICTURE_DPI = 150
POINTS_PER_INCH = 72
# Points: how far a page side may be from the figure we have of it.
# `pdftotext -bbox` gives the media box to six decimals, taken as exact;
# pdfinfo gives the crop box to six significant digits (vertical_header's
# last page is 612.0002 points wide: "612"; its picture tags say 613).
EXACT = 0
SIGNIFICANT_DIGITS = 6

# ---- page lists ----------------------------------------------------------------------

LIST_DOCUMENT = "us-030.pdf"
LIST_PAGES = 3
# "--pages=" value to the pages of a three-page document it converts, in
# order.
LISTS = (("3,1", (3, 1)), ("1,99", (1,)), ("1-2000000000", (1, 2, 3)))

# ---- browser -------------------------------------------------------------------------

BROWSER_DOCUMENT = "eu-001.pdf"   # three pages
# The buttons' calls in frame "nav" and a click on a row of the bookmark
# in frame "menu", in order, each with the page it opens (-1: the last,
# -2: the one before it; {row} is that page's row, from 0).
STEPS = (("nav", "glp()", -1), ("nav", "gpp()", -2), ("nav", "gfp()", 1), ("nav", "gnp()", 2),
         ("menu", "document.links[{row}].click()", -1))
MENU_ZOOM = 150        # percent, chosen in the zoom menu
ZOOMED = 160           # percent, after zin()
ZOOM_FACTOR = ZOOMED / 100
FLOOR_SLACK = 1.0      # px: func.js rounds picture sizes down to whole pixels
SIZE_SLACK = 0.051     # px: and font sizes to a tenth of a pixel
# What the page frame's elements measure: every positioned block (its
# computed left and top), every named picture, every span with a size of
# its own, and the page's zoom.
GEOMETRY = """(function () {
    var r = {divs: [], imgs: [], spans: [], zoom: zoomlevel}, i, all;
    all = document.getElementsByTagName('div');
    for (i = 0; i < all.length; i++)
        if (all[i].id) {
            var s = getComputedStyle(all[i]);
            r.divs.push([parseFloat(s.left), parseFloat(s.top)]);
        }
    all = document.getElementsByTagName('img');
    for (i = 0; i < all.length; i++)
        if (all[i].name)
            r.imgs.push([all[i].width, all[i].height]);
    all = document.getElementsByTagName('span');
    for (i = 0; i < all.length; i++)
        if (all[i].id && all[i].style.fontSize)
            r.spans.push([parseFloat(getComputedStyle(all[i]).fontSize)]);
    return r;
})()"""
NAV_STATE = """(function () {
    var r = {page: curpage, last: lastpage, zoom: curzoom,
             menu: document.zoomfield.zoomlevel.value, images: {}};
    for (var i = 0; i < document.images.length; i++) {
        var img = document.images[i];
        r.images[img.name] = [img.src.replace(/^.*\\//, ''), img.complete ? img.naturalWidth : 0];
    }
    return r;
})()"""
# The buttons' pictures on a page: dimmed where the button has no use.
BUTTON_NAMES = (("rf", "first"), ("pp", "prev"), ("np", "next"), ("rl", "last"))

# ---- screenshots ---------------------------------------------------------------------

SCREENSHOT_PAGES = (("eu-001.pdf", 1), ("us-030.pdf", 1), ("scotus-transcript-p1.pdf", 1), ("schools.pdf", 1),
                    ("reportlab-userguide.pdf", 6))
RULES_PAGE = ("eu-001.pdf", 1)
HEADERS_PAGE = ("vertical_header.pdf", 1)
# Every page of the corpus is shot too (see ink).
ALL_PAGES = os.environ.get("TESSALY_ALL_PAGES") == "1"
DARK = 160             # grey below this is ink
NEAR = 2               # px: ink this close counts
MIN_RECALL = 0.95
MIN_PRECISION = 0.95
RULE_LENGTH = 100      # px: a horizontal run of ink this long is a rule
RULE_THIN = 3          # px: a rule has no ink this far above and below over most of it
RULE_COVER = 0.90      # share of a rule's columns that must show
ROTATED_RATIO = 2      # a rotated word's box is this many times taller than wide
ROTATED_LETTERS = 3    # ... and has at least this many letters


def text_of(stream):
    return stream.decode("utf-8", errors="replace")


@dataclasses.dataclass
class Page:
    width: float    # points, as shown (after the page's rotation)
    height: float
    doubt: float    # points either way


@dataclasses.dataclass
class Document(DocumentNotes):
    name: str
    src: str
    password: str
    pages: list     # Page per page
    lines: list = dataclasses.field(default_factory=list)   # (check, line, problems)


def page_sizes(src, password):
    """The pages' sizes in points as shown (the crop box, turned by the
    page's rotation), or None when poppler cannot open the document. The
    crop box of pdfinfo is made exact by the media box of `pdftotext -bbox`
    where the two agree."""
    info = page_boxes(src, password)
    if info is None:
        return None
    upw = ["-upw", password] if password else []
    boxes = text_of(run(["pdftotext", "-bbox", "-q"] + upw + [src, "-"]).stdout)
    media = [(float(w), float(h)) for w, h in re.findall(r'<page width="([\d.]+)" height="([\d.]+)">', boxes)]
    pages = []
    for n, (w, h, degrees) in enumerate(info[1], 1):
        size, doubt = (w, h), max(rough(w), rough(h))
        if n <= len(media) and all(abs(a - b) <= rough(b) for a, b in zip(media[n - 1], size)):
            size, doubt = media[n - 1], EXACT
        pages.append(Page(*shown(*size, degrees), doubt))
    return pages


def rough(value):
    """Half a unit of the last digit pdfinfo prints of value."""
    return 0.5 * 10 ** (math.floor(math.log10(max(abs(value), 1))) + 1 - SIGNIFICANT_DIGITS)


def sides(points, doubt, rounded):
    """The values rounded(x) takes for x within doubt of points."""
    return {rounded(points - doubt), rounded(points), rounded(points + doubt)}


def pixel_sides(points, doubt):
    """The sides in pixels a page side may have at 150 dpi: the raster
    device rounds to the nearest."""
    scale = PICTURE_DPI / POINTS_PER_INCH
    return sides(points * scale, doubt * scale, lambda x: int(x + 0.5))


def point_sides(points, doubt):
    """The sides in CSS pixels the page file may give the picture: the
    page's side in points rounded up."""
    return sides(points, doubt, math.ceil)


def page_name(number, ext):
    return f"page_{number:03d}.{ext}"


# What a sanitizer build's leak checker adds to the error stream at exit
# when it was given suppressions (and not print_suppressions=0): not the
# agent's.
LEAK_SUPPRESSIONS = re.compile(rb"-+\nSuppressions used:\n.*?\n-+\n\n?", re.S)


def agent(tool, args):
    r = run([tool] + args)
    r.stderr = LEAK_SUPPRESSIONS.sub(b"", r.stderr)
    return r


def conversion_args(doc, dest, extra=()):
    return [f"--src={doc.src}", f"--dest={dest}"] + ([f"--pswd={doc.password}"] if doc.password else []) + \
        list(extra)


def status_problems(r):
    problems = []
    if r.returncode != 0:
        problems.append(f"status {r.returncode}")
    output = (text_of(r.stdout) + text_of(r.stderr)).strip()
    if output:
        problems.append(f"printed {output[:300]!r}")
    return problems


# ---- the files of a run -------------------------------------------------------------------

def check_buttons(folder):
    """Problems of the thirteen button pictures."""
    problems = []
    for name, size in BUTTONS.items():
        path = os.path.join(folder, name)
        try:
            with open(path, "rb") as f:
                head = f.read(13)
            with Image.open(path) as im:
                im.load()
                frames = getattr(im, "n_frames", 1)
                transparent = "transparency" in im.info
                got = im.size
        except Exception as e:   # PIL raises many kinds
            problems.append(f"{name} does not decode: {e}")
            continue
        colours = 2 << (head[10] & 7) if len(head) > 10 and head[10] & 0x80 else 0
        if head[:6] != b"GIF89a":
            problems.append(f"{name} is not GIF89a")
        if got != size:
            problems.append(f"{name} is {got[0]}x{got[1]}, not {size[0]}x{size[1]}")
        if frames != 1:
            problems.append(f"{name} has {frames} frames")
        if not transparent:
            problems.append(f"{name} has no transparent index")
        if not 0 < colours <= MAX_BUTTON_COLOURS:
            problems.append(f"{name} has a colour table of {colours}")
    return problems


def check_picture(path, page):
    """Problems of one page picture: it decodes at the page's size at 150 dpi."""
    try:
        with Image.open(path) as im:
            size = im.size
            fmt = im.format
            # Decoded at an eighth of its size: every byte read, quickly.
            im.draft("RGB", (max(1, size[0] // 8), max(1, size[1] // 8)))
            im.load()
    except Exception as e:
        return [f"{os.path.basename(path)} does not decode: {e}"]
    problems = []
    if fmt != "JPEG":
        problems.append(f"{os.path.basename(path)} is {fmt}, not JPEG")
    across, down = pixel_sides(page.width, page.doubt), pixel_sides(page.height, page.doubt)
    if size[0] not in across or size[1] not in down:
        problems.append(f"{os.path.basename(path)} is {size[0]}x{size[1]}, the page {page.width:g}x{page.height:g} "
                        f"pt wants {sorted(across)}x{sorted(down)}")
    return problems


def read(path):
    with open(path, "rb") as f:
        return f.read()


PICTURE_TAG = re.compile(r'<img name="_(\d+):(\d+)" src="(page_\d+\.jpg)" height="(\d+)" width="(\d+)"')
PICTURE_TOP = re.compile(r'<div class="pos" id="_0:0" style="top:(-?\d+)">\n<img ')
TAIL = "</nowrap></nobr>\n</body>\n</html>\n"


def picture_problem(tag, number, page):
    """The problem of a page's picture tag (name, src, height and width
    as PICTURE_TAG reads them): it shows page_NUMBER.jpg at the page's size
    in points, rounded up, and names that size for func.js."""
    want = page_name(number, "jpg")
    name_h, name_w, src, h, w = tag
    down, across = point_sides(page.height, page.doubt), point_sides(page.width, page.doubt)
    if src != want or int(h) not in down or int(w) not in across or (name_h, name_w) != (h, w):
        return (f"picture tag name _{name_h}:{name_w} {src} {w}x{h}, not {want} at "
                f"{'/'.join(map(str, sorted(across)))}x{'/'.join(map(str, sorted(down)))}")
    return None


def check_page_file(folder, doc, number, source_page, count):
    """Problems of page_NUMBER.html showing source_page of count pages."""
    name = page_name(number, "html")
    text = text_of(read(os.path.join(folder, name)))
    problems = []
    title = f'var pagetitle="{doc.name} - page {number} of {count}";'
    if title not in text:
        problems.append(f"{name} is not titled {title!r}")
    if f'onload="setpagenum({number})"' not in text:
        problems.append(f"{name} does not post page {number}")
    if not text.endswith(TAIL) or text.count("</html>") != 1:
        problems.append(f"{name} does not end with the page tail, once")
    tags = PICTURE_TAG.findall(text)
    if len(tags) != 1 or PICTURE_TOP.findall(text) != ["0"]:
        problems.append(f"{name} has {len(tags)} picture tags, at {PICTURE_TOP.findall(text)}")
    else:
        problem = picture_problem(tags[0], number, doc.pages[source_page - 1])
        if problem:
            problems.append(f"{name}: {problem}")
    return problems


BOOKMARK_ROW = re.compile(r'<a href="(page_\d+\.html)" target="text">Page&nbsp;(\d+)</a>')


def check_frame_set(folder, doc, pages):
    """Problems of a frame-set folder that shows pages (page numbers of
    the document, in the order converted)."""
    count = len(pages)
    expected = set(BUTTONS) | set(NAVIGATION_FILES)
    expected |= {page_name(n, ext) for n in range(1, count + 1) for ext in ("html", "jpg")}
    found = set(os.listdir(folder))
    problems = []
    if found != expected:
        missing, extra = sorted(expected - found), sorted(found - expected)
        problems.append(f"files missing {missing[:4]}, extra {extra[:4]}")
    problems += check_buttons(folder)
    for number, source in enumerate(pages, 1):
        picture = os.path.join(folder, page_name(number, "jpg"))
        if os.path.isfile(picture):
            problems += check_picture(picture, doc.pages[source - 1])
        if os.path.isfile(os.path.join(folder, page_name(number, "html"))):
            problems += check_page_file(folder, doc, number, source, count)
    bookmark = os.path.join(folder, "bookmark.html")
    if os.path.isfile(bookmark):
        rows = BOOKMARK_ROW.findall(text_of(read(bookmark)))
        want = [(page_name(n, "html"), f"{n:03d}") for n in range(1, count + 1)]
        if rows != want:
            problems.append(f"bookmark.html rows {rows[:3]}... ({len(rows)}), not page_001 to {count:03d}")
    nav = os.path.join(folder, "nav.html")
    if os.path.isfile(nav):
        last = re.search(r"var lastpage=(\d+);", text_of(read(nav)))
        if not last or int(last.group(1)) != count:
            problems.append(f"nav.html lastpage {last.group(1) if last else None}, not {count}")
    return problems


def check_single(folder, doc, pages, frame_set):
    """Problems of a single-file folder that shows pages; its pictures are
    the same bytes as those of the frame set's folder."""
    count = len(pages)
    expected = {"index.html"} | {page_name(n, "jpg") for n in range(1, count + 1)}
    found = set(os.listdir(folder))
    problems = []
    if found != expected:
        problems.append(f"files missing {sorted(expected - found)[:4]}, extra {sorted(found - expected)[:4]}")
    index = os.path.join(folder, "index.html")
    if os.path.isfile(index):
        text = text_of(read(index))
        if not text.endswith(TAIL) or text.count("</html>") != 1:
            problems.append("index.html does not end with the page tail, once")
        tags = PICTURE_TAG.findall(text)
        if len(tags) != count:
            problems.append(f"index.html shows {len(tags)} pictures, not {count}")
        # The pages one under the other: each picture's top is the sum of
        # the heights above it.
        tops = [int(t) for t in PICTURE_TOP.findall(text)]
        want = [sum(int(tag[3]) for tag in tags[:k]) for k in range(len(tags))]
        if tops != want:
            problems.append(f"index.html's pictures at tops {tops[:4]}..., not {want[:4]}...")
        for number, (tag, source) in enumerate(zip(tags, pages), 1):
            problem = picture_problem(tag, number, doc.pages[source - 1])
            if problem:
                problems.append(f"index.html: {problem}")
        if f"<title>{doc.name}</title>" not in text:
            problems.append(f"index.html is not titled {doc.name}")
    for number, source in enumerate(pages, 1):
        picture = os.path.join(folder, page_name(number, "jpg"))
        if not os.path.isfile(picture):
            continue
        problems += check_picture(picture, doc.pages[source - 1])
        twin = os.path.join(frame_set, page_name(number, "jpg"))
        if os.path.isfile(twin) and read(twin) != read(picture):
            problems.append(f"{page_name(number, 'jpg')} differs from the frame set's")
    return problems


def convert_document(tool, doc, work):
    """Both forms of the whole document."""
    everything = list(range(1, len(doc.pages) + 1))
    frame_set = os.path.join(work, "frames", doc.stem)
    r = agent(tool, conversion_args(doc, frame_set))
    problems = status_problems(r)
    if os.path.isdir(frame_set):
        problems += check_frame_set(frame_set, doc, everything)
    doc.note("frame set", f"{len(doc.pages)} pages, {count_files(frame_set)} files", problems[:6])

    single = os.path.join(work, "single", doc.stem)
    r = agent(tool, conversion_args(doc, single, ["--single"]))
    problems = status_problems(r)
    if os.path.isdir(single):
        problems += check_single(single, doc, everything, frame_set)
    doc.note("single", f"index.html and {count_files(single) - 1} pictures", problems[:6])


def count_files(folder):
    return len(os.listdir(folder)) if os.path.isdir(folder) else 0


# ---- page lists ------------------------------------------------------------------------------

NUMBERED = (
    (re.compile(r' - page \d+ of \d+";'), lambda n, c: f' - page {n} of {c}";'),
    (re.compile(r"setpagenum\(\d+\)"), lambda n, c: f"setpagenum({n})"),
    (re.compile(r'src="page_\d+\.jpg"'), lambda n, c: f'src="{page_name(n, "jpg")}"'),
)


def renumbered(text, number, count):
    """A page file's text as page number of count would have it."""
    for pattern, replacement in NUMBERED:
        text = pattern.sub(replacement(number, count), text)
    return text


def check_lists(tool, doc, work):
    """Each list in both forms against the whole run's frame set."""
    whole = os.path.join(work, "frames", doc.stem)
    if len(doc.pages) != LIST_PAGES:
        doc.note("lists", "not run", [f"LISTS are made for {LIST_PAGES} pages, not {len(doc.pages)}"])
        return
    for value, pages in LISTS:
        folder = os.path.join(work, "lists", doc.stem + "-" + value)
        r = agent(tool, conversion_args(doc, folder, [f"--pages={value}"]))
        problems = status_problems(r)
        if os.path.isdir(folder):
            problems += check_frame_set(folder, doc, pages)
            for number, source in enumerate(pages, 1):
                ours = os.path.join(folder, page_name(number, "html"))
                theirs = os.path.join(whole, page_name(source, "html"))
                if not (os.path.isfile(ours) and os.path.isfile(theirs)):
                    continue
                if text_of(read(ours)) != renumbered(text_of(read(theirs)), number, len(pages)):
                    problems.append(f"{page_name(number, 'html')} is not page {source} of the whole run")
                if read(os.path.join(folder, page_name(number, "jpg"))) != \
                        read(os.path.join(whole, page_name(source, "jpg"))):
                    problems.append(f"{page_name(number, 'jpg')} is not the picture of page {source}")
        single = folder + "-single"
        r = agent(tool, conversion_args(doc, single, [f"--pages={value}", "--single"]))
        problems += status_problems(r)
        if os.path.isdir(single):
            problems += check_single(single, doc, pages, folder)
        shown = ", ".join(f"page_{n:03d} = page {p}" for n, p in enumerate(pages, 1))
        doc.note(f"list {value}", f"{len(pages)} pages: {shown}", problems[:6])


# ---- browser ---------------------------------------------------------------------------------

class Steps(Notes):
    """Problems and figures of one browser session."""

    def __init__(self, label):
        self.label = label
        self.lines = []       # (check, line, problems)


def buttons_problem(state, page, last):
    """The buttons' pictures on page of last: first and previous dimmed on
    the first page, next and last on the last."""
    wrong = []
    for name, shape in BUTTON_NAMES:
        dimmed = page <= 1 if shape in ("first", "prev") else page >= last
        want = ("d" if dimmed else "e") + shape + ".gif"
        got = state["images"].get(name, ["?"])[0]
        if got != want:
            wrong.append(f"{name} shows {got}, not {want}")
    return "; ".join(wrong)


def scaled_problems(before, after):
    """Problems and a figure: every measure of after is ZOOM_FACTOR times
    the one of before (within FLOOR_SLACK, font sizes within SIZE_SLACK)."""
    problems, worst = [], 0.0
    for kind in ("divs", "imgs", "spans"):
        slack = SIZE_SLACK if kind == "spans" else FLOOR_SLACK
        if len(before[kind]) != len(after[kind]) or not before[kind]:
            problems.append(f"{len(before[kind])} {kind} at 100%, {len(after[kind])} at {ZOOMED}%")
            continue
        for b, a in zip(before[kind], after[kind]):
            for x, y in zip(b, a):
                miss = abs(y - x * ZOOM_FACTOR)
                worst = max(worst, miss)
                if miss > slack and len(problems) < 4:
                    problems.append(f"a {kind[:-1]} measure {x:g} became {y:g}, not {x * ZOOM_FACTOR:g}")
    figure = ", ".join(f"{len(before[k])} {k}" for k in ("divs", "imgs", "spans"))
    return problems, f"{figure} against {ZOOM_FACTOR:g} times their measures at 100% (largest miss {worst:.2f} px)"


def browse(tab, url, doc, steps):
    """The frame set of doc at url."""
    name, count = doc.name, len(doc.pages)
    title = lambda n: f"{name} - page {n} of {count}"   # noqa: E731
    started = time.monotonic()
    tab.navigate(url)
    try:
        tab.wait_for(lambda: tab.evaluate("document.title") == title(1), what="the first page's title")
    except cdp.CdpError as e:
        steps.note("open", "index.html", [f"{e}: the title is {tab.evaluate('document.title')!r}"])
        return
    state = tab.evaluate(NAV_STATE, frame="nav")
    problems = []
    if not (tab.frame_url("text") or "").endswith("/" + page_name(1, "html")):
        problems.append(f"\"text\" shows {tab.frame_url('text')}")
    unloaded = [n for n, (_, w) in state["images"].items() if w != BUTTON_SIZE[0]]
    if unloaded:
        problems.append(f"nav's pictures {unloaded} did not load")
    rows = tab.evaluate("[document.links.length, Array.prototype.every.call(document.images, "
                        "function (i) { return i.complete && i.naturalWidth == %d; })]" % PAGE_BUTTON_SIZE[0],
                        frame="menu")
    if rows != [count, True]:
        problems.append(f"the bookmark has {rows[0]} rows (page.gif loaded: {rows[1]})")
    if state["last"] != count:
        problems.append(f"nav's lastpage is {state['last']}")
    wrong = buttons_problem(state, 1, count)
    if wrong:
        problems.append(wrong)
    steps.note("open", f"title {title(1)!r}, page_001.html in \"text\", nav's buttons "
               f"{'loaded' if not unloaded else 'missing'}, {rows[0]} bookmark rows "
               f"({time.monotonic() - started:.1f} s)", problems)

    for frame, call, page in STEPS:
        page = page if page > 0 else count + 1 + page
        want = page_name(page, "html")
        call = call.format(row=page - 1)
        tab.evaluate(call, frame=frame)
        problems = []
        try:
            tab.wait_for(lambda: (tab.frame_url("text") or "").endswith("/" + want) and
                         tab.evaluate("document.title") == title(page) and
                         tab.evaluate("curpage", frame="nav") == page, what=f"page {page} after {call}")
        except cdp.CdpError as e:
            problems.append(f"{e}: \"text\" shows {tab.frame_url('text')}, the title is "
                            f"{tab.evaluate('document.title')!r}")
        else:
            wrong = buttons_problem(tab.evaluate(NAV_STATE, frame="nav"), page, count)
            if wrong:
                problems.append(wrong)
        steps.note(f"{frame} {call}", f"{want} in \"text\", title {tab.evaluate('document.title')!r}", problems)

    # Zoom: the menu's choice runs _zoommenu, as its onchange does.
    current = tab.evaluate("curpage", frame="nav")
    before = tab.evaluate(GEOMETRY, frame="text")
    problems = []
    try:
        tab.evaluate(f"document.zoomfield.zoomlevel.value='{MENU_ZOOM}'; "
                     "_zoommenu(document.zoomfield.zoomlevel)", frame="nav")
        tab.wait_for(lambda: tab.evaluate("zoomlevel", frame="text") == MENU_ZOOM, what=f"the page at {MENU_ZOOM}%")
        tab.evaluate("zin()", frame="nav")
        tab.wait_for(lambda: tab.evaluate("zoomlevel", frame="text") == ZOOMED, what=f"the page at {ZOOMED}%")
    except cdp.CdpError as e:
        steps.note("zoom", f"page {current}", [str(e)])
        return
    state = tab.evaluate(NAV_STATE, frame="nav")
    if state["zoom"] != ZOOMED or state["menu"] != str(ZOOMED):
        problems.append(f"nav shows zoom {state['zoom']}, menu {state['menu']}, not {ZOOMED}")
    after = tab.evaluate(GEOMETRY, frame="text")
    scale_problems, figure = scaled_problems(before, after)
    steps.note("zoom", f"page {current}: menu {MENU_ZOOM} then zoom in: {ZOOMED}%; {figure}",
               problems + scale_problems)

    # A page opened now takes the current zoom at once.
    page = current + 1 if current < count else current - 1
    tab.evaluate(f"openpage({page})", frame="nav")
    problems = []
    try:
        tab.wait_for(lambda: (tab.frame_url("text") or "").endswith("/" + page_name(page, "html")) and
                     tab.evaluate("zoomlevel", frame="text") == ZOOMED, what=f"page {page} at {ZOOMED}%")
        imgs = tab.evaluate(GEOMETRY, frame="text")["imgs"]
        width = imgs[0][0] if imgs else 0
        want = math.floor(math.ceil(doc.pages[page - 1].width) * ZOOM_FACTOR)
        if width != want:
            problems.append(f"its picture is {width} px wide, not {want}")
    except cdp.CdpError as e:
        problems.append(str(e))
    steps.note("later page", f"page {page} opened at {ZOOMED}%", problems)


def check_browser(doc, work):
    """The frame set of doc from file:// and from http://: Steps."""
    folder = os.path.join(work, "frames", doc.stem)
    results = []
    try:
        with cdp.Chromium() as chromium, browser.Server(folder) as server:
            for label, url in (("file://", "file://" + os.path.join(folder, "index.html")),
                               ("http://", server.url("index.html"))):
                steps = Steps(label)
                results.append(steps)
                tab = chromium.new_tab()
                try:
                    browse(tab, url, doc, steps)
                except cdp.CdpError as e:
                    steps.note("driver", "stopped", [str(e)])
                steps.note("scripts", f"{len(tab.exceptions)} uncaught exceptions",
                           [f"uncaught: {e}" for e in tab.exceptions[:3]])
    except cdp.CdpError as e:
        steps = Steps("Chromium")
        steps.note("start", "failed", [str(e)])
        results.append(steps)
    return results


# ---- screenshots -----------------------------------------------------------------------------

def ink(image):
    """A mask (mode "L", 255 where dark) of an image's ink."""
    return image.convert("L").point(lambda v: 255 if v < DARK else 0)


def near(mask):
    return mask.filter(ImageFilter.MaxFilter(2 * NEAR + 1))


def lit(mask):
    return mask.histogram()[255]


def share_near(mask, other):
    """The share of mask's ink with ink of other within NEAR pixels."""
    total = lit(mask)
    return lit(ImageChops.multiply(mask, near(other))) / total if total else 1.0


def same_size(shot, reference):
    w, h = min(shot.width, reference.width), min(shot.height, reference.height)
    return shot.crop((0, 0, w, h)), reference.crop((0, 0, w, h))


def thin_rules(reference):
    """The reference's rules: horizontal runs of ink at least RULE_LENGTH
    long with no ink RULE_THIN rows above and below over most of them, as
    (row, first column, end column), each rule once (its top row)."""
    grey = reference.convert("L")
    px = grey.load()
    w, h = grey.size
    runs = []
    for y in range(h):
        x = 0
        while x < w:
            if px[x, y] >= DARK:
                x += 1
                continue
            start = x
            while x < w and px[x, y] < DARK:
                x += 1
            if x - start >= RULE_LENGTH:
                runs.append((y, start, x))
    rules = []
    for y, a, b in runs:
        def inked(row):
            return 0 <= row < h and sum(px[x, row] < DARK for x in range(a, b)) > (b - a) / 2
        if inked(y - RULE_THIN) or inked(y + RULE_THIN):
            continue
        if rules and rules[-1][0] >= y - 1 - NEAR and min(b, rules[-1][2]) - max(a, rules[-1][1]) > (b - a) / 2:
            continue   # a lower row of the same rule
        rules.append((y, a, b))
    return rules


def rule_shows(shot, rule):
    grey = shot.convert("L")
    px = grey.load()
    y, a, b = rule
    rows = [r for r in range(y - NEAR, y + NEAR + 2) if 0 <= r < grey.height]
    shown = sum(any(px[x, r] < DARK for r in rows) for x in range(a, min(b, grey.width)))
    return shown >= RULE_COVER * (b - a)


def rotated_boxes(doc, page):
    """The boxes (points) of the page's rotated words (`pdftotext -bbox`)."""
    r = run(["pdftotext", "-bbox", "-q", "-f", str(page), "-l", str(page)] +
            (["-upw", doc.password] if doc.password else []) + [doc.src, "-"])
    boxes = []
    for m in re.finditer(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>',
                         text_of(r.stdout)):
        x0, y0, x1, y1 = map(float, m.groups()[:4])
        if len(m.group(5)) >= ROTATED_LETTERS and (y1 - y0) > ROTATED_RATIO * (x1 - x0):
            boxes.append((x0, y0, x1, y1))
    return boxes


def region_mask(size, boxes):
    mask = Image.new("L", size, 0)
    for x0, y0, x1, y1 in boxes:
        mask.paste(255, (math.floor(x0) - NEAR, math.floor(y0) - NEAR, math.ceil(x1) + NEAR, math.ceil(y1) + NEAR))
    return mask


@dataclasses.dataclass
class Shot(Notes):
    doc: Document
    page: int
    page_file: str = ""    # the frame set's page_N.html
    reference: str = ""
    png: bytes = b""
    figures: tuple = ()    # ink recall and precision
    lines: list = dataclasses.field(default_factory=list)


@dataclasses.dataclass
class Corpus(Notes):
    lines: list = dataclasses.field(default_factory=list)


def judge_means(shots, corpus):
    """The means of ink recall and precision over every page shot."""
    figures = [s.figures for s in shots if s.figures]
    if not figures:
        corpus.note("ink", "no page shot", ["no page of the corpus was shot"])
        return
    recall = sum(f[0] for f in figures) / len(figures)
    precision = sum(f[1] for f in figures) / len(figures)
    problems = []
    if recall < MIN_RECALL:
        problems.append(f"mean ink recall {recall:.3f} below {MIN_RECALL}")
    if precision < MIN_PRECISION:
        problems.append(f"mean ink precision {precision:.3f} below {MIN_PRECISION}")
    lowest = sorted(shots, key=lambda s: min(s.figures) if s.figures else 1)[:5]
    corpus.note("ink", f"mean recall {recall:.3f}, precision {precision:.3f} over {len(figures)} pages; lowest: " +
                ", ".join(f"{s.doc.name} p{s.page} {s.figures[0]:.3f}/{s.figures[1]:.3f}" for s in lowest), problems)


def prepare_shot(shot, work):
    """The reference of the shot's page, beside the frame set's page file;
    False when either is missing."""
    doc, page = shot.doc, shot.page
    shot.page_file = os.path.join(work, "frames", doc.stem, page_name(page, "html"))
    problems = [] if os.path.isfile(shot.page_file) else [f"the frame set has no {page_name(page, 'html')}"]
    folder = os.path.join(work, "shots")
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, f"{doc.stem}-p{page}-reference")
    ref = run(["pdftoppm", "-r", str(POINTS_PER_INCH), "-png", "-singlefile", "-f", str(page), "-l", str(page)] +
              (["-upw", doc.password] if doc.password else []) + [doc.src, stem])
    if ref.returncode != 0:
        problems.append(f"pdftoppm status {ref.returncode}")
    shot.reference = stem + ".png"
    if problems:
        shot.note(f"ink p{page}", "not shot", problems)
    return not problems


def take_shots(shots):
    """Each page file shot in a viewport of its page's size in points,
    rounded up (what `--window-size` gives `--screenshot`: the same
    pixels), one Chromium for all."""
    try:
        with cdp.Chromium() as chromium:
            for shot in shots:
                page = shot.doc.pages[shot.page - 1]
                tab = chromium.new_tab()
                try:
                    tab.call("Emulation.setDeviceMetricsOverride",
                             {"width": math.ceil(page.width), "height": math.ceil(page.height),
                              "deviceScaleFactor": 1, "mobile": False})
                    tab.navigate("file://" + shot.page_file)
                    shot.png = tab.screenshot()
                except cdp.CdpError as e:
                    shot.note(f"ink p{shot.page}", "not shot", [str(e)])
    except cdp.CdpError as e:
        for shot in shots:
            shot.note(f"ink p{shot.page}", "not shot", [str(e)])


def judge_shot(shot, enforce_ink):
    image, reference = same_size(Image.open(io.BytesIO(shot.png)), Image.open(shot.reference))
    ours, theirs = ink(image), ink(reference)
    recall, precision = share_near(theirs, ours), share_near(ours, theirs)
    shot.figures = (recall, precision)
    problems = []
    if enforce_ink:
        if recall < MIN_RECALL:
            problems.append(f"ink recall {recall:.3f} below {MIN_RECALL}")
        if precision < MIN_PRECISION:
            problems.append(f"ink precision {precision:.3f} below {MIN_PRECISION}")
    shot.note(f"ink p{shot.page}", f"recall {recall:.3f}, precision {precision:.3f} "
              f"({image.width}x{image.height} px{'' if enforce_ink else ', not judged'})", problems)
    key = (shot.doc.name, shot.page)
    if key == RULES_PAGE:
        rules = thin_rules(reference)
        lost = [r for r in rules if not rule_shows(image, r)]
        problems = [f"{len(lost)} rules do not show, the first at row {lost[0][0]}, "
                    f"columns {lost[0][1]} to {lost[0][2]}"] if lost else []
        if not rules:
            problems.append("the reference has no rule")
        shot.note(f"rules p{shot.page}", f"{len(rules) - len(lost)} of {len(rules)} rules show", problems)
    if key == HEADERS_PAGE:
        boxes = rotated_boxes(shot.doc, shot.page)
        region = region_mask(reference.size, boxes)
        theirs_here = ImageChops.multiply(theirs, region)
        share = share_near(theirs_here, ours)
        problems = []
        if not boxes or not lit(theirs_here):
            problems.append("the reference has no rotated words")
        elif share < MIN_RECALL:
            problems.append(f"ink recall {share:.3f} in the rotated headers below {MIN_RECALL}")
        shot.note(f"headers p{shot.page}", f"ink recall {share:.3f} in the boxes of {len(boxes)} rotated words",
                  problems)


# ---- the run ---------------------------------------------------------------------------------

def open_corpus(corpus, pool):
    """The documents poppler opens (Document each) and the names of the
    others."""
    pw = passwords(corpus)
    names = documents(corpus)
    sizes = pool.map(lambda n: page_sizes(os.path.join(corpus, n), pw.get(n)), names)
    docs, left_out = [], []
    for name, pages in zip(names, sizes):
        if pages is None:
            left_out.append(name)
        else:
            docs.append(Document(name, os.path.join(corpus, name), pw.get(name), pages))
    return docs, left_out


@dataclasses.dataclass
class Outcome:
    sessions: list = dataclasses.field(default_factory=list)   # Steps
    shots: list = dataclasses.field(default_factory=list)      # Shot
    corpus: Notes = None     # the means over every page shot
    converted: float = 0     # seconds of the conversions
    browsed: float = 0       # seconds of Chromium


def run_checks(tool, docs, work, pool):
    """Every check; the documents' own lines go to them."""
    started = time.monotonic()
    outcome = Outcome(corpus=Corpus())
    by_name = {d.name: d for d in docs}
    outcome.shots = [Shot(by_name[n], p) for n, p in SCREENSHOT_PAGES + (HEADERS_PAGE,) if n in by_name]
    if ALL_PAGES:
        listed = {(s.doc.name, s.page) for s in outcome.shots}
        outcome.shots += [Shot(d, n) for d in docs for n in range(1, len(d.pages) + 1) if (d.name, n) not in listed]

    # The largest documents first: the run ends with the small ones.
    list(pool.map(lambda d: convert_document(tool, d, work), sorted(docs, key=lambda d: -len(d.pages))))
    ready = [s for s, ok in zip(outcome.shots, pool.map(lambda s: prepare_shot(s, work), outcome.shots))
             if ok]
    outcome.converted = time.monotonic() - started
    lists = pool.submit(check_lists, tool, by_name[LIST_DOCUMENT], work) if LIST_DOCUMENT in by_name else None

    # Two Chromium at once: the frame set's session and the screenshots.
    browsed = time.monotonic()
    session = pool.submit(check_browser, by_name[BROWSER_DOCUMENT], work) if BROWSER_DOCUMENT in by_name else None
    take_shots(ready)
    outcome.sessions = session.result() if session else []
    outcome.browsed = time.monotonic() - browsed
    for shot in ready:
        if shot.png:
            judge_shot(shot, (shot.doc.name, shot.page) in SCREENSHOT_PAGES)
    if ALL_PAGES:
        judge_means([s for s in ready if s.png], outcome.corpus)
    if lists:
        lists.result()
    return outcome


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tool, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    require(corpus)
    missing = sorted({package for reader, package in READERS.items() if shutil.which(reader) is None})
    if Image is None:
        missing.append(f"python3-pil (PIL for {sys.executable})")
    if missing:
        print("skipped: not installed:", ", ".join(missing))
        sys.exit(SKIP)
    started = time.monotonic()
    workers = len(os.sched_getaffinity(0))
    work = tempfile.mkdtemp(prefix="slkagent-")
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
            docs, left_out = open_corpus(corpus, pool)
            if not docs and selection() is None:
                finish(0, ["poppler opens no document of the corpus"])
            outcome = run_checks(tool, docs, work, pool)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    passed, errors = 0, []

    def report(label, lines):
        nonlocal passed
        for check, line, problems in lines:
            print(f"{label}: {check}: {line}")
            errors.extend(f"{label}: {check}: {p}" for p in problems)
            passed += not problems

    for name in left_out:
        print(f"{name}: left out: poppler cannot open it")
    for doc in docs:
        report(doc.name, doc.lines)
    for steps in outcome.sessions:
        report(f"{BROWSER_DOCUMENT} {steps.label}", steps.lines)
    for shot in outcome.shots:
        report(shot.doc.name, shot.lines)
    report("corpus", outcome.corpus.lines)
    opened = {d.name for d in docs}
    for name in sorted({BROWSER_DOCUMENT, LIST_DOCUMENT} | {n for n, _ in SCREENSHOT_PAGES + (HEADERS_PAGE,)}):
        if name not in opened and selected(name):
            errors.append(f"{name} is not in the corpus, or poppler cannot open it: its checks did not run")
    pages = sum(len(d.pages) for d in docs)
    print(f"{len(docs)} documents, {pages} pages in each form; {len(left_out)} left out")
    print(f"conversions {outcome.converted:.0f} s, Chromium {outcome.browsed:.0f} s, "
          f"run time {time.monotonic() - started:.0f} s with {workers} processors")
    finish(passed, errors, "checks passed")


if __name__ == "__main__":
    main()
