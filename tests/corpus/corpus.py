"""What the corpus checks share: the corpus folder and its passwords."""
import csv
import os
import sys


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
