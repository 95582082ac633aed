#!/usr/bin/env python3
"""Converts the shared corpus with DVKAGENT in its four arrangements and
gives the RTF documents to independent readers.

The exact arrangement (--mode=1):

  every document     converts (status 0); its groups balance and it holds
  poppler opens      no binary data nor any table (\\trowd) and only 7-bit
                     bytes; pandoc reads it (-f rtf -t plain) and its words
                     cover MIN_COVERAGE of the source's (pdftotext -raw),
                     counted with repeats
  LibreOffice        one headless call converts them all to PDF, each file
                     under a ".doc" name (the default name of the word
                     processor's files: LibreOffice must find the RTF by
                     its content): as many pages as the source, each of
                     the source's size; its words (pdftotext -raw) cover
                     MIN_COVERAGE of the source's page by page
  AbiWord            --to=txt: the same coverage
  positions          POSITION_FILES: the first word of each frame stands in
                     LibreOffice's page where it stands in the source, on
                     its baseline (layout_dump's words of both PDFs)
  rotated text       ROTATED_FILE: the rotated words are in text boxes, and
                     in LibreOffice's and AbiWord's text; every text box
                     is a shape that readers without shapes skip (AbiWord
                     reads the whole document), and each run of them is
                     followed by their text as the last shape's result
  pictures           PICTURE_FILES: every page picture decodes to the page's
                     size at 150 dpi and matches Ghostscript's text-free
                     rendering; with --no_graph there is none
  links              LINK_FILES: every URI of `pdfinfo -url` is a link of
                     LibreOffice's HTML

The flowing arrangement, as it comes (no option), with --tab and with
--no_crlf, each run over the whole corpus:

  every document     converts, its groups balance, pandoc reads it with
                     the same coverage; without --tab it holds no table
  LibreOffice        one call per arrangement (".doc" names): as many pages
                     as the source (every page ends with a page break and
                     its text fits the page; KNOWN_EXTRA_PAGES names the
                     exceptions, with the most pages they may take); its
                     words cover MIN_COVERAGE of the source's over the whole
                     document (the text reflows, so the pages' words need
                     not correspond)
  AbiWord            its words cover MIN_COVERAGE of the source's
  order              ORDER_FILES (as it comes): the longest common word
                     sequence of AbiWord's text and the source's, printed
  rotated text       ROTATED_FILE (as it comes): as in the exact arrangement
  columns            its sections' columns and its table cells have widths
                     and spaces a reader can lay out
  tables             (--tab) every region that `layout_dump --word --tab`
                     writes as a table is a table of its own in LibreOffice's
                     HTML, holding MIN_TABLE_WORDS of the region's words, and
                     as much in the cells of their columns

The flowing runs take OPTION_DOCUMENTS only, unless TESSALY_ALL_PAGES=1.
The readers get LIMITED_PAGES documents for their first pages only:
LibreOffice takes minutes over the whole of them. Prints a line per
document, arrangement and check.

Exit status: 0 passed, 1 failed, 77 skipped (a reader is not installed).

usage: check_rtf.py DVKAGENT CORPUS_DIR [LAYOUT_DUMP]
(LAYOUT_DUMP defaults to tests/layout_dump of DVKAGENT's build folder)
"""
import collections
import concurrent.futures
import dataclasses
import html
import html.parser
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
import urllib.parse

from corpus import DocumentNotes, coverage_line, documents, finish, page_boxes, passwords, require, shown

SKIP = 77


@dataclasses.dataclass(frozen=True)
class Mode:
    """An arrangement DVKAGENT writes, and the options that choose it."""
    label: str       # as printed
    folder: str      # its work folder
    options: tuple   # DVKAGENT's options


EXACT = Mode("exact", "exact", ("--mode=1",))
FLOWING = Mode("flowing", "flowing", ())
TABLES = Mode("flowing --tab", "tab", ("--tab",))
NO_CRLF = Mode("flowing --no_crlf", "no_crlf", ("--no_crlf",))
MODES = (EXACT, FLOWING, TABLES, NO_CRLF)

READERS = {
    "soffice": "LibreOffice Writer (libreoffice-writer-nogui)",
    "pandoc": "pandoc",
    "abiword": "abiword",
    "gs": "Ghostscript (ghostscript)",
    "compare": "ImageMagick (imagemagick)",
    "identify": "ImageMagick (imagemagick)",
    "pdftotext": "poppler-utils",
    "pdfinfo": "poppler-utils",
}

MIN_COVERAGE = 0.99
# Files whose words fall short of MIN_COVERAGE in a reader for reasons of
# that reader or of the reference, with the floor they must still reach:
# keyed (file, reader) in every arrangement, (file, reader, arrangement's
# label) in that one alone.
KNOWN_SHORT = {
    ("scotus-transcript-p1.pdf", "AbiWord"): (
        0.75, "its rules of typed dashes, each a full blank apart, are letter-spaced text to the word "
              "processor's layout and become one word; the reference keeps every dash"),
    ("argentina_diputados_voting_record.pdf", "AbiWord"): (
        0.95, "its title is drawn four times over at one place: `pdftotext -raw` counts it four times, "
              "the layout (as `pdftotext -bbox`) once"),
    ("argentina_diputados_voting_record.pdf", "LibreOffice"): (
        0.95, "its title is drawn four times over at one place: `pdftotext -raw` counts it four times, "
              "the layout (as `pdftotext -bbox`) once"),
    ("pdffill-demo.pdf", "AbiWord"): (
        0.9, "\"Rotation\" is drawn twice letter by letter along a slant: the reference has eight "
             "one-letter words, the layout the pieces on one baseline each (\"Ro\", \"tat\", \"ion\")"),
}
# pandoc reads the text as AbiWord does: the same documents fall short for
# the same reasons.
KNOWN_SHORT.update({(name, "pandoc"): short for (name, reader), short in list(KNOWN_SHORT.items())
                    if reader == "AbiWord"})

# The flowing arrangements: documents LibreOffice sets on more pages than
# the source, keyed (file, arrangement's label), with the most pages they
# may take and why. Every other document takes the source's pages exactly.
GARAMOND_PAGES = (
    8, "set in Adobe Garamond, written as Garamond: LibreOffice without that face sets it in DejaVu Serif, "
       "much wider (a column's line holds some 40 characters for the PDF's 65), and its two-column pages take "
       "more lines than the page holds; LibreOffice ignores a fallback named in the font table ({\\*\\falt}), "
       "and even named Times New Roman the document takes 7 pages. Given a Garamond (EB Garamond, which "
       "fontconfig gives for the name), LibreOffice lays out each flowing arrangement on 6 pages, as the PDF")
KNOWN_EXTRA_PAGES = {
    ("us-024.pdf", "flowing"): GARAMOND_PAGES,
    ("us-024.pdf", "flowing --tab"): GARAMOND_PAGES,
    ("us-024.pdf", "flowing --no_crlf"): GARAMOND_PAGES,
}

# Documents the readers get for their first pages only.
LIMITED_PAGES = {"reportlab-userguide.pdf": 20}

# Page sizes: LibreOffice caps a paper side at PAPER_CAP (and shows the cap
# a hundredth higher); sizes agree within SIZE_TOLERANCE.
PAPER_CAP = 1583.0     # pt
SIZE_TOLERANCE = 1.0   # pt

# Frame positions: the share of frames whose first word must stand in
# LibreOffice's page within MAX_DX and MAX_DY of the source's word.
POSITION_FILES = ("MultiColumn.pdf", "federal-register-2020-17221.pdf", "scotus-transcript-p1.pdf",
                  "eu-001.pdf", "reportlab-userguide.pdf")
MIN_PLACED = 0.95
MAX_DX = 1.5   # pt, between the words' left edges
MAX_DY = 0.5   # pt, between the words' baselines
# pdftotext sets a word's box from its font's ascent and descent, which
# differ between the source's font and the reader's (Helvetica's ascent is
# 0.718 em, Liberation Sans's 0.905 em): the words' baselines are those
# layout_dump's text pass gives the words whose boxes meet theirs most.

ROTATED_FILE = "vertical_header.pdf"

# Page pictures: the share of pages whose picture may differ from
# Ghostscript's text-free rendering in at most MAX_PICTURE_DIFF of the
# pixels (by more than PICTURE_FUZZ from every reference pixel within
# PICTURE_SHIFT pixels).
PICTURE_FILES = ("reportlab-userguide.pdf", "federal-register-2020-17221.pdf", "vertical_header.pdf",
                 "image.pdf")
PICTURE_DPI = 150
PICTURE_FUZZ = "15%"
PICTURE_SHIFT = 1
MAX_PICTURE_DIFF = 0.005
MIN_CLEAN_PAGES = 0.8
NO_GRAPH_FILE = "MultiColumn.pdf"

LINK_FILES = ("pdffill-demo.pdf", "federal-register-2020-17221.pdf")

# Flowing text in columns and tab stops: the reading order AbiWord gives.
ORDER_FILES = ("MultiColumn.pdf", "federal-register-2020-17221.pdf", "scotus-transcript-p1.pdf")

# Tables of the flowing arrangement (--tab), in every document: the share
# of a table region's words (counted with repeats) that must be in the
# cells of its table in LibreOffice's HTML, and in the cells of their
# columns.
MIN_TABLE_WORDS = 0.95

# The longest any one reader may take, in seconds.
READER_TIMEOUT = 600
# LibreOffice converts the documents of an arrangement in calls of
# OFFICE_BATCH documents, each ended after OFFICE_TIMEOUT seconds: a
# document it hangs on costs its own call only.
OFFICE_BATCH = 4
OFFICE_TIMEOUT = 300

# The plain forms the writer gives typographic characters (the ligatures
# become letters through NFKC).
PLAIN = {"\u2013": "-", "\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"'}

# The characters the writer sets as SYMBOL fields, by their code in the
# Symbol font. LibreOffice shows them in that font, and pdftotext reads back
# the Latin-1 character of the code (alpha as "a"); AbiWord drops them.
SYMBOL_CODES = {
    0x2200: 34, 0x2203: 36, 0x2217: 42, 0x2212: 45, 0x2215: 47,
    0x0391: 65, 0x0392: 66, 0x03A7: 67, 0x0394: 68, 0x0395: 69, 0x03A6: 70, 0x0393: 71, 0x0397: 72,
    0x0399: 73, 0x039A: 75, 0x039B: 76, 0x039C: 77, 0x039D: 78, 0x039F: 79, 0x03A0: 80, 0x0398: 81,
    0x03A1: 82, 0x03A3: 83, 0x03A4: 84, 0x03A5: 85, 0x03C2: 86, 0x2126: 87, 0x039E: 88, 0x03A8: 89,
    0x0396: 90, 0x03B1: 97, 0x03B2: 98, 0x03C7: 99, 0x03B4: 100, 0x03B5: 101, 0x03C6: 102,
    0x03B3: 103, 0x03B7: 104, 0x03B9: 105, 0x03BA: 107, 0x03BB: 108, 0x03BC: 109, 0x03BD: 110,
    0x03BF: 111, 0x03C0: 112, 0x03B8: 113, 0x03C1: 114, 0x03C3: 115, 0x03C4: 116, 0x03C5: 117,
    0x03C9: 119, 0x03BE: 120, 0x03C8: 121, 0x03B6: 122, 0x2264: 163, 0x221E: 165, 0x2194: 171,
    0x2190: 172, 0x2191: 173, 0x2192: 174, 0x2193: 175, 0x2265: 179, 0x2213: 180, 0x2202: 182,
    0x2219: 183, 0x2260: 185, 0x2261: 186, 0x2248: 187, 0x2026: 188, 0x2229: 199, 0x222A: 200,
    0x2282: 204, 0x2286: 205, 0x2208: 206, 0xF6D9: 211, 0xF8E9: 212, 0x220F: 213, 0x221A: 214,
    0x2227: 217, 0x2228: 218, 0x2211: 229, 0x222B: 242, 0x2320: 243, 0x2502: 244, 0x2321: 245,
}


def run(cmd, env=None, timeout=READER_TIMEOUT, cwd=None):
    try:
        return subprocess.run(cmd, capture_output=True, env=env, timeout=timeout, cwd=cwd)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(cmd, -1, b"", f"no end after {timeout} s".encode())


def run_group(cmd, env, timeout):
    """run for a program that starts others (LibreOffice's launcher and
    soffice.bin): after the timeout the whole process group ends."""
    p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, start_new_session=True)
    try:
        out, err = p.communicate(timeout=timeout)
        return subprocess.CompletedProcess(cmd, p.returncode, out, err)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, err = p.communicate()
        return subprocess.CompletedProcess(cmd, -1, out, f"no end after {timeout} s".encode())


def password_args(password, flag="-upw"):
    return [flag, password] if password else []


# ---- words ----------------------------------------------------------------------

def normalise(text, symbols):
    """NFKC and the writer's plain forms; characters of SYMBOL fields become
    the Latin-1 character of their code (symbols="letter") or go
    (symbols="drop"), or stay (None)."""
    text = unicodedata.normalize("NFKC", text)
    text = "".join(PLAIN.get(c, c) for c in text)
    if symbols is not None:
        text = "".join(("" if symbols == "drop" else chr(SYMBOL_CODES[ord(c)])) if ord(c) in SYMBOL_CODES else c
                       for c in text)
        text = unicodedata.normalize("NFKC", text)
    return "".join(c for c in text if c >= " " or c in "\t\n\r")


def words(text, symbols=None):
    return collections.Counter(normalise(text, symbols).split())


def coverage(expected, ours):
    total = sum(expected.values())
    if total == 0:
        return 1.0
    return sum(min(n, ours[w]) for w, n in expected.items()) / total


def page_coverage(reference, office, symbols):
    """The share of the reference's words (pdftotext -raw, pages split at
    form feeds) found on the same page of LibreOffice's PDF, its blanks
    ignored. pdftotext guesses the blanks of LibreOffice's PDF from the
    gaps between glyphs: where a line is set in a wider substitute font
    and condensed to the source's width (\\expndtw), or where CJK text
    changes font, it joins or splits words that the document spells
    right. AbiWord's text checks the blanks."""
    ours_pages = office.split("\f")
    found = total = 0
    for number, page in enumerate(reference.split("\f")):
        expected = words(page, symbols)
        letters = "".join(normalise(ours_pages[number], None).split()) if number < len(ours_pages) else ""
        total += sum(expected.values())
        found += sum(min(n, letters.count(w)) for w, n in expected.items())
    return found / total if total else 1.0


def pdf_text(path, password=None, last=None, bbox=False):
    """pdftotext's words of a PDF (-raw, or -bbox's page list); None when it fails."""
    cmd = ["pdftotext", "-q", "-enc", "UTF-8"] + (["-bbox"] if bbox else ["-raw"]) + password_args(password)
    if last:
        cmd += ["-f", "1", "-l", str(last)]
    r = run(cmd + [path, "-"])
    if r.returncode != 0:
        return None
    text = r.stdout.decode("utf-8", errors="replace")
    return bbox_pages(text) if bbox else text


BBOX_PAGE = re.compile(r"<page ")
BBOX_WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')


@dataclasses.dataclass
class Word:
    text: str
    x_min: float
    y_min: float
    x_max: float
    y_max: float


def bbox_pages(text):
    """The words of each page of `pdftotext -bbox`'s output."""
    return [[Word(html.unescape(m.group(5)), *map(float, m.groups()[:4])) for m in BBOX_WORD.finditer(page)]
            for page in BBOX_PAGE.split(text)[1:]]


# ---- the RTF document -----------------------------------------------------------------

# A control word and its parameter (the blank after it belongs to it), a
# hex escape, a control symbol, a brace, a run of text; a backslash that
# starts none of them is a fault.
TOKEN = re.compile(rb"\\([a-zA-Z]{1,32})(-?\d{1,10})? ?|\\'([0-9a-fA-F]{2})|\\([^a-zA-Z'])|([{}])|([^\\{}]+)|(\\)",
                   re.S)
CONTROL_BYTES = re.compile(rb"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]")


def structure_problems(data):
    """What keeps a reader from following the document's groups: a group
    closed that is not open, groups left open, anything after the end,
    binary data (\\bin, control bytes), a stray backslash."""
    problems = []
    if not data.startswith(b"{\\rtf"):
        problems.append(f"starts with {data[:8]!r}, not {{\\rtf")
    depth, end = 0, None
    for m in TOKEN.finditer(data):
        brace = m.group(5)
        if brace == b"{":
            if end is not None:
                problems.append(f"a group opens at byte {m.start()} after the document's end")
                break
            depth += 1
        elif brace == b"}":
            depth -= 1
            if depth < 0:
                problems.append(f"a group closes at byte {m.start()} that is not open")
                break
            if depth == 0:
                end = m.end()
        elif m.group(1) == b"bin":
            problems.append(f"binary data (\\bin) at byte {m.start()}")
        elif m.group(7) is not None:
            problems.append(f"a backslash at byte {m.start()} starts no control word or escape")
        elif end is not None and m.group(6) is not None and m.group(6).strip():
            problems.append(f"text at byte {m.start()} after the document's end")
            break
    if depth > 0:
        problems.append(f"{depth} groups still open at the end")
    control = CONTROL_BYTES.search(data)
    if control:
        problems.append(f"control byte {control.group()!r} at byte {control.start()}")
    return problems


class Group(list):
    """The tokens and groups of one RTF group: a token is ("word", name,
    parameter), ("hex", byte), ("symbol", character) or ("text", bytes)."""

    def head(self):
        """The name of the group's first control word or symbol."""
        if self and isinstance(self[0], tuple) and self[0][0] in ("word", "symbol"):
            return self[0][1]
        return None

    def find(self, name):
        """The first group within this one (at any depth) headed by name."""
        for item in self:
            if isinstance(item, Group):
                if item.head() == name:
                    return item
                found = item.find(name)
                if found is not None:
                    return found
        return None


def parse(data):
    """The document's outermost group (call only on a document whose groups balance)."""
    stack = [Group()]
    for m in TOKEN.finditer(data):
        word, parameter, hex_byte, symbol, brace, text, _ = m.groups()
        if brace == b"{":
            stack.append(Group())
        elif brace == b"}":
            group = stack.pop()
            stack[-1].append(group)
        elif word is not None:
            stack[-1].append(("word", word.decode(), int(parameter) if parameter is not None else None))
        elif hex_byte is not None:
            stack[-1].append(("hex", int(hex_byte, 16)))
        elif symbol is not None:
            stack[-1].append(("symbol", symbol.decode("latin-1")))
        elif text is not None:
            stack[-1].append(("text", text))
    return stack[0][0]


# Characters of control words and symbols in running text.
WORD_CHARS = {"par": "\n", "line": "\n", "tab": "\t", "bullet": "\u2022", "emdash": "\u2014", "endash": "\u2013",
              "lquote": "\u2018", "rquote": "\u2019", "ldblquote": "\u201c", "rdblquote": "\u201d"}
SYMBOL_CHARS = {"~": "\u00a0", "-": "", "_": "-", "\\": "\\", "{": "{", "}": "}", "\n": "\n", "\r": "\n"}
# Groups whose content is not text.
NOT_TEXT = {"*", "fonttbl", "colortbl", "stylesheet", "info", "pict", "sp"}


def group_text(group):
    """The text a reader shows for a group: control words as their
    characters, "\\u" escapes without their fallback character, a SYMBOL
    field as the Latin-1 character of its code (as LibreOffice gives it
    back), a hyperlink as its result."""
    parts = []
    pending_skip = 0  # fallback characters still to skip after a \u

    def add(text):
        nonlocal pending_skip
        if pending_skip:
            dropped = min(pending_skip, len(text))
            text, pending_skip = text[dropped:], pending_skip - dropped
        parts.append(text)

    for item in group:
        if isinstance(item, Group):
            head = item.head()
            if head == "field":
                parts.append(field_text(item))
            elif head not in NOT_TEXT:
                parts.append(group_text(item))
            continue
        kind = item[0]
        if kind == "text":
            add(item[1].replace(b"\r", b"").replace(b"\n", b"").decode("cp1252", errors="replace"))
        elif kind == "hex":
            add(bytes([item[1]]).decode("cp1252", errors="replace"))
        elif kind == "symbol":
            add(SYMBOL_CHARS.get(item[1], ""))
        elif item[1] == "u" and item[2] is not None:
            parts.append(chr(item[2] % 0x10000))
            pending_skip = 1
        elif item[1] in WORD_CHARS:
            parts.append(WORD_CHARS[item[1]])
    return "".join(parts).encode("utf-16", "surrogatepass").decode("utf-16", errors="replace")


FIELD_SYMBOL = re.compile(r"\s*SYMBOL\s+(\d+)")


def field_text(field):
    instruction = field.find("fldinst")
    if instruction is not None:
        m = FIELD_SYMBOL.match(group_text(Group(instruction[1:])))
        if m:
            return chr(int(m.group(1)))
    result = field.find("fldrslt")
    return group_text(result) if result is not None else ""


@dataclasses.dataclass
class Frame:
    page: int      # 1-based
    x: float       # pt
    y: float       # pt
    text: str


@dataclasses.dataclass
class Layout:
    """What the exact arrangement put on the pages."""
    frames: list
    text_boxes: list       # (page, text) of each text box
    pictures: list         # (page, \\picw, \\pich, \\picwgoal, \\pichgoal, hex bytes) of each page picture


def layout(document):
    """The frames, text boxes and page pictures of the document, by page
    (a page begins with its \\paperw)."""
    result = Layout([], [], [])
    page = 0
    for item in document:
        if not isinstance(item, Group):
            if item[0] == "word" and item[1] == "paperw":
                page += 1
            continue
        head = item.head()
        if head == "*" and len(item) > 1 and isinstance(item[1], tuple) and item[1][0] == "word":
            head = item[1][1]   # a destination to skip where unknown: its name
        if head == "phpg":
            words = {t[1]: t[2] for t in item if isinstance(t, tuple) and t[0] == "word"}
            result.frames.append(Frame(page, words.get("posx", 0) / 20, words.get("posy", 0) / 20,
                                       group_text(item)))
        elif head == "shp":
            box = item.find("shptxt")
            if box is not None:
                result.text_boxes.append((page, group_text(box)))
            picture = item.find("pict")
            if picture is not None:
                fields = {t[1]: t[2] for t in picture if isinstance(t, tuple) and t[0] == "word"}
                data = b"".join(t[1] for t in picture if isinstance(t, tuple) and t[0] == "text")
                result.pictures.append((page, fields.get("jpegblip", "missing"), fields.get("picw"),
                                        fields.get("pich"), fields.get("picwgoal"), fields.get("pichgoal"), data))
    return result


# ---- documents ----------------------------------------------------------------------

@dataclasses.dataclass
class Document(DocumentNotes):
    name: str
    src: str
    password: str
    pages: int             # pages the readers get
    sizes: list            # (width, height) in pt of those pages, as shown
    mode: Mode = EXACT
    rtf: str = ""          # the whole document converted
    reader_rtf: str = ""   # what the readers get
    reference: str = ""    # pdftotext -raw of the pages the readers get
    office_late: bool = False    # LibreOffice's call for it did not end
    table_regions: list = None   # --tab: the regions the layout writes as tables
    lines: list = dataclasses.field(default_factory=list)     # (check, what it found, problems)


def page_sizes(path, password=None, last=None):
    """The number of pages and the shown size of each of the first `last`
    (all when None); None when poppler cannot open the file."""
    info = page_boxes(path, password, last)
    if info is None:
        return None
    pages, boxes = info
    return pages, [shown(*box) for box in boxes]


def open_documents(corpus):
    pw = passwords(corpus)
    result, left_out = [], []
    for name in documents(corpus):
        src = os.path.join(corpus, name)
        info = page_sizes(src, pw.get(name), LIMITED_PAGES.get(name))
        if info is None:
            left_out.append(name)
            continue
        _, sizes = info
        result.append(Document(name, src, pw.get(name), len(sizes), sizes))
    return result, left_out


def convert(agent, doc, out, env, extra=()):
    """Converts the document; the RTF's path, or None after a failure noted."""
    dest = os.path.join(out, doc.stem + ".rtf")
    args = [agent, "--src=" + doc.src, "--dest=" + dest, *doc.mode.options] + \
        (["--pswd=" + doc.password] if doc.password else [])
    r = run(args + list(extra), env)
    if r.returncode != 0 or not os.path.isfile(dest):
        doc.note("DVKAGENT", f"status {r.returncode}",
                 [f"DVKAGENT {' '.join(extra)} ended with status {r.returncode}: {r.stdout[-300:]!r} "
                  f"{r.stderr[-300:]!r}"])
        return None
    with open(dest, "rb") as f:
        data = f.read()
    problems = structure_problems(data)
    # A byte from 0x80 up makes LibreOffice take a ".doc" file for plain
    # text and pandoc read it as Latin-1; readers can still try the file.
    high = HIGH_BYTE.search(data)
    seven_bit = [f"byte {high.group()!r} at {high.start()}: not 7-bit"] if high else []
    doc.note("RTF", f"{os.path.getsize(dest)} bytes{' ' + ' '.join(extra) if extra else ''}, "
             f"{'groups balance' if not problems else 'malformed'}{', 7-bit' if not high else ''}",
             problems + seven_bit)
    return dest if not problems else None


HIGH_BYTE = re.compile(rb"[\x80-\xff]")


# ---- the readers --------------------------------------------------------------------

def libreoffice(paths, out, target, profile):
    """One LibreOffice call converting all the files into `out`; it ends
    with status 0 even when it refuses a file, so its outputs tell."""
    r = run_group(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", target,
                   "--outdir", out] + paths, dict(os.environ, HOME=profile), OFFICE_TIMEOUT)
    return r.returncode, r.stderr.decode("utf-8", errors="replace")[-300:]


def read_pandoc(doc, work):
    """pandoc's reading of the readers' document (the whole one when the
    readers' part failed), and its words' coverage. pandoc drops SYMBOL
    fields."""
    out = os.path.join(work, doc.stem + ".txt")
    r = run(["pandoc", "-f", "rtf", "-t", "plain", "--wrap=none", "-o", out, doc.reader_rtf or doc.rtf])
    if r.returncode != 0 or not os.path.isfile(out):
        doc.note("pandoc", "refused it", [f"pandoc ended with status {r.returncode}: {r.stderr[-300:]!r}"])
        return
    if not doc.reader_rtf:
        doc.note("pandoc", "read it")
        return
    with open(out, encoding="utf-8", errors="replace") as f:
        coverage_note(doc, "pandoc", coverage(words(doc.reference, "drop"), words(f.read())))


# A text box: a shape marked as a destination to skip where unknown
# ({\\*\\shp ...}) holding its text; a run of them (the cells of a turned
# table, a box each) followed by their text as the result of the last
# ({\\shprslt ...}), which readers that draw the shapes skip. AbiWord
# 3.0.5 loses everything that follows the second shape whose text it reads
# (whatever the shape's form, LibreOffice's own RTF too), so the boxes are
# written for it to skip.
TEXT_BOX = re.compile(rb"\{\\\*\\shp\\shpleft(?:(?!\{\\\*\\shp\\shpleft|\{\\shprslt\{).)*?\{\\shptxt .*?\}\}\}", re.S)
TEXT_BOXES = re.compile(rb"(?:" + TEXT_BOX.pattern + rb")+\{\\shprslt\{", re.S)


def read_abiword(doc, work):
    """AbiWord's text of the readers' document; None after a failure
    noted."""
    out = os.path.join(work, doc.stem + ".txt")
    home = os.path.join(work, doc.stem)
    os.makedirs(home)
    r = run(["abiword", "--to=txt", "-o", out, doc.reader_rtf], dict(os.environ, HOME=home))
    if r.returncode != 0 or not os.path.isfile(out):
        doc.note("AbiWord", "refused it", [f"abiword ended with status {r.returncode}: {r.stderr[-300:]!r}"])
        return None
    with open(out, encoding="utf-8", errors="replace") as f:
        return f.read()


def coverage_note(doc, reader, share):
    floor, reason = KNOWN_SHORT.get((doc.name, reader, doc.mode.label),
                                    KNOWN_SHORT.get((doc.name, reader), (MIN_COVERAGE, None)))
    line, problem = coverage_line(share, floor, reason, MIN_COVERAGE)
    doc.note(reader, line, [problem] if problem else [])


# ---- positions ------------------------------------------------------------------------

def first_word(text, symbols=None):
    found = normalise(text, symbols).split()
    return found[0] if found else None


def nearest(candidates, x, y):
    return min(candidates, key=lambda w: (w.x_min - x) ** 2 + (w.y_min - y) ** 2) if candidates else None


def page_index(pages, symbols=None):
    """For each page, its words by their normalised text."""
    result = []
    for page in pages:
        by_text = collections.defaultdict(list)
        for w in page:
            key = first_word(w.text, symbols)
            if key:
                by_text[key].append(w)
        result.append(by_text)
    return result


DUMP_WORD = re.compile(r'^  word ".*" rot (\d) box ([-\d.]+),([-\d.]+)\.\.([-\d.]+),([-\d.]+) base ([-\d.]+) ')


def word_baselines(tool, path, password=None, last=None):
    """For each page, the boxes and baselines (x0, y0, x1, y1, base) of the
    upright words of layout_dump's text pass (points from the top left);
    None when it fails."""
    if tool is None or not os.path.isfile(tool):
        return None
    r = run([tool, path] + (["1", str(last)] if last else []) + (["--pswd=" + password] if password else [])
            + ["--text-only"])
    if r.returncode != 0:
        return None
    pages = []
    for row in r.stdout.decode("utf-8", errors="replace").splitlines():
        if row.startswith("page "):
            pages.append([])
            continue
        m = DUMP_WORD.match(row)
        if m and pages and m.group(1) == "0":
            pages[-1].append(tuple(float(v) for v in m.groups()[1:]))
    return pages


def baseline_of(word, boxes):
    """The baseline of the box of `boxes` that meets the word's most; None
    when none meets it."""
    best, area = None, 0.0
    for x0, y0, x1, y1, base in boxes:
        meet = (min(x1, word.x_max) - max(x0, word.x_min)) * (min(y1, word.y_max) - max(y0, word.y_min))
        if min(x1, word.x_max) > max(x0, word.x_min) and min(y1, word.y_max) > max(y0, word.y_min) and meet > area:
            best, area = base, meet
    return best


def placement(frames, source_pages, office_pages, source_bases, office_bases):
    """For each frame whose first word the source shows on its page: the
    offsets (dx of the left edges, dy of the baselines) of that word in
    LibreOffice's page from the source's, None when LibreOffice's page
    lacks it or no baseline is known; and the frames whose word the source
    lacks."""
    source = page_index(source_pages, "letter")
    office = page_index(office_pages)
    offsets, unknown = [], 0
    for frame in frames:
        word = first_word(frame.text)
        if word is None:
            continue
        if frame.page > len(source) or not source[frame.page - 1].get(word):
            unknown += 1
            continue
        theirs = nearest(source[frame.page - 1][word], frame.x, frame.y)
        ours = nearest(office[frame.page - 1].get(word, []) if frame.page <= len(office) else [],
                       theirs.x_min, theirs.y_min)
        bases = [baseline_of(w, pages[frame.page - 1]) if w is not None and frame.page <= len(pages) else None
                 for w, pages in ((ours, office_bases), (theirs, source_bases))]
        if ours is None or None in bases:
            offsets.append((frame, word, None))
        else:
            offsets.append((frame, word, (ours.x_min - theirs.x_min, bases[0] - bases[1])))
    return offsets, unknown


def check_positions(doc, rtf_layout, office_pdf, dump_tool):
    source_pages = pdf_text(doc.src, doc.password, doc.pages, bbox=True) or []
    office_pages = pdf_text(office_pdf, bbox=True) or []
    source_bases = word_baselines(dump_tool, doc.src, doc.password, doc.pages)
    office_bases = word_baselines(dump_tool, office_pdf)
    if source_bases is None or office_bases is None:
        doc.note("positions", "no baselines", [f"layout_dump ({dump_tool}) read no words"])
        return []
    offsets, unknown = placement(rtf_layout.frames, source_pages, office_pages, source_bases, office_bases)
    placed = [o for o in offsets if o[2] is not None and abs(o[2][0]) <= MAX_DX and abs(o[2][1]) <= MAX_DY]
    share = len(placed) / len(offsets) if offsets else 1.0
    lost = sum(1 for o in offsets if o[2] is None)
    line = (f"{share * 100:.1f}% of {len(offsets)} frames within {MAX_DX} pt (x) and {MAX_DY} pt (baseline) "
            f"({lost} first words not in LibreOffice's page or without a baseline, {unknown} not in the source's)")
    problems = []
    if share < MIN_PLACED:
        worst = sorted((o for o in offsets if o not in placed),
                       key=lambda o: -1 if o[2] is None else -max(abs(o[2][0]), abs(o[2][1])))[:3]
        examples = "; ".join(f"page {f.page} \"{w}\" at {f.x:.1f},{f.y:.1f} "
                             + ("missing" if d is None else f"off by {d[0]:+.1f},{d[1]:+.1f}") for f, w, d in worst)
        problems.append(f"{share * 100:.1f}% of the frames in place, below {MIN_PLACED * 100:.0f}%: {examples}")
    doc.note("positions", line, problems)
    return offsets


# ---- rotated text ---------------------------------------------------------------------

# Words this long or longer are taller than wide only when set upright or
# downward; a digit or a two-letter word may be so in a line.
MIN_ROTATED_LENGTH = 3


def rotated_words(pages, symbols=None):
    """The words set upright or downward (taller than wide) of all pages."""
    return collections.Counter(normalise(w.text, symbols).strip() for page in pages for w in page
                               if w.y_max - w.y_min > w.x_max - w.x_min
                               and len(normalise(w.text, symbols).strip()) >= MIN_ROTATED_LENGTH)


def missing_words(expected, ours):
    return sorted((expected - ours).elements())


def check_rotated(doc, rtf_layout, office_pdf, abiword_text):
    source = rotated_words(pdf_text(doc.src, doc.password, doc.pages, bbox=True) or [], "letter")
    in_boxes = words(" ".join(text for _, text in rtf_layout.text_boxes))
    office = rotated_words(pdf_text(office_pdf, bbox=True) or [])
    abiword = words(abiword_text or "", "drop")
    problems = []
    for label, theirs in (("the text boxes", in_boxes), ("LibreOffice's rotated words", office),
                          ("AbiWord's text", abiword)):
        missing = missing_words(source, theirs)
        if missing:
            problems.append(f"{len(missing)} rotated words not in {label}: {' '.join(missing[:8])}")
    with open(doc.reader_rtf, "rb") as f:
        formed = sum(len(TEXT_BOX.findall(run.group(0))) for run in TEXT_BOXES.finditer(f.read()))
    if formed != len(rtf_layout.text_boxes):
        problems.append(f"{len(rtf_layout.text_boxes) - formed} of {len(rtf_layout.text_boxes)} text boxes not a shape "
                        "to skip where unknown followed by its result")
    doc.note("rotated text", f"{sum(source.values())} rotated words, {len(rtf_layout.text_boxes)} text boxes", problems)


# ---- pictures -------------------------------------------------------------------------

def image_size(path):
    r = run(["identify", "-format", "%w %h %m\n", path])
    fields = r.stdout.decode().split()
    return (int(fields[0]), int(fields[1]), fields[2]) if r.returncode == 0 and len(fields) >= 3 else None


def differing_pixels(ours, our_size, reference, ref_size):
    """Pixels of the common area that differ by more than PICTURE_FUZZ
    from every reference pixel within PICTURE_SHIFT, and that area. The
    two renderers place and round a rule's edges differently (a 2-point
    rule is 4 pixels wide here and 5 in Ghostscript, a pixel lower): a
    plain comparison counts every rule of a ruled page, a few per cent of
    its pixels. Ours is too dark where it is darker than the darkest
    reference pixel around (erosion), too light where lighter than the
    lightest (dilation)."""
    w, h = min(our_size[0], ref_size[0]), min(our_size[1], ref_size[1])
    if our_size != (w, h):
        ours += f"[{w}x{h}+0+0]"
    if ref_size != (w, h):
        reference += f"[{w}x{h}+0+0]"
    neighbourhood = f"Square:{PICTURE_SHIFT}"
    r = run(["convert", reference, "-write", "mpr:ref", "+delete", ours, "-write", "mpr:ours", "+delete",
             "(", "mpr:ref", "-morphology", "Erode", neighbourhood, "mpr:ours", "-compose", "Minus_Src",
             "-composite", ")",
             "(", "mpr:ours", "(", "mpr:ref", "-morphology", "Dilate", neighbourhood, ")", "-compose", "Minus_Src",
             "-composite", ")",
             "-compose", "Lighten", "-composite", "-channel", "RGB", "-threshold", PICTURE_FUZZ, "-separate",
             "-evaluate-sequence", "max", "-format", "%[fx:round(mean*w*h)]", "info:"])
    try:
        return int(r.stdout.split()[0]), w * h
    except (IndexError, ValueError):
        return None, w * h


def check_pictures(doc, rtf_layout, work):
    """Every page's picture against Ghostscript's rendering of the page without its text."""
    folder = os.path.join(work, doc.stem)
    os.makedirs(folder)
    r = run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=png16m", f"-r{PICTURE_DPI}", "-dFILTERTEXT",
             "-dFirstPage=1", f"-dLastPage={doc.pages}", "-sOutputFile=" + os.path.join(folder, "gs%04d.png")]
            + ([f"-sPDFPassword={doc.password}"] if doc.password else []) + [doc.src])
    problems = []
    if r.returncode != 0:
        doc.note("pictures", "Ghostscript failed", [f"gs ended with status {r.returncode}: {r.stderr[-300:]!r}"])
        return
    pages = [p[0] for p in rtf_layout.pictures]
    if pages != list(range(1, doc.pages + 1)):
        problems.append(f"page pictures on pages {pages}, one per page expected")
    figures = []
    for page, blip, picw, pich, wgoal, hgoal, data in rtf_layout.pictures:
        where = f"page {page}"
        if blip is not None:
            problems.append(f"{where}: no \\jpegblip")
            continue
        path = os.path.join(folder, f"rtf{page:04d}.jpg")
        try:
            with open(path, "wb") as f:
                f.write(bytes.fromhex(data.decode("ascii")))
        except ValueError as e:
            problems.append(f"{where}: the picture's hex does not decode: {e}")
            continue
        ref = os.path.join(folder, f"gs{page:04d}.png")
        size, ref_size = image_size(path), image_size(ref)
        if size is None or size[2] != "JPEG":
            problems.append(f"{where}: the picture is no JPEG ({size})")
            continue
        if ref_size is None:
            problems.append(f"{where}: Ghostscript wrote no page")
            continue
        (w, h, _), (rw, rh, _) = size, ref_size
        if abs(w - rw) > 1 or abs(h - rh) > 1:
            problems.append(f"{where}: picture {w}x{h} pixels, the page {rw}x{rh} at {PICTURE_DPI} dpi")
            continue
        points = (w * 72 / PICTURE_DPI, h * 72 / PICTURE_DPI)
        if any(v is None or abs(v - p) > 1 for v, p in zip((picw, pich), points)) or \
                any(v is None or abs(v - 20 * p) > 20 for v, p in zip((wgoal, hgoal), points)):
            problems.append(f"{where}: \\picw{picw} \\pich{pich} \\picwgoal{wgoal} \\pichgoal{hgoal} for "
                            f"{w}x{h} pixels at {PICTURE_DPI} dpi")
        diff, total = differing_pixels(path, (w, h), ref, (rw, rh))
        if diff is None:
            problems.append(f"{where}: compare failed")
            continue
        figures.append((diff / total, diff, page))
    clean = sum(1 for share, _, _ in figures if share <= MAX_PICTURE_DIFF)
    line = f"{len(rtf_layout.pictures)} pictures"
    if figures:
        worst = max(figures)
        line += (f", {clean} of {len(figures)} within {MAX_PICTURE_DIFF:.1%} of Ghostscript's pixels; "
                 f"worst page {worst[2]}: {worst[1]} pixels ({worst[0]:.2%}) differ by more than {PICTURE_FUZZ} "
                 f"from every pixel within {PICTURE_SHIFT}")
        if clean < MIN_CLEAN_PAGES * len(figures):
            problems.append(f"{clean} of {len(figures)} pictures within {MAX_PICTURE_DIFF:.1%}, fewer than "
                            f"{MIN_CLEAN_PAGES:.0%}")
    doc.note("pictures", line, problems)
    shutil.rmtree(folder, ignore_errors=True)


def check_no_graph(agent, doc, work, env):
    dest = convert(agent, doc, work, env, ("--no_graph",))
    if dest is None:
        return
    with open(dest, "rb") as f:
        data = f.read()
    pictures = data.count(b"\\pict")
    problems = [f"--no_graph wrote {pictures} pictures"] if pictures else []
    doc.note("--no_graph", "no picture" if not problems else "pictures", problems)


# ---- links ----------------------------------------------------------------------------

HREF = re.compile(r"""<a\s[^>]*?href\s*=\s*("[^"]*"|'[^']*'|[^\s>]+)""", re.I)


def plain_url(url):
    """The URL unescaped, with the path "/" that LibreOffice gives a bare
    host ("https://www.regulations.gov" becomes ".../")."""
    parts = urllib.parse.urlsplit(urllib.parse.unquote(html.unescape(url)))
    if parts.scheme in ("http", "https") and parts.netloc and not parts.path:
        parts = parts._replace(path="/")
    return urllib.parse.urlunsplit(parts)


def check_links(doc, office_html):
    r = run(["pdfinfo", "-url"] + password_args(doc.password) + [doc.src])
    urls = set()
    for line in r.stdout.decode("utf-8", errors="replace").splitlines()[1:]:
        fields = line.split(None, 2)
        if len(fields) == 3:
            urls.add(fields[2].strip())
    with open(office_html, encoding="utf-8", errors="replace") as f:
        hrefs = {plain_url(h.strip("\"'")) for h in HREF.findall(f.read())}
    missing = sorted(u for u in urls if plain_url(u) not in hrefs)
    problems = [f"{len(missing)} URIs not among LibreOffice's links: {' '.join(missing[:5])}"] if missing else []
    doc.note("links", f"{len(urls) - len(missing)} of {len(urls)} URIs are links of LibreOffice's HTML", problems)


# ---- reading order --------------------------------------------------------------------

def common_sequence(ours, reference):
    """The length of the longest common subsequence of two word lists, by
    the bit-parallel method (Allison and Dix; Hyyrö): bit j of `unmatched`
    is clear where the j-th reference word ends one more common word than
    the (j-1)-th; each of our words updates all of them at once with one
    addition of big integers, so the cost is len(ours) additions of
    len(reference) bits."""
    where = collections.defaultdict(int)
    for j, word in enumerate(reference):
        where[word] |= 1 << j
    width = (1 << len(reference)) - 1
    unmatched = width
    for word in ours:
        matched = unmatched & where.get(word, 0)
        unmatched = ((unmatched + matched) | (unmatched - matched)) & width
    return len(reference) - bin(unmatched).count("1")


def check_order(doc):
    """How much of the source's text AbiWord reads in the source's order
    (a figure, no threshold: pdftotext's order is no ground truth)."""
    reference = normalise(doc.reference, "drop").split()
    common = common_sequence(normalise(doc.abiword, None).split(), reference)
    share = common / len(reference) if reference else 1.0
    doc.note("order", f"the longest common word sequence of AbiWord's text and the source's holds {share:.2%} "
                      f"of the source's {len(reference)} words")


# ---- tables ---------------------------------------------------------------------------

def geometry(data):
    """The table rows (\\trowd) of a document, and the section columns and
    table cells a reader cannot lay out: a column of no width, a negative
    space after a column, a cell whose right edge (\\cellx) is not right of
    the one before it or of the row's left edge (\\trleft)."""
    rows, problems = 0, []
    edge = 0  # the right edge of the row's last cell, or its left edge
    for m in TOKEN.finditer(data):
        word, parameter = m.group(1), m.group(2)
        if word is None:
            continue
        value = int(parameter) if parameter is not None else None
        if word == b"trowd":
            rows += 1
            edge = 0
        elif word == b"trleft":
            edge = value or 0
        elif word == b"cellx":
            if value is None or value <= edge:
                problems.append(f"\\cellx{value} not right of {edge} at byte {m.start()}")
            edge = value if value is not None else edge
        elif word == b"colw" and (value is None or value <= 0):
            problems.append(f"\\colw{value} at byte {m.start()}")
        elif word == b"colsr" and (value is None or value < 0):
            problems.append(f"\\colsr{value} at byte {m.start()}")
    return rows, problems


def check_geometry(doc):
    """No table without --tab; in the flowing arrangement, columns and cells
    that a reader can lay out."""
    with open(doc.rtf, "rb") as f:
        rows, problems = geometry(f.read())
    if doc.mode is not TABLES:
        doc.note("tables", "no table" if not rows else f"{rows} table rows",
                 [f"{rows} table rows (\\trowd) without --tab"] if rows else [])
    if doc.mode is not EXACT:
        doc.note("columns", "widths and spaces fit" if not problems else f"{len(problems)} misfits",
                 problems[:5])


@dataclasses.dataclass
class TableRegion:
    """A region the word layout writes as a table: the words of each of
    its columns."""
    page: int
    region: int
    columns: list = dataclasses.field(default_factory=list)   # a Counter of words per column

    @property
    def name(self):
        return f"page {self.page} region {self.region}"

    @property
    def words(self):
        return sum(self.columns, collections.Counter())


DUMP_PAGE = re.compile(r"^page (\d+)$")
DUMP_REGION = re.compile(r"^( *)region (-?\d+) kind (\d+\.\d)")
DUMP_COLUMN = re.compile(r"^( *)column ")
DUMP_LINE = re.compile(r'^( *)"(.*)"$')
# The fraction of a region's kind (printed to one decimal) that has the
# word processor write it as a table.
TABLE_KIND = ".4"
# A region's columns stand this many blanks deeper than its own line, and
# their lines twice as deep.
DUMP_INDENT = 2


def table_regions(dump):
    """The regions of `layout_dump --word --tab`'s output that the word
    processor writes as tables, with the words of their columns' lines (a
    region nested in one of their columns has words of its own)."""
    result, page, regions = [], 0, {}  # regions: the last region at each indent
    for row in dump.splitlines():
        m = DUMP_PAGE.match(row)
        if m:
            page, regions = int(m.group(1)), {}
            continue
        m = DUMP_REGION.match(row)
        if m:
            region = None
            if m.group(3).endswith(TABLE_KIND):
                region = TableRegion(page, int(m.group(2)))
                result.append(region)
            regions[len(m.group(1))] = region
            continue
        m = DUMP_COLUMN.match(row)
        if m:
            region = regions.get(len(m.group(1)) - DUMP_INDENT)
            if region is not None:
                region.columns.append(collections.Counter())
            continue
        m = DUMP_LINE.match(row)
        if m:
            region = regions.get(len(m.group(1)) - 2 * DUMP_INDENT)
            if region is not None and region.columns:
                region.columns[-1].update(normalise(m.group(2), "letter").split())
    return result


def read_table_regions(tool, doc):
    """Sets the table regions of the readers' pages (None after a failure
    noted)."""
    doc.table_regions = None
    if tool is None or not os.path.isfile(tool):
        doc.note("tables", "no layout_dump", [f"layout_dump not found ({tool}): give its path"])
        return
    r = run([tool, doc.src, "1", str(doc.pages)] + (["--pswd=" + doc.password] if doc.password else [])
            + ["--word", "--tab"])
    if r.returncode != 0:
        doc.note("tables", "layout_dump failed", [f"layout_dump ended with status {r.returncode}"])
        return
    doc.table_regions = table_regions(r.stdout.decode("utf-8", errors="replace"))


class HtmlTables(html.parser.HTMLParser):
    """The cells of each <table> of an HTML document as (column, columns
    spanned, text), a column counted with the spans (colspan, rowspan) of
    the cells before it; the text of a table within a cell is that
    table's."""

    APART = {"td", "th", "tr", "p", "br", "div", "li"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tables = []   # per table: its cells [column, span, text pieces]
        self.open = []     # the tables open, innermost last

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append([])
            # taken: the (row, column) places of the cells so far
            self.open.append({"index": len(self.tables) - 1, "row": -1, "column": 0, "taken": set(), "cell": None})
            return
        if not self.open:
            return
        table = self.open[-1]
        if tag == "tr":
            table["row"] += 1
            table["column"] = 0
        elif tag in ("td", "th"):
            values = dict(attrs)
            span, rows = self.number(values.get("colspan")), self.number(values.get("rowspan"))
            row, column = max(table["row"], 0), table["column"]
            while (row, column) in table["taken"]:
                column += 1
            table["taken"].update((r, c) for r in range(row, row + rows) for c in range(column, column + span))
            table["column"] = column + span
            table["cell"] = [column, span, []]
            self.tables[table["index"]].append(table["cell"])
        if tag in self.APART and table["cell"] is not None:
            table["cell"][2].append(" ")

    @staticmethod
    def number(value):
        try:
            return max(1, int(value))
        except (TypeError, ValueError):
            return 1

    def handle_endtag(self, tag):
        if not self.open:
            return
        if tag == "table":
            self.open.pop()
        elif tag in self.APART and self.open[-1]["cell"] is not None:
            self.open[-1]["cell"][2].append(" ")
            if tag in ("td", "th"):
                self.open[-1]["cell"] = None

    def handle_data(self, data):
        if self.open and self.open[-1]["cell"] is not None:
            self.open[-1]["cell"][2].append(data)


@dataclasses.dataclass
class HtmlTable:
    """A table of LibreOffice's HTML: the words of its cells, all and by
    the columns they cover."""
    words: collections.Counter
    columns: dict

    @classmethod
    def of(cls, cells):
        every, columns = collections.Counter(), collections.defaultdict(collections.Counter)
        for column, span, pieces in cells:
            found = words("".join(pieces))
            every.update(found)
            for c in range(column, column + span):
                columns[c].update(found)
        return cls(every, dict(columns))


def html_tables(path):
    """The tables of an HTML file, in the document's order."""
    parser = HtmlTables()
    with open(path, encoding="utf-8", errors="replace") as f:
        parser.feed(f.read())
    parser.close()
    return [HtmlTable.of(cells) for cells in parser.tables]


def in_common(a, b):
    return sum((a & b).values())


def match_tables(regions, tables):
    """For each region: the table holding most of its words (None when no
    table holds any), the share of its words there, and the share in the
    column of that table that is the region's column."""
    result = []
    for region in regions:
        total = sum(region.words.values())
        found, best = max(((in_common(region.words, table.words), index) for index, table in enumerate(tables)),
                          default=(0, None))
        if not found:
            result.append((None, 0.0 if total else 1.0, 0.0 if total else 1.0))
            continue
        placed = sum(in_common(words_, tables[best].columns.get(c, collections.Counter()))
                     for c, words_ in enumerate(region.columns))
        result.append((best, found / total if total else 1.0, placed / total if total else 1.0))
    return result


def check_tables(doc, office_html, regions):
    """Every table region is a table of its own in LibreOffice's HTML
    holding MIN_TABLE_WORDS of its words, and as much in their columns."""
    if not os.path.isfile(office_html):
        doc.note("tables", "no HTML", ["LibreOffice wrote no HTML"])
        return
    tables = html_tables(office_html)
    matches = match_tables(regions, tables)
    holders = collections.defaultdict(list)
    for region, (table, _, _) in zip(regions, matches):
        if table is not None:
            holders[table].append(region)
    problems = [f"table {table + 1} of LibreOffice's HTML holds {len(held)} regions: "
                + ", ".join(r.name for r in held) for table, held in sorted(holders.items()) if len(held) > 1]
    for region, (table, share, placed) in zip(regions, matches):
        total = sum(region.words.values())
        if share < MIN_TABLE_WORDS:
            problems.append(f"{region.name}: {share:.1%} of its {total} words in one table, "
                            f"below {MIN_TABLE_WORDS:.0%}")
        elif placed < MIN_TABLE_WORDS and len(holders.get(table, ())) == 1:
            problems.append(f"{region.name}: {placed:.1%} of its {total} words in their column of the table, "
                            f"below {MIN_TABLE_WORDS:.0%}")
    others = len(tables) - len(holders)
    if others:
        problems.append(f"{others} tables of LibreOffice's HTML hold no table region's words")
    line = f"{len(regions)} table regions, {len(tables)} tables in LibreOffice's HTML"
    if matches:
        line += ("; words of each region in its table / in their columns: "
                 + ", ".join(f"p{r.page}r{r.region} {s:.1%}/{p:.1%}" for r, (_, s, p) in zip(regions, matches)))
    doc.note("tables", line, problems)


# ---- the run --------------------------------------------------------------------------

# The order in which a document's lines are printed.
CHECKS = ("DVKAGENT", "RTF", "tables", "columns", "pandoc", "LibreOffice", "AbiWord", "order", "positions",
          "rotated text", "pictures", "--no_graph", "links")


def prepare(agent, doc, work, env):
    """The whole conversion, and the readers' one when they get fewer pages."""
    doc.rtf = convert(agent, doc, os.path.join(work, "rtf"), env)
    if doc.rtf and doc.name in LIMITED_PAGES:
        doc.reader_rtf = convert(agent, doc, os.path.join(work, "part"), env, (f"--pages=1-{doc.pages}",))
    else:
        doc.reader_rtf = doc.rtf
    if doc.rtf:
        check_geometry(doc)
    if doc.reader_rtf:
        doc.reference = pdf_text(doc.src, doc.password, doc.pages) or ""


def read_layout(doc):
    with open(doc.reader_rtf, "rb") as f:
        return layout(parse(f.read()))


def read_alone(doc, work):
    """The checks that need no LibreOffice: AbiWord's words and order, the
    pictures."""
    doc.abiword = read_abiword(doc, os.path.join(work, "abiword"))
    if doc.abiword is not None:
        coverage_note(doc, "AbiWord", coverage(words(doc.reference, "drop"), words(doc.abiword)))
    if doc.mode is EXACT:
        if doc.name in POSITION_FILES or doc.name == ROTATED_FILE or doc.name in PICTURE_FILES:
            doc.layout = read_layout(doc)
        if doc.name in PICTURE_FILES:
            check_pictures(doc, doc.layout, os.path.join(work, "pictures"))
    elif doc.mode is FLOWING:
        if doc.name == ROTATED_FILE:
            doc.layout = read_layout(doc)
        if doc.name in ORDER_FILES and doc.abiword is not None:
            check_order(doc)


def check_office(doc, office_pdf, office_html, dump_tool):
    """The checks of LibreOffice's PDF (and HTML) of the document."""
    if not os.path.isfile(office_pdf):
        if doc.office_late:
            doc.note("LibreOffice", "no end", [f"LibreOffice's call for it and {OFFICE_BATCH - 1} more documents "
                                               f"did not end within {OFFICE_TIMEOUT} s"])
        else:
            doc.note("LibreOffice", "refused it", ["LibreOffice wrote no PDF"])
        return
    info = page_sizes(office_pdf)
    if info is None:
        doc.note("LibreOffice", "PDF unreadable", ["pdfinfo cannot read LibreOffice's PDF"])
        return
    if doc.mode is not EXACT:
        check_office_flowing(doc, office_pdf, office_html, info[0])
        return
    pages, sizes = info
    problems = [f"{pages} pages for {doc.pages}"] if pages != doc.pages else []
    for page, (ours, theirs) in enumerate(zip(sizes, doc.sizes), 1):
        expected = [min(v, PAPER_CAP) for v in theirs]
        if any(abs(a - b) > SIZE_TOLERANCE for a, b in zip(ours, expected)):
            problems.append(f"page {page}: {ours[0]:g} x {ours[1]:g} pt for {expected[0]:g} x {expected[1]:g}")
    doc.note("LibreOffice", f"{pages} pages{', sizes match' if not problems else ''}", problems[:5])
    office_text = pdf_text(office_pdf) or ""
    coverage_note(doc, "LibreOffice", page_coverage(doc.reference, office_text, "letter"))
    if doc.name in POSITION_FILES:
        check_positions(doc, doc.layout, office_pdf, dump_tool)
    if doc.name == ROTATED_FILE:
        check_rotated(doc, doc.layout, office_pdf, doc.abiword)
    if doc.name in LINK_FILES:
        if os.path.isfile(office_html):
            check_links(doc, office_html)
        else:
            doc.note("links", "no HTML", ["LibreOffice wrote no HTML"])


def check_office_flowing(doc, office_pdf, office_html, pages):
    """The flowing arrangement's checks of LibreOffice's PDF and HTML: the
    words of the whole document (pages reflow), rotated text, tables."""
    allowed, reason = KNOWN_EXTRA_PAGES.get((doc.name, doc.mode.label), (doc.pages, None))
    problems = []
    if pages < doc.pages:
        problems.append(f"{pages} pages for the PDF's {doc.pages}: a page break lost")
    elif pages > allowed:
        problems.append(f"{pages} pages for the PDF's {doc.pages}" + (f" (at most {allowed}: {reason})" if reason else ""))
    line = f"{pages} pages" + (f" for the PDF's {doc.pages}" if pages != doc.pages else ", as the PDF")
    if reason is not None and pages != doc.pages and not problems:
        line += f", known: {reason}"
    doc.note("LibreOffice", line, problems)
    office_text = pdf_text(office_pdf) or ""
    # One page of each: the text reflows, so its pages do not correspond.
    coverage_note(doc, "LibreOffice", page_coverage(doc.reference.replace("\f", "\n"),
                                                    office_text.replace("\f", "\n"), "letter"))
    if doc.mode is FLOWING and doc.name == ROTATED_FILE:
        check_rotated(doc, doc.layout, office_pdf, doc.abiword)
    if doc.mode is TABLES and doc.table_regions is not None:
        check_tables(doc, office_html, doc.table_regions)


def wants_html(doc):
    """Whether the checks read LibreOffice's HTML of the document."""
    return doc.name in LINK_FILES if doc.mode is EXACT else doc.mode is TABLES


def as_doc(doc, work):
    """The readers' document under the ".doc" name the products give their
    files (LibreOffice writes STEM.pdf from it all the same)."""
    path = os.path.join(work, "doc", doc.stem + ".doc")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if not os.path.isfile(path):
        shutil.copyfile(doc.reader_rtf, path)
    return path


def office_run(mode, docs, work):
    """LibreOffice's calls for one arrangement: all its documents to PDF,
    those wants_html names to HTML (a private profile: the arrangements'
    calls run at once). No call without a document: LibreOffice given no
    file waits for ever."""
    if not docs:
        return
    profile = os.path.join(work, "office-profile")
    started = time.monotonic()
    late = 0
    for first in range(0, len(docs), OFFICE_BATCH):
        batch = docs[first:first + OFFICE_BATCH]
        status, _ = libreoffice([as_doc(d, work) for d in batch], os.path.join(work, "pdf"), "pdf", profile)
        if status == -1:
            late += 1
            for d in batch:
                d.office_late = True
        linked = [as_doc(d, work) for d in batch if wants_html(d)]
        if linked:
            libreoffice(linked, os.path.join(work, "html"), "html", profile)
    print(f"LibreOffice, {mode.label}: {len(docs)} documents to PDF in {time.monotonic() - started:.0f} s "
          f"({late} calls of {OFFICE_BATCH} ended after {OFFICE_TIMEOUT} s)", flush=True)


def document_lines(doc):
    """The printed lines and the problems of one arrangement of a document."""
    prefix = doc.name if doc.mode is EXACT else f"{doc.name}: {doc.mode.label}"
    for check, line, problems in sorted(doc.lines, key=lambda n: CHECKS.index(n[0])):
        yield f"{prefix}: {check}: {line}", [f"{prefix}: {check}: {p}" for p in problems]


# The documents of the flowing runs unless TESSALY_ALL_PAGES=1 asks for
# the whole corpus in them too: those whose tables, columns, order and
# paragraphs the flowing arrangement and its options change (a run of all
# four arrangements over the whole corpus costs some 15 processor-minutes,
# too much for a small CI machine).
OPTION_DOCUMENTS = ("argentina_diputados_voting_record.pdf", "us-034.pdf", "schools.pdf", "eu-001.pdf",
                    "us-017.pdf", "MultiColumn.pdf", "federal-register-2020-17221.pdf", "scotus-transcript-p1.pdf",
                    "vertical_header.pdf", "pdffill-demo.pdf")


def included(mode, doc):
    if mode == EXACT or os.environ.get("TESSALY_ALL_PAGES") == "1":
        return True
    return doc.name in OPTION_DOCUMENTS


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    agent, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    dump_tool = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else \
        os.path.join(os.path.dirname(os.path.dirname(agent)), "tests", "layout_dump")
    require(corpus)
    missing = sorted({package for tool, package in READERS.items() if shutil.which(tool) is None})
    if missing:
        print("skipped: not installed:", ", ".join(missing))
        sys.exit(SKIP)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="rtf-")
    folders = {mode: os.path.join(work, mode.folder) for mode in MODES}
    for mode in MODES:
        for folder in ("rtf", "part", "abiword", "pandoc", "pictures", "no_graph"):
            os.makedirs(os.path.join(folders[mode], folder))
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    docs, left_out = open_documents(corpus)
    runs = {mode: [dataclasses.replace(d, mode=mode, lines=[]) for d in docs] for mode in MODES}
    every = [d for mode in MODES for d in runs[mode] if included(mode, d)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool, \
            concurrent.futures.ThreadPoolExecutor(max_workers=len(MODES)) as office:
        list(pool.map(lambda d: prepare(agent, d, folders[d.mode], env), every))
        readable = {mode: [d for d in runs[mode] if d.reader_rtf and included(mode, d)] for mode in MODES}
        # The four at once, each with a profile of its own (the exact
        # arrangement's takes longest).
        office_done = [office.submit(office_run, mode, readable[mode], folders[mode]) for mode in MODES]
        jobs = [pool.submit(read_pandoc, d, os.path.join(folders[d.mode], "pandoc")) for d in every if d.rtf]
        jobs += [pool.submit(read_alone, d, folders[d.mode]) for mode in MODES for d in readable[mode]]
        jobs += [pool.submit(check_no_graph, agent, d, os.path.join(folders[EXACT], "no_graph"), env)
                 for d in runs[EXACT] if d.name == NO_GRAPH_FILE]
        jobs += [pool.submit(read_table_regions, dump_tool, d) for d in readable[TABLES]]
        for job in jobs:
            job.result()
        for done in office_done:
            done.result()
        jobs = [pool.submit(check_office, d, os.path.join(folders[mode], "pdf", d.stem + ".pdf"),
                            os.path.join(folders[mode], "html", d.stem + ".html"), dump_tool)
                for mode in MODES for d in readable[mode]]
        for job in jobs:
            job.result()
    shutil.rmtree(work, ignore_errors=True)

    passed, errors = 0, []
    for name in left_out:
        print(f"{name}: left out: poppler cannot open it")
    for index, doc in enumerate(docs):
        print(f"{doc.name}: {doc.pages} pages")
        for mode in MODES:
            if not included(mode, runs[mode][index]):
                continue
            for line, problems in document_lines(runs[mode][index]):
                print(line)
                errors += problems
                passed += not problems
    print(f"run time {time.monotonic() - started:.0f} s with {os.cpu_count()} processors")
    finish(passed, errors, "checks passed")


if __name__ == "__main__":
    main()
