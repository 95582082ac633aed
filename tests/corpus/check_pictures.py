#!/usr/bin/env python3
"""Renders every document of the shared corpus with AMBAGENT, in BMP and in
JPEG, and compares the pictures with pdftoppm at 150 dpi (a spread of
at most PAGES_COMPARED pages per document unless TESSALY_ALL_PAGES=1).

BMP pictures are compared with pdftoppm's PPM pages, JPEG pictures with
pdftoppm's JPEG pages at quality 100 (both sides then carry the same
chroma subsampling). Sizes may differ by one pixel in a dimension (the
library's page bitmap rounds where pdftoppm rounds up); the common area is
compared with ImageMagick's `compare -metric AE -fuzz 2%`, and no pixel may
differ by more than that. The BMP header must say 24 bits, uncompressed;
the JPEG must be baseline with every quantiser 1 (quality 100). Prints the
worst page of each format and fails on any document that does not convert
or does not match.

usage: check_pictures.py AMBAGENT CORPUS_DIR [WORK_DIR]
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

from corpus import documents, passwords, require

FUZZ = "2%"
# Pages compared per document and format (spread evenly over the document,
# first and last included); TESSALY_ALL_PAGES=1 compares every page. Every
# page is still converted and counted.
PAGES_COMPARED = 12
# Text-only pages: with --no_text their pictures must be white.
TEXT_ONLY_PAGES = {"MultiColumn.pdf": "1", "us-034.pdf": "2-3"}
# Documents no reader can open: AMBAGENT must refuse them with status 255.
UNREADABLE = {"empty-0byte.pdf"}


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def ppm_size(path):
    with open(path, "rb") as f:
        fields = f.read(64).split()
    return int(fields[1]), int(fields[2])


def bmp_header(path):
    """Width, height and bits per pixel of a BMP file; None if it is no BMP."""
    with open(path, "rb") as f:
        head = f.read(54)
    if len(head) < 54 or head[:2] != b"BM":
        return None
    width = int.from_bytes(head[18:22], "little", signed=True)
    height = int.from_bytes(head[22:26], "little", signed=True)
    bits = int.from_bytes(head[28:30], "little")
    compression = int.from_bytes(head[30:34], "little")
    return width, abs(height), bits, compression


def jpeg_facts(path):
    """Width, height, baseline flag and whether every quantiser is 1."""
    with open(path, "rb") as f:
        data = f.read()
    at, width, height, baseline, all_ones = 2, 0, 0, False, True
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker = data[at + 1]
        length = int.from_bytes(data[at + 2:at + 4], "big")
        body = data[at + 4:at + 2 + length]
        if marker == 0xC0:
            baseline = True
            height = int.from_bytes(body[1:3], "big")
            width = int.from_bytes(body[3:5], "big")
        elif 0xC1 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            baseline = False
        elif marker == 0xDB:
            i = 0
            while i < len(body):
                precision = body[i] >> 4
                size = 128 if precision else 64
                table = body[i + 1:i + 1 + size]
                all_ones = all_ones and (set(table) == {1} if not precision else
                                         all(table[j:j + 2] == b"\0\1" for j in range(0, size, 2)))
                i += 1 + size
        elif marker == 0xDA:
            break
        at += 2 + length
    return width, height, baseline, all_ones


def differing_pixels(ours, our_size, reference, ref_size):
    (w1, h1), (w2, h2) = our_size, ref_size
    if abs(w1 - w2) > 1 or abs(h1 - h2) > 1:
        raise ValueError(f"size {w1}x{h1} against {w2}x{h2}")
    w, h = min(w1, w2), min(h1, h2)
    if (w1, h1) != (w, h):
        ours += f"[{w}x{h}+0+0]"
    if (w2, h2) != (w, h):
        reference += f"[{w}x{h}+0+0]"
    r = run(["compare", "-metric", "AE", "-fuzz", FUZZ, ours, reference, "null:"])
    return int(float(r.stderr.split()[0])), w * h


def sampled_pages(count):
    if os.environ.get("TESSALY_ALL_PAGES") == "1" or count <= PAGES_COMPARED:
        return set(range(1, count + 1))
    step = (count - 1) / (PAGES_COMPARED - 1)
    return {1 + round(i * step) for i in range(PAGES_COMPARED)}


def check_document(agent, corpus, name, password, work):
    src = os.path.join(corpus, name)
    doc_work = os.path.join(work, name)
    os.makedirs(doc_work)
    pw = ["--pswd=" + password] if password else []
    if name in UNREADABLE:
        r = run([agent, "--src=" + src, "--dest=" + os.path.join(doc_work, "bmp")] + pw)
        ok = r.returncode == 255 and r.stdout.startswith("Error:\n")
        return name, [], [] if ok else [f"{name}: expected a refusal, got {r.returncode} {r.stdout!r}"]

    ref_args = ["pdftoppm", "-r", "150"] + (["-upw", password] if password else [])
    r = run(ref_args + [src, os.path.join(doc_work, "ref")])
    if r.returncode != 0:
        return name, [], []  # poppler itself cannot open it: nothing to compare
    run(ref_args + ["-jpeg", "-jpegopt", "quality=100", src, os.path.join(doc_work, "ref")])
    refs = {"bmp": sorted(f for f in os.listdir(doc_work) if f.endswith(".ppm")),
            "jpg": sorted(f for f in os.listdir(doc_work) if f.endswith(".jpg"))}

    results, errors = [], []
    for fmt, ext in (("0", "bmp"), ("1", "jpg")):
        dest = os.path.join(doc_work, ext)
        r = run([agent, "--src=" + src, "--dest=" + dest, "--format=" + fmt] + pw)
        if r.returncode != 0:
            errors.append(f"{name} {ext}: status {r.returncode}: {r.stdout}{r.stderr}")
            continue
        pictures = sorted(os.listdir(dest))
        if len(pictures) != len(refs[ext]):
            errors.append(f"{name} {ext}: {len(pictures)} pictures for {len(refs[ext])} pages")
            continue
        for page, (ours, ref) in enumerate(zip(pictures, refs[ext]), 1):
            if page not in sampled_pages(len(pictures)):
                continue
            path = os.path.join(dest, ours)
            ref_path = os.path.join(doc_work, ref)
            if ext == "bmp":
                header = bmp_header(path)
                if header is None or header[2:] != (24, 0):
                    errors.append(f"{name} page {page}: not an uncompressed 24-bit BMP: {header}")
                    continue
                size, ref_size = header[:2], ppm_size(ref_path)
            else:
                w, h, baseline, all_ones = jpeg_facts(path)
                if not baseline or not all_ones:
                    errors.append(f"{name} page {page}: JPEG baseline={baseline}, quality 100={all_ones}")
                size, ref_size = (w, h), jpeg_facts(ref_path)[:2]
            try:
                diff, total = differing_pixels(path, size, ref_path, ref_size)
            except ValueError as e:
                errors.append(f"{name} page {page} {ext}: {e}")
                continue
            results.append((ext, diff / total, diff, name, page))
            if diff > 0:
                errors.append(f"{name} page {page} {ext}: {diff} of {total} pixels differ")
    if name in TEXT_ONLY_PAGES:
        errors += check_graphics_only(agent, src, TEXT_ONLY_PAGES[name], os.path.join(doc_work, "no_text"))
    shutil.rmtree(doc_work)
    return name, results, errors


def check_graphics_only(agent, src, pages, dest):
    r = run([agent, "--src=" + src, "--dest=" + dest, "--no_text", "--pages=" + pages])
    if r.returncode != 0:
        return [f"{src} --no_text: status {r.returncode}"]
    errors = []
    for picture in sorted(os.listdir(dest)):
        path = os.path.join(dest, picture)
        width, height, _, _ = bmp_header(path)
        row_size = 3 * width + width % 4
        with open(path, "rb") as f:
            data = f.read()[54:]
        for y in range(height):
            if data[y * row_size:y * row_size + 3 * width].strip(b"\xff"):
                errors.append(f"{src} {picture} with --no_text is not white (row {y})")
                break
    return errors


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    agent, corpus = os.path.abspath(sys.argv[1]), sys.argv[2]
    require(corpus)
    for tool in ("pdftoppm", "compare", "convert", "identify"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed (poppler-utils, imagemagick)")
    work = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="pictures-")
    pw = passwords(corpus)
    names = documents(corpus)
    all_results, all_errors = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        futures = [pool.submit(check_document, agent, corpus, n, pw.get(n), work) for n in names]
        for f in futures:
            name, results, errors = f.result()
            all_results += results
            all_errors += errors
    shutil.rmtree(work, ignore_errors=True)
    for ext in ("bmp", "jpg"):
        pages = [r for r in all_results if r[0] == ext]
        if pages:
            worst = max(pages)
            print(f"{ext}: {len(pages)} pages compared; worst page: {worst[3]} page {worst[4]}, "
                  f"{worst[2]} pixels ({worst[1]:.4%}) differ by more than {FUZZ}")
    for e in all_errors:
        print("FAIL:", e)
    print(f"{len(all_results) - len(all_errors)} passed, {len(all_errors)} failed")
    sys.exit(1 if all_errors else 0)


if __name__ == "__main__":
    main()
