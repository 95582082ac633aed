"""What the corpus checks share: the corpus folder and its passwords, and
what pdfinfo says of a document's pages."""
import csv
import os
import re
import subprocess
import sys



class Notes:
    """What the checks found about one thing (a document, a page, a browser
    session), in the order noted: the class gives `lines`, a list of
    (check, line, problems)."""

    def note(self, check, line, problems=()):
        self.lines.append((check, line, list(problems)))


class DocumentNotes(Notes):
    """Notes on a corpus document, which gives `name`."""

    @property
    def stem(self):
        return os.path.splitext(self.name)[0]

def run(cmd, timeout=600):
    """cmd's CompletedProcess with its output captured; a command that does
    not end within timeout seconds reads as status -1."""
    try:
        return subprocess.run(cmd, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(cmd, -1, b"", f"no end after {timeout} s".encode())


# Exit status that tells ctest a check was skipped.
SKIP = 77

# The documents a run checks, by file name, separated by commas; all of
# them when the variable is unset or empty. ctest gives each document a
# test of its own through it.
ONLY = "TESSALY_CORPUS_ONLY"


def require(corpus):
    """Ends the check as skipped, with one line saying where the corpus is
    expected, when it is not there."""
    if not os.path.isfile(os.path.join(corpus, "manifest.tsv")):
        print(f"skipped: corpus not found: {os.path.abspath(corpus)}/manifest.tsv is missing "
              "(the shared corpus is expected beside the checkout, as ../shared/corpus)")
        sys.exit(SKIP)


def selection():
    """The set of document names the run is limited to, or None for all."""
    names = [n.strip() for n in os.environ.get(ONLY, "").split(",") if n.strip()]
    return set(names) or None


def selected(name):
    """The document is one this run checks."""
    only = selection()
    return only is None or name in only


def passwords(corpus):
    """File name to user password, from the manifest's password column
    ("userpass (owner: ownerpass)": the first word is the user password)."""
    result = {}
    with open(os.path.join(corpus, "manifest.tsv"), newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if row.get("password"):
                result[row["file"]] = row["password"].split()[0]
    return result


def documents(corpus):
    """The corpus documents this run checks, in name order."""
    return sorted(f for f in os.listdir(corpus) if f.endswith(".pdf") and selected(f))


PDFINFO_PAGES = re.compile(rb"^Pages:\s+(\d+)", re.M)
PDFINFO_SIZE = re.compile(rb"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+)", re.M)
PDFINFO_ROT = re.compile(rb"^Page\s+(\d+) rot:\s+(-?\d+)", re.M)
ALL_PAGES = 1000000   # a last page pdfinfo cuts down to the document's


def page_boxes(path, password=None, last=None):
    """(pages, boxes): the document's page count and, for each of its first
    `last` pages (all when None) in order, pdfinfo's crop box and rotation
    as (width, height, degrees), the box in points to six significant
    digits, not turned; None when poppler cannot open the document."""
    upw = ["-upw", password] if password else []
    r = run(["pdfinfo", "-f", "1", "-l", str(last or ALL_PAGES)] + upw + [path])
    if r.returncode != 0:
        # pdfinfo refuses any page range of a document without pages.
        r = run(["pdfinfo"] + upw + [path])
    m = PDFINFO_PAGES.search(r.stdout) if r.returncode == 0 else None
    if not m:
        return None
    turns = {int(n): int(a) for n, a in PDFINFO_ROT.findall(r.stdout)}
    boxes = [(float(w), float(h), turns.get(int(n), 0)) for n, w, h in PDFINFO_SIZE.findall(r.stdout)]
    return int(m.group(1)), boxes


def shown(width, height, degrees):
    """A page's size as shown: its box turned by the page's rotation."""
    return (height, width) if degrees % 180 == 90 else (width, height)


def coverage_line(share, floor, reason, minimum):
    """The figure of a document's word coverage (with the reason of a known
    shortfall), and the problem when it is below its floor, else None."""
    note = f" (known shortfall: {reason})" if reason and share < minimum else ""
    problem = f"word coverage {share * 100:.2f}% below {floor * 100:.1f}%" if share < floor else None
    return f"word coverage {share * 100:.2f}%{note}", problem


def coverage_problem(label, share, floor, reason, minimum):
    """Prints a document's word coverage (with the reason of a known
    shortfall); returns the problem when it is below its floor, else None."""
    line, problem = coverage_line(share, floor, reason, minimum)
    print(f"{label}: {line}")
    return problem


def finish(passed, errors, unit="passed"):
    """Prints the failures and the count, and ends with the check's status."""
    for e in errors:
        print("FAIL:", e)
    print(f"{passed} {unit}, {len(errors)} failed")
    sys.exit(1 if errors else 0)
