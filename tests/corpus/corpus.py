"""What the corpus checks share: the corpus folder and its passwords."""
import csv
import os
import subprocess
import sys


def run(cmd, timeout=600):
    """cmd's CompletedProcess with its output captured; a command that does
    not end within timeout seconds reads as status -1."""
    try:
        return subprocess.run(cmd, capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(cmd, -1, b"", f"no end after {timeout} s".encode())


def require(corpus):
    if not os.path.isfile(os.path.join(corpus, "manifest.tsv")):
        sys.exit(f"corpus not found: {corpus}/manifest.tsv is missing")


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
    return sorted(f for f in os.listdir(corpus) if f.endswith(".pdf"))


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
