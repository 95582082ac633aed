#!/usr/bin/env python3
"""Converts the shared corpus with DVKAGENT in the exact arrangement
(--mode=1) and gives the RTF documents to independent readers.

  every document     converts (status 0); its groups balance and it holds
  poppler opens      no binary data; pandoc reads it (-f rtf -t plain)
  LibreOffice        one headless call converts them all to PDF: as many
                     pages as the source, each of the source's size; its
                     words (pdftotext -raw) cover MIN_COVERAGE of the
                     source's (pdftotext -raw), counted with repeats
  AbiWord            --to=txt: the same coverage
  positions          POSITION_FILES: the first word of each frame stands in
                     LibreOffice's page where it stands in the source
  rotated text       ROTATED_FILE: the rotated words are in text boxes, and
                     in LibreOffice's and AbiWord's text
  pictures           PICTURE_FILES: every page picture decodes to the page's
                     size at 150 dpi and matches Ghostscript's text-free
                     rendering; with --no_graph there is none
  links              LINK_FILES: every URI of `pdfinfo -url` is a link of
                     LibreOffice's HTML

The readers get LIMITED_PAGES documents for their first pages only:
LibreOffice takes minutes over the whole of them. Prints a line per
document and check.

Exit status: 0 passed, 1 failed, 77 skipped (a reader is not installed).

usage: check_rtf.py DVKAGENT CORPUS_DIR
"""
import collections
import concurrent.futures
import dataclasses
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unicodedata
import urllib.parse

from corpus import coverage_line, documents, finish, passwords, require

SKIP = 77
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
# that reader, with the floor they must still reach.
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
MAX_DY = 3.0   # pt, between the words' top edges
# pdftotext sets a word's box from its font's ascent and descent. The tops
# agree where the frame is placed (the frame's top is the line's top); the
# bottoms move with the substitute font's depth, by 12 pt in a 32-point
# title set in Liberation Serif for Times-Bold.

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

# The longest any one reader may take, in seconds.
READER_TIMEOUT = 600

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
class Document:
    name: str
    src: str
    password: str
    pages: int             # pages the readers get
    sizes: list            # (width, height) in pt of those pages, as shown
    rtf: str = ""          # the whole document converted
    reader_rtf: str = ""   # what the readers get
    lines: list = dataclasses.field(default_factory=list)     # (check, what it found, problems)

    @property
    def stem(self):
        return os.path.splitext(self.name)[0]

    def note(self, check, line, problems=()):
        self.lines.append((check, line, list(problems)))


PDFINFO_PAGES = re.compile(rb"^Pages:\s+(\d+)", re.M)
PDFINFO_SIZE = re.compile(rb"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+)", re.M)
PDFINFO_ROT = re.compile(rb"^Page\s+(\d+) rot:\s+(\d+)", re.M)


def page_sizes(path, password=None, last=None):
    """The number of pages and the shown size of each of the first `last`
    (all when None); None when poppler cannot open the file."""
    r = run(["pdfinfo"] + password_args(password) + [path])
    m = PDFINFO_PAGES.search(r.stdout) if r.returncode == 0 else None
    if not m:
        return None
    pages = int(m.group(1))
    last = min(pages, last or pages)
    if last == 0:
        return pages, []
    r = run(["pdfinfo", "-f", "1", "-l", str(last)] + password_args(password) + [path])
    rotations = {int(p): int(a) for p, a in PDFINFO_ROT.findall(r.stdout)}
    sizes = []
    for p, w, h in PDFINFO_SIZE.findall(r.stdout):
        w, h = float(w), float(h)
        sizes.append((h, w) if rotations.get(int(p), 0) % 180 == 90 else (w, h))
    return pages, sizes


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
    args = [agent, "--src=" + doc.src, "--dest=" + dest, "--mode=1"] + (["--pswd=" + doc.password] if doc.password else [])
    r = run(args + list(extra), env)
    if r.returncode != 0 or not os.path.isfile(dest):
        doc.note("DVKAGENT", f"status {r.returncode}",
                 [f"DVKAGENT {' '.join(extra)} ended with status {r.returncode}: {r.stdout[-300:]!r} "
                  f"{r.stderr[-300:]!r}"])
        return None
    with open(dest, "rb") as f:
        problems = structure_problems(f.read())
    doc.note("RTF", f"{os.path.getsize(dest)} bytes{' ' + ' '.join(extra) if extra else ''}, "
             f"{'groups balance' if not problems else 'malformed'}", problems)
    return dest if not problems else None


# ---- the readers --------------------------------------------------------------------

def libreoffice(paths, out, target, profile):
    """One LibreOffice call converting all the files into `out`; it ends
    with status 0 even when it refuses a file, so its outputs tell."""
    r = run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", target,
             "--outdir", out] + paths, dict(os.environ, HOME=profile))
    return r.returncode, r.stderr.decode("utf-8", errors="replace")[-300:]


def read_pandoc(doc, work):
    out = os.path.join(work, doc.stem + ".txt")
    r = run(["pandoc", "-f", "rtf", "-t", "plain", "-o", out, doc.rtf])
    problems = [] if r.returncode == 0 else [f"pandoc ended with status {r.returncode}: {r.stderr[-300:]!r}"]
    doc.note("pandoc", "read it" if not problems else "refused it", problems)


# A text box of the exact arrangement, up to its end, and its text.
TEXT_BOX = re.compile(rb"\{\\shp\\shpleft.*?\{\\shptxt (.*?\\par\})\}\}", re.S)


def without_text_boxes(data):
    """The document with each text box's text set as a paragraph of its
    own. AbiWord 3.0.5 loses everything that follows the second text box
    of a document, whatever the boxes' form (LibreOffice's own RTF with
    two text boxes fares no better), so it reads this copy."""
    return TEXT_BOX.sub(lambda m: b"{" + m.group(1), data)


def read_abiword(doc, work):
    """AbiWord's text of the readers' document (with its text boxes as
    paragraphs); None after a failure noted."""
    out = os.path.join(work, doc.stem + ".txt")
    home = os.path.join(work, doc.stem)
    os.makedirs(home)
    source = os.path.join(work, doc.stem + ".rtf")
    with open(doc.reader_rtf, "rb") as f, open(source, "wb") as copy:
        copy.write(without_text_boxes(f.read()))
    r = run(["abiword", "--to=txt", "-o", out, source], dict(os.environ, HOME=home))
    if r.returncode != 0 or not os.path.isfile(out):
        doc.note("AbiWord", "refused it", [f"abiword ended with status {r.returncode}: {r.stderr[-300:]!r}"])
        return None
    with open(out, encoding="utf-8", errors="replace") as f:
        return f.read()


def coverage_note(doc, reader, share):
    floor, reason = KNOWN_SHORT.get((doc.name, reader), (MIN_COVERAGE, None))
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


def placement(frames, source_pages, office_pages):
    """For each frame whose first word the source shows on its page: the
    offsets (dx of the left edges, dy of the top and of the bottom edges)
    of that word in LibreOffice's page from the source's, None when
    LibreOffice's page lacks it; and the frames whose word the source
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
        if ours is None:
            offsets.append((frame, word, None))
        else:
            offsets.append((frame, word, (ours.x_min - theirs.x_min, ours.y_min - theirs.y_min,
                                          ours.y_max - theirs.y_max)))
    return offsets, unknown


def check_positions(doc, rtf_layout, office_pdf):
    source_pages = pdf_text(doc.src, doc.password, doc.pages, bbox=True) or []
    office_pages = pdf_text(office_pdf, bbox=True) or []
    offsets, unknown = placement(rtf_layout.frames, source_pages, office_pages)
    placed = [o for o in offsets if o[2] is not None and abs(o[2][0]) <= MAX_DX and abs(o[2][1]) <= MAX_DY]
    share = len(placed) / len(offsets) if offsets else 1.0
    lost = sum(1 for o in offsets if o[2] is None)
    line = (f"{share * 100:.1f}% of {len(offsets)} frames within {MAX_DX} pt (x) and {MAX_DY} pt (y) "
            f"({lost} first words not in LibreOffice's page, {unknown} not in the source's)")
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


# ---- the run --------------------------------------------------------------------------

# The order in which a document's lines are printed.
CHECKS = ("DVKAGENT", "RTF", "pandoc", "LibreOffice", "AbiWord", "positions", "rotated text", "pictures",
          "--no_graph", "links")


def prepare(agent, doc, work, env):
    """The whole conversion, and the readers' one when they get fewer pages."""
    doc.rtf = convert(agent, doc, os.path.join(work, "rtf"), env)
    if doc.rtf and doc.name in LIMITED_PAGES:
        doc.reader_rtf = convert(agent, doc, os.path.join(work, "part"), env, (f"--pages=1-{doc.pages}",))
    else:
        doc.reader_rtf = doc.rtf


def read_layout(doc):
    with open(doc.reader_rtf, "rb") as f:
        return layout(parse(f.read()))


def read_alone(doc, work):
    """The checks that need no LibreOffice: AbiWord's words, the pictures."""
    doc.reference = pdf_text(doc.src, doc.password, doc.pages) or ""
    doc.abiword = read_abiword(doc, os.path.join(work, "abiword"))
    if doc.abiword is not None:
        coverage_note(doc, "AbiWord", coverage(words(doc.reference, "drop"), words(doc.abiword)))
    if doc.name in POSITION_FILES or doc.name == ROTATED_FILE or doc.name in PICTURE_FILES:
        doc.layout = read_layout(doc)
    if doc.name in PICTURE_FILES:
        check_pictures(doc, doc.layout, os.path.join(work, "pictures"))


def check_office(doc, office_pdf, office_html):
    """The checks of LibreOffice's PDF (and HTML) of the document."""
    if not os.path.isfile(office_pdf):
        doc.note("LibreOffice", "refused it", ["LibreOffice wrote no PDF"])
        return
    info = page_sizes(office_pdf)
    if info is None:
        doc.note("LibreOffice", "PDF unreadable", ["pdfinfo cannot read LibreOffice's PDF"])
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
        check_positions(doc, doc.layout, office_pdf)
    if doc.name == ROTATED_FILE:
        check_rotated(doc, doc.layout, office_pdf, doc.abiword)
    if doc.name in LINK_FILES:
        if os.path.isfile(office_html):
            check_links(doc, office_html)
        else:
            doc.note("links", "no HTML", ["LibreOffice wrote no HTML"])


def office_run(docs, work):
    """LibreOffice's two calls: all the documents to PDF, the linked ones to HTML."""
    profile = os.path.join(work, "office-profile")
    started = time.monotonic()
    status, errors = libreoffice([d.reader_rtf for d in docs], os.path.join(work, "pdf"), "pdf", profile)
    print(f"LibreOffice: {len(docs)} documents to PDF in {time.monotonic() - started:.0f} s (status {status})",
          flush=True)
    linked = [d.reader_rtf for d in docs if d.name in LINK_FILES]
    if linked:
        libreoffice(linked, os.path.join(work, "html"), "html", profile)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    agent, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    require(corpus)
    missing = sorted({package for tool, package in READERS.items() if shutil.which(tool) is None})
    if missing:
        print("skipped: not installed:", ", ".join(missing))
        sys.exit(SKIP)
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="rtf-")
    for folder in ("rtf", "part", "abiword", "pandoc", "pictures", "no_graph"):
        os.makedirs(os.path.join(work, folder))
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    docs, left_out = open_documents(corpus)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool, \
            concurrent.futures.ThreadPoolExecutor(max_workers=1) as office:
        list(pool.map(lambda d: prepare(agent, d, work, env), docs))
        readable = [d for d in docs if d.reader_rtf]
        office_done = office.submit(office_run, readable, work)
        jobs = [pool.submit(read_pandoc, d, os.path.join(work, "pandoc")) for d in docs if d.rtf]
        jobs += [pool.submit(read_alone, d, work) for d in readable]
        jobs += [pool.submit(check_no_graph, agent, d, os.path.join(work, "no_graph"), env)
                 for d in docs if d.name == NO_GRAPH_FILE]
        for job in jobs:
            job.result()
        office_done.result()
        jobs = [pool.submit(check_office, d, os.path.join(work, "pdf", d.stem + ".pdf"),
                            os.path.join(work, "html", d.stem + ".html")) for d in readable]
        for job in jobs:
            job.result()
    shutil.rmtree(work, ignore_errors=True)

    passed, errors = 0, []
    for name in left_out:
        print(f"{name}: left out: poppler cannot open it")
    for doc in docs:
        print(f"{doc.name}: {doc.pages} pages")
        for check, line, problems in sorted(doc.lines, key=lambda n: CHECKS.index(n[0])):
            print(f"{doc.name}: {check}: {line}")
            errors += [f"{doc.name}: {check}: {p}" for p in problems]
            passed += not problems
    print(f"run time {time.monotonic() - started:.0f} s with {os.cpu_count()} processors")
    finish(passed, errors, "checks passed")


if __name__ == "__main__":
    main()
