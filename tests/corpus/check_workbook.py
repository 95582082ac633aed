#!/usr/bin/python3
"""Converts every document of the shared corpus that poppler opens with
VNLAGENT and gives each workbook to independent readers:

  olefile      the compound file in strict mode, with its three streams
  xlrd         1.2 with formatting_info=True and no encoding override: one
               sheet per page, named Page_1, Page_2, ...
  libreoffice  one headless conversion of all the workbooks to CSV, every
               sheet of every workbook written

and checks that the words of the cells cover those of `pdftotext -raw`
(at least MIN_COVERAGE of them, counted with repeats, per file; the figure
of every file is printed). Then the bad inputs: each must end with status
255 and its message on the stream it belongs to. And --no_graph: the ruled
table of us-030.pdf has bordered cells by default and none without the
graphics.

Needs olefile and xlrd 1.2 (python3-olefile, python3-xlrd of Debian 12);
exits with 77 when either is missing. Without LibreOffice its check is
left out.

usage: check_workbook.py VNLAGENT CORPUS_DIR
"""
import collections
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

from corpus import documents, passwords, require, selected

SKIP = 77
MIN_COVERAGE = 0.99
STREAMS = ("Book", "\x05SummaryInformation", "\x05DocumentSummaryInformation")

# Files whose coverage is short of MIN_COVERAGE for reasons outside the
# workbook writer, with the floor they must still reach. A text cell holds
# at most 255 characters: longer texts are cut and end with "...".
KNOWN_SHORT = {
    "pdffill-demo.pdf": (0.915, "rotated text, which the layout leaves out"),
    "vertical_header.pdf": (0.915, "rotated column headers, which the layout leaves out"),
    "argentina_diputados_voting_record.pdf": (0.955, "a title drawn four times over itself, kept once"),
    "nics-background-checks-2015-11.pdf": (0.985, "two notes longer than a cell holds"),
    "encrypted.pdf": (0.92, "paragraphs of its table's cells longer than a cell holds"),
}

# The plain forms the cell text gives characters that Windows-1252 lacks.
PLAIN = {"\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-", "\u2212": "-", "\ufe63": "-", "\uff0d": "-",
         "\u2018": "'", "\u2019": "'", "\u201c": '"', "\u201d": '"',
         "\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl"}

# A word the converter may have stored as a number cell.
NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


def run(cmd, env=None, timeout=None):
    return subprocess.run(cmd, capture_output=True, env=env, timeout=timeout)


def page_count(src, password):
    cmd = ["pdfinfo"] + (["-upw", password] if password else []) + [src]
    r = run(cmd)
    if r.returncode != 0:
        return None
    m = re.search(rb"^Pages:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else None


def in_cp1252(c):
    try:
        c.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


def holdable(text):
    """What a cell can hold: Windows-1252, no control characters but white space."""
    return "".join(c for c in text if (c >= " " or c in "\t\n\r") and in_cp1252(c))


def words(text):
    """The words of a text in the forms the cells give them. The characters
    without a place in the code page go first, as the converter drops them
    (a fullwidth parenthesis is no "(" in a cell); NFKC then reads both
    sides alike ("..." for the ellipsis), and may give back characters the
    code page lacks (the fraction slash of "1/2")."""
    text = holdable("".join(PLAIN.get(c, c) for c in text))
    return collections.Counter(holdable(unicodedata.normalize("NFKC", text)).split())


def reference_words(src, password, work):
    out = os.path.join(work, "ref.txt")
    cmd = ["pdftotext", "-raw", "-q", "-enc", "UTF-8"] + (["-upw", password] if password else [])
    if run(cmd + [src, out]).returncode != 0:
        return None
    with open(out, encoding="utf-8", errors="replace") as f:
        return words(f.read())


def number_text(value):
    """A number cell's value as it reads: integral values without a
    fraction, the others in their shortest form."""
    if value.is_integer():
        return str(int(value))
    return repr(value)


def coverage(expected, texts, numbers):
    """The share of the expected words the cells hold, counted with
    repeats. A word matches a word of a text cell, else the value of a
    number cell as it reads; a numeric word left over ("1.50", "+3") then
    matches a number cell of the same value."""
    total = sum(expected.values())
    if total == 0:
        return 1.0
    texts = collections.Counter(texts)
    values = collections.Counter(numbers)
    as_read = collections.Counter()
    for value, n in values.items():
        as_read[number_text(value)] += n
    found, left = 0, collections.Counter()
    for word, n in expected.items():
        take = min(n, texts[word])
        texts[word] -= take
        if take < n and as_read[word]:
            spent = min(n - take, as_read[word])
            as_read[word] -= spent
            values[float(word)] -= spent
            take += spent
        found += take
        left[word] = n - take
    for word, n in left.items():
        if n and NUMBER.fullmatch(word):
            value = float(word)
            take = min(n, max(values[value], 0))
            values[value] -= take
            found += take
    return found / total


def read_olefile(path):
    import olefile
    problems = []
    if not olefile.isOleFile(path):
        return ["olefile does not take it for a compound file"]
    try:
        ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as e:  # olefile raises its own and OSError kinds
        return [f"olefile refuses it in strict mode: {e}"]
    missing = [s for s in STREAMS if not ole.exists(s)]
    if missing:
        problems.append(f"streams missing: {missing}")
    ole.close()
    return problems


def read_xlrd(path, pages):
    """The problems xlrd finds, the words of the text cells and the values
    of the number cells."""
    import xlrd
    try:
        book = xlrd.open_workbook(path, formatting_info=True)
    except Exception as e:
        return [f"xlrd cannot open it: {e}"], collections.Counter(), collections.Counter()
    problems = []
    if book.encoding != "cp1252":
        problems.append(f"encoding {book.encoding}")
    names = book.sheet_names()
    if names != [f"Page_{i}" for i in range(1, pages + 1)]:
        shown = names if len(names) <= 5 else names[:3] + ["..."] + names[-1:]
        problems.append(f"{len(names)} sheets {shown} for {pages} pages")
    texts, numbers = collections.Counter(), collections.Counter()
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                kind, value = sheet.cell_type(r, c), sheet.cell_value(r, c)
                if kind == xlrd.XL_CELL_NUMBER:
                    numbers[value] += 1
                elif kind == xlrd.XL_CELL_TEXT:
                    texts.update(words(value))
                elif kind not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    problems.append(f"{sheet.name}: ({r}, {c}) of type {kind}")
    return problems, texts, numbers


def soffice():
    for name in ("soffice", "libreoffice"):
        path = shutil.which(name)
        if path:
            return path
    return None


def read_libreoffice(program, workbooks, work):
    """Converts all the workbooks in one run (LibreOffice is slow to start);
    the problems by file name. workbooks: file name to (path, pages)."""
    out = os.path.join(work, "csv")
    os.makedirs(out, exist_ok=True)
    profile = "file://" + os.path.join(work, "lo")
    # Separator ',', quote '"', UTF-8, from line 1, "as shown", every sheet (-1).
    csv_filter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
    paths = [path for path, _ in workbooks.values()]
    try:
        r = run([program, "-env:UserInstallation=" + profile, "--headless", "--convert-to", csv_filter,
                 "--outdir", out] + paths, timeout=600)
    except subprocess.TimeoutExpired:
        return {name: ["LibreOffice did not finish in 600 s"] for name in workbooks}
    problems = collections.defaultdict(list)
    if r.returncode != 0:
        for name in workbooks:
            problems[name].append(f"LibreOffice ended with status {r.returncode}: {r.stderr[-300:]!r}")
    for name, (path, pages) in workbooks.items():
        stem = os.path.splitext(os.path.basename(path))[0]
        written = glob.glob(os.path.join(glob.escape(out), glob.escape(stem) + "-Page_*.csv"))
        if len(written) != pages:
            problems[name].append(f"LibreOffice wrote {len(written)} CSV files for {pages} sheets")
    return problems


def convert_corpus(agent, corpus, work, env):
    """Converts and checks every document poppler opens; prints each file's
    figures and returns the failures and the number passed."""
    pw = passwords(corpus)
    errors, converted = {}, {}
    out = os.path.join(work, "out")
    os.makedirs(out)
    for name in documents(corpus):
        src = os.path.join(corpus, name)
        pages = page_count(src, pw.get(name))
        if pages is None:
            continue  # poppler cannot open it
        dest = os.path.join(out, os.path.splitext(name)[0] + ".xls")
        args = [agent, "--src=" + src, "--dest=" + dest] + (["--pswd=" + pw[name]] if name in pw else [])
        r = run(args, env)
        if r.returncode != 0 or not os.path.isfile(dest):
            errors[name] = [f"status {r.returncode}: {r.stdout!r} {r.stderr!r}"]
            continue
        converted[name] = (dest, pages)
        problems = read_olefile(dest)
        xlrd_problems, texts, numbers = read_xlrd(dest, pages)
        problems += xlrd_problems
        share = coverage(reference_words(src, pw.get(name), work) or collections.Counter(), texts, numbers)
        floor, reason = KNOWN_SHORT.get(name, (MIN_COVERAGE, None))
        note = f" (known shortfall: {reason})" if reason and share < MIN_COVERAGE else ""
        print(f"{name}: {pages} pages, word coverage {share * 100:.2f}%{note}")
        if share < floor:
            problems.append(f"word coverage {share * 100:.2f}% below {floor * 100:.1f}%")
        if problems:
            errors[name] = problems
    program = soffice()
    if program is None:
        print("LibreOffice is not installed: its check is left out")
    elif converted:
        for name, problems in read_libreoffice(program, converted, work).items():
            errors.setdefault(name, []).extend(problems)
    failures = [f"{name}: " + "; ".join(problems) for name, problems in sorted(errors.items())]
    return failures, len(converted) - len([n for n in errors if n in converted])


# --- bad inputs ------------------------------------------------------------

# The messages as the agent prints them: errors about the document and the
# destination on standard output after "Error:", with their line breaks made
# spaces; the usage and the source checks on the error stream as they are.
CANNOT_READ = ("Error:\nThe program cannot read PDF document. It might be corrupted or "
               "does not comply with Adobe PDF format.\n")
USAGE = "Usage: VNLAGENT.EXE OPTIONS\n"
# The good source of the refusal cases and of the --no_graph comparison.
REFUSALS_SOURCE = "us-030.pdf"


def bad_inputs(agent, corpus, work, env):
    """Runs the agent on each bad input and returns the failures. A case is
    what it tries, the arguments, the stream and the text expected on it,
    and a path that must not appear (or None)."""
    src = os.path.join(corpus, REFUSALS_SOURCE)
    bad = os.path.join(work, "bad")
    os.makedirs(bad)
    dest = os.path.join(bad, "out.xls")
    cases = [
        ("empty file", ["--src=" + os.path.join(corpus, "empty-0byte.pdf"), "--dest=" + dest],
         "stdout", CANNOT_READ, dest),
        ("wrong password", ["--src=" + os.path.join(corpus, "encrypted.pdf"), "--pswd=wrong", "--dest=" + dest],
         "stdout", "Error:\nIncorrect password\n", dest),
        ("missing source", ["--src=" + os.path.join(bad, "missing.pdf"), "--dest=" + dest],
         "stderr", "Source file does not exist.\nPlease verify the correct file name was given.\n", dest),
        ("no source", ["--dest=" + dest], "stderr", "You should specify source file\n", dest),
        ("destination in a missing folder", ["--src=" + src, "--dest=" + os.path.join(bad, "missing", "out.xls")],
         "stdout", "Error:\nDestination path does not exist. Please verify the correct path was given. "
         + os.path.join(bad, "missing") + ": No such file or directory\n",
         os.path.join(bad, "missing")),
        ("destination that is a folder", ["--src=" + src, "--dest=" + bad],
         "stdout", "Error:\nDestination name should specify a file, not folder. " + bad + ": Is a directory\n",
         None),
        ("reversed page range", ["--src=" + src, "--dest=" + dest, "--pages=2-1"],
         "stdout", "Error:\nInvalid page range\n", dest),
        ("pages beyond the document", ["--src=" + src, "--dest=" + dest, "--pages=50"],
         "stdout", "Error:\nNone of the pages to convert is in the document.\n", dest),
        # Seven arguments, the program's name included: one more than it takes,
        # each of them good on its own.
        ("seven arguments", ["--src=" + src, "--dest=" + dest, "--pages=1", "--pswd=x", "--no_graph", "--no_graph"],
         "stderr", USAGE, dest),
    ]
    malformed = os.path.join(corpus, "malformed-from-issue-932.pdf")
    if os.path.isfile(malformed) and page_count(malformed, None) is None:
        cases.append(("malformed file", ["--src=" + malformed, "--dest=" + dest], "stdout", CANNOT_READ, dest))
    read_only = os.path.join(bad, "read-only.xls")
    with open(read_only, "wb") as f:
        f.write(b"kept")
    os.chmod(read_only, 0o444)
    if os.access(read_only, os.W_OK):
        # Root writes whatever the mode says: the folder case above stands in.
        print("read-only destination: left out, the file stays writable for this user")
    else:
        cases.append(("read-only destination", ["--src=" + src, "--dest=" + read_only],
                      "stdout", "Error:\nDestination name specifies an existing read-only file.\n", None))

    failures = []
    for what, args, stream, text, never in cases:
        r = subprocess.run([agent] + args, capture_output=True, text=True, env=env)
        got = {"stdout": r.stdout, "stderr": r.stderr}
        other = "stderr" if stream == "stdout" else "stdout"
        problems = []
        if r.returncode != 255:
            problems.append(f"status {r.returncode}")
        if text not in got[stream]:
            problems.append(f"{stream} {got[stream]!r} lacks {text!r}")
        if got[other]:
            problems.append(f"{other} {got[other]!r}")
        if never is not None and os.path.exists(never):
            problems.append(f"{never} was written")
            if os.path.isdir(never):
                shutil.rmtree(never, ignore_errors=True)
            else:
                os.remove(never)
        print(f"bad input, {what}: {'; '.join(problems) if problems else 'refused as expected'}")
        if problems:
            failures.append(f"bad input, {what}: " + "; ".join(problems))
    with open(read_only, "rb") as f:
        if f.read() != b"kept":
            failures.append("bad input: the read-only file was overwritten")
    return failures


# --- --no_graph --------------------------------------------------------------

def bordered_cells(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    count, merges = 0, 0
    for sheet in book.sheets():
        merges += len(sheet.merged_cells)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                b = book.xf_list[sheet.cell_xf_index(r, c)].border
                if b.top_line_style or b.bottom_line_style or b.left_line_style or b.right_line_style:
                    count += 1
    return count, merges


def no_graph(agent, corpus, work, env):
    src = os.path.join(corpus, REFUSALS_SOURCE)
    found = {}
    for label, extra in (("default", []), ("--no_graph", ["--no_graph"])):
        dest = os.path.join(work, "graph" + "".join(extra).replace("-", "_") + ".xls")
        r = run([agent, "--src=" + src, "--dest=" + dest] + extra, env)
        if r.returncode != 0:
            return [f"us-030.pdf {label}: status {r.returncode}: {r.stdout!r} {r.stderr!r}"]
        try:
            found[label] = bordered_cells(dest)
        except Exception as e:  # xlrd raises its own and OSError kinds
            return [f"us-030.pdf {label}: xlrd cannot open it: {e}"]
    (borders, merges), (plain_borders, plain_merges) = found["default"], found["--no_graph"]
    print(f"us-030.pdf: {borders} bordered cells and {merges} merged ranges by default, "
          f"{plain_borders} and {plain_merges} with --no_graph")
    failures = []
    if borders == 0:
        failures.append("us-030.pdf: no bordered cell by default")
    if plain_borders != 0:
        failures.append(f"us-030.pdf: {plain_borders} bordered cells with --no_graph")
    return failures


def require_readers():
    try:
        import olefile  # noqa: F401
        import xlrd
    except ImportError as e:
        print(f"SKIP: {e} (apt-get install python3-olefile python3-xlrd)")
        sys.exit(SKIP)
    if not xlrd.__VERSION__.startswith("1.2"):
        print(f"SKIP: xlrd {xlrd.__VERSION__} found; the check is written for 1.2")
        sys.exit(SKIP)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    agent, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    require(corpus)
    require_readers()
    if shutil.which("pdftotext") is None or shutil.which("pdfinfo") is None:
        sys.exit("pdftotext and pdfinfo are needed (poppler-utils)")
    work = tempfile.mkdtemp(prefix="workbook-")
    env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"))
    try:
        failures, passed = convert_corpus(agent, corpus, work, env)
        # The refusals and --no_graph take us-030.pdf as their good source:
        # they run with that document.
        if selected(REFUSALS_SOURCE):
            failures += bad_inputs(agent, corpus, work, env)
            failures += no_graph(agent, corpus, work, env)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for e in failures:
        print("FAIL:", e)
    print(f"{passed} documents passed, {len(failures)} failure(s)")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
