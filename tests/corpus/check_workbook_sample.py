#!/usr/bin/python3
"""Gives the workbooks of workbook_sample to an independent reader and
compares what it reads with the JSON expectations written beside them.

  olefile      the compound file in strict mode: the three streams, both
               property sets, and the Book stream's records walked by hand
               (BOUNDSHEET and INDEX positions, MERGEDCELLS counts)
  xlrd         1.2 with formatting_info=True and no encoding override:
               values, merged_cells, colinfo widths, row heights, fonts
  libreoffice  headless conversion of every sheet to CSV: the values

Exit status: 0 passed, 1 failed, 77 skipped (the reader is not installed).

usage: check_workbook_sample.py olefile|xlrd|libreoffice WORKBOOK_SAMPLE WORK_DIR
"""
import csv
import datetime
import glob
import json
import math
import os
import shutil
import struct
import subprocess
import sys

SKIP = 77
LARGE_MINIMUM = 8 * 1024 * 1024  # bytes
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def skip(why):
    print(f"SKIP: {why}")
    sys.exit(SKIP)


def load_expectations(folder, stem):
    with open(os.path.join(folder, stem + ".json"), encoding="utf-8") as f:
        return json.load(f)["sheets"]


# --- olefile -------------------------------------------------------------

def records(book):
    """(offset, id, data) of every record up to the zero padding."""
    at, result = 0, []
    while at + 4 <= len(book):
        rid, length = struct.unpack_from("<HH", book, at)
        if rid == 0 and length == 0:
            break
        result.append((at, rid, book[at + 4:at + 4 + length]))
        at += 4 + length
    check(all(b == 0 for b in book[at:]), "bytes other than padding after the last record")
    return result


def walk_book(name, book, expected):
    recs = records(book)
    by_offset = {offset: (rid, data) for offset, rid, data in recs}
    check(recs[0][1] == 0x0809 and recs[0][2][2:4] == b"\x05\x00", f"{name}: no globals BOF first")
    check(recs[1][1] == 0x0042 and recs[1][2] == struct.pack("<H", 1252), f"{name}: no CODEPAGE 1252 after the BOF")
    sheets = [(struct.unpack_from("<I", d)[0], d[7:7 + d[6]].decode("cp1252")) for _, r, d in recs if r == 0x0085]
    check([n for _, n in sheets] == [s["name"] for s in expected], f"{name}: sheet names {sheets}")
    for position, sheet_name in sheets:
        rid, data = by_offset.get(position, (None, b""))
        if not check(rid == 0x0809 and data[2:4] == b"\x10\x00",
                     f"{name}: BOUNDSHEET of {sheet_name!r} points at no worksheet BOF"):
            continue
        index_at = position + 4 + len(data)
        rid, index = by_offset[index_at]
        check(rid == 0x020B, f"{name}: no INDEX after the BOF of {sheet_name!r}")
        following = by_offset.get(index_at + 4 + len(index))
        if following and following[0] == 0x003C:
            index += following[1]
        for (pos,) in struct.iter_unpack("<I", index[12:]):
            check(by_offset.get(pos, (None,))[0] == 0x00D7, f"{name}: INDEX of {sheet_name!r} points at no DBCELL")
    for i, (offset, rid, data) in enumerate(recs):
        if rid == 0x00E5:
            count = struct.unpack_from("<H", data)[0]
            check(len(data) == 2 + 8 * count, f"{name}: MERGEDCELLS at {offset} counts {count} in {len(data)} bytes")
            check(i + 1 == len(recs) or recs[i + 1][1] != 0x003C, f"{name}: MERGEDCELLS at {offset} was cut")


def lpstr_vector_strings(data, at, count):
    out = []
    for _ in range(count):
        size = struct.unpack_from("<I", data, at)[0]
        out.append(data[at + 4:at + 4 + size].rstrip(b"\0").decode("cp1252"))
        at += 4 + size
    return out, at


def check_olefile(folder):
    import olefile
    for stem in ("sample", "large"):
        path = os.path.join(folder, stem + ".xls")
        expected = load_expectations(folder, stem)
        try:
            ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
        except Exception as e:  # olefile raises its own and OSError kinds
            check(False, f"{stem}: olefile refuses the file in strict mode: {e}")
            continue
        streams = sorted("/".join(p) for p in ole.listdir(streams=True, storages=True))
        check(streams == sorted(["Book", "\x05SummaryInformation", "\x05DocumentSummaryInformation"]),
              f"{stem}: streams {streams}")
        check(ole.get_size("\x05SummaryInformation") == 4608, f"{stem}: SummaryInformation size")
        check(ole.get_size("\x05DocumentSummaryInformation") == 4096, f"{stem}: DocumentSummaryInformation size")
        book = ole.openstream("Book").read()
        check(len(book) % 512 == 0 and len(book) >= 4096, f"{stem}: Book stream of {len(book)} bytes")
        walk_book(stem, book, expected)

        props = ole.getproperties("\x05SummaryInformation", convert_time=True)
        wanted = {1: 1252, 2: b" " * 13, 4: b"Tessaly", 6: b" " * 31, 8: b"Tessaly", 18: b"Microsoft Excel",
                  12: datetime.datetime(2003, 11, 1, 20, 45, 15), 13: datetime.datetime(2003, 11, 1, 20, 49, 29),
                  19: 0}
        check(props == wanted, f"{stem}: SummaryInformation {props}")
        meta = ole.get_metadata()
        check(meta.author == b"Tessaly" and meta.creating_application == b"Microsoft Excel" and meta.codepage == 1252,
              f"{stem}: metadata author={meta.author} application={meta.creating_application}")
        doc = ole.getproperties("\x05DocumentSummaryInformation")
        check({k: doc.get(k) for k in (1, 15, 11, 16)} == {1: 1252, 15: b"", 11: False, 16: False},
              f"{stem}: DocumentSummaryInformation {doc}")
        # The two vectors, which olefile leaves unparsed, read from the section.
        raw = ole.openstream("\x05DocumentSummaryInformation").read()
        section = struct.unpack_from("<I", raw, 44)[0]
        count = struct.unpack_from("<I", raw, section + 4)[0]
        offsets = dict(struct.unpack_from("<II", raw, section + 8 + 8 * i) for i in range(count))
        at = section + offsets[13]
        check(struct.unpack_from("<II", raw, at) == (0x101E, 1), f"{stem}: titles of parts type")
        parts, _ = lpstr_vector_strings(raw, at + 8, 1)
        at = section + offsets[12]
        check(struct.unpack_from("<III", raw, at) == (0x100C, 2, 30), f"{stem}: heading pairs type")
        heading, after = lpstr_vector_strings(raw, at + 12, 1)
        check(parts == ["Hoja1"] and heading == ["Hojas de c\u00e1lculo"] and
              struct.unpack_from("<II", raw, after) == (3, 1), f"{stem}: parts {parts}, heading {heading}")
        ole.close()
        if stem == "large":
            size = os.path.getsize(path)
            with open(path, "rb") as f:
                header = f.read(512)
            fat_sectors, difat_sectors = struct.unpack_from("<I", header, 44)[0], struct.unpack_from("<I", header, 72)[0]
            check(size > LARGE_MINIMUM and fat_sectors > 109 and difat_sectors > 0,
                  f"large: {size} bytes, {fat_sectors} FAT and {difat_sectors} DIFAT sectors")


# --- xlrd ----------------------------------------------------------------

def same_number(a, b):
    return isinstance(a, float) and math.isclose(a, b, rel_tol=1e-12, abs_tol=0.0)


def check_xlrd(folder):
    import xlrd
    for stem in ("sample", "large"):
        expected = load_expectations(folder, stem)
        try:
            book = xlrd.open_workbook(os.path.join(folder, stem + ".xls"), formatting_info=True)
        except Exception as e:
            check(False, f"{stem}: xlrd cannot open the file: {e}")
            continue
        # xlrd tells BIFF5 from BIFF7 by the BOF's build year (1997 here: 70).
        check(book.biff_version in (50, 70), f"{stem}: BIFF version {book.biff_version}")
        check(book.encoding == "cp1252", f"{stem}: encoding {book.encoding}")
        check(book.sheet_names() == [s["name"] for s in expected], f"{stem}: sheet names {book.sheet_names()}")
        for sheet, want in zip(book.sheets(), expected):
            where = f"{stem}/{sheet.name}"
            check((sheet.nrows, sheet.ncols) == (want["rows"], want["columns"]),
                  f"{where}: {sheet.nrows} x {sheet.ncols}")
            for cell in want["cells"]:
                r, c, value = cell[:3]
                got = sheet.cell_value(r, c) if r < sheet.nrows and c < sheet.ncols else None
                ok = got == value if isinstance(value, str) else same_number(got, value)
                if not check(ok, f"{where}: ({r}, {c}) is {got!r}, not {value!r}"):
                    continue
                if len(cell) > 3:
                    xf = book.xf_list[sheet.cell_xf_index(r, c)]
                    font = book.font_list[xf.font_index]
                    f = cell[3]
                    got_font = {"name": font.name, "height": font.height, "weight": font.weight,
                                "italic": int(font.italic), "colour": font.colour_index}
                    check(got_font == f, f"{where}: font of ({r}, {c}) is {got_font}, not {f}")
            if stem == "sample":
                filled = sum(1 for r in range(sheet.nrows) for c in range(sheet.ncols)
                             if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY)
                check(filled == len(want["cells"]), f"{where}: {filled} cells, not {len(want['cells'])}")
            merged = sorted((r1, r2 + 1, c1, c2 + 1) for r1, r2, c1, c2 in want["merges"])
            check(sorted(sheet.merged_cells) == merged,
                  f"{where}: {len(sheet.merged_cells)} merged ranges, not {len(merged)}")
            for column, units in want["widths"]:
                info = sheet.colinfo_map.get(column)
                check(info is not None and info.width == units,
                      f"{where}: column {column} width {info and info.width}, not {units}")
            for row, twips in want["heights"]:
                info = sheet.rowinfo_map.get(row)
                if row < sheet.nrows:
                    check(info is not None and info.height == twips,
                          f"{where}: row {row} height {info and info.height}, not {twips}")
                else:
                    check(info is None, f"{where}: row {row} has no cells but a ROW record")
            for row, info in sheet.rowinfo_map.items():
                if row not in dict(want["heights"]):
                    check(info.height == 264, f"{where}: row {row} height {info.height}, not 264")


# --- LibreOffice ---------------------------------------------------------

def soffice():
    for name in ("soffice", "libreoffice"):
        path = shutil.which(name)
        if path:
            return path
    return None


def csv_value(rows, r, c):
    if r >= len(rows) or c >= len(rows[r]):
        return ""
    return rows[r][c]


def check_libreoffice(folder):
    program = soffice()
    profile = "file://" + os.path.abspath(os.path.join(folder, "profile"))
    out = os.path.join(folder, "csv")
    os.makedirs(out, exist_ok=True)
    # Separator ',', quote '"', UTF-8, from line 1, "as shown", every sheet (-1).
    csv_filter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
    for stem in ("sample", "large"):
        expected = load_expectations(folder, stem)
        run = subprocess.run([program, "-env:UserInstallation=" + profile, "--headless", "--convert-to", csv_filter,
                              "--outdir", out, os.path.join(folder, stem + ".xls")],
                             capture_output=True, text=True, timeout=540)
        for sheet in expected:
            where = f"{stem}/{sheet['name']}"
            path = os.path.join(out, f"{stem}-{sheet['name']}.csv")
            if not check(os.path.isfile(path), f"{where}: LibreOffice wrote no CSV ({run.stdout} {run.stderr})"):
                continue
            with open(path, encoding="utf-8", newline="") as f:
                rows = list(csv.reader(f))
            # The CSV ends with the last row that holds a value.
            check(len(rows) == sheet["value_rows"], f"{where}: {len(rows)} rows, not {sheet['value_rows']}")
            for cell in sheet["cells"]:
                r, c, value = cell[:3]
                got = csv_value(rows, r, c)
                if isinstance(value, str):
                    ok = got == value
                else:
                    try:
                        ok = math.isclose(float(got), value, rel_tol=1e-12, abs_tol=1e-12)
                    except ValueError:
                        ok = False
                check(ok, f"{where}: ({r}, {c}) is {got!r}, not {value!r}")
            if stem == "sample":
                filled = sum(1 for row in rows for v in row if v != "")
                check(filled == len(sheet["cells"]), f"{where}: {filled} cells, not {len(sheet['cells'])}")
    extra = [p for p in glob.glob(os.path.join(out, "*.csv"))
             if os.path.basename(p)[:-4] not in {f"{stem}-{s['name']}" for stem in ("sample", "large")
                                                  for s in load_expectations(folder, stem)}]
    check(not extra, f"unexpected CSV files {extra}")


def require(reader):
    """Skips when the reader is not installed."""
    if reader == "olefile":
        try:
            import olefile  # noqa: F401
        except ImportError:
            skip("olefile is not installed (apt-get install python3-olefile)")
    elif reader == "xlrd":
        try:
            import xlrd
        except ImportError:
            skip("xlrd is not installed (apt-get install python3-xlrd)")
        if not xlrd.__VERSION__.startswith("1.2"):
            skip(f"xlrd {xlrd.__VERSION__} found; the check is written for 1.2 (python3-xlrd of Debian 12)")
    elif soffice() is None:
        skip("LibreOffice is not installed (apt-get install libreoffice-calc-nogui)")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("olefile", "xlrd", "libreoffice"):
        sys.exit(__doc__)
    reader, sample, work = sys.argv[1], sys.argv[2], sys.argv[3]
    require(reader)
    folder = os.path.join(work, reader)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    if subprocess.run([sample, folder]).returncode != 0:
        sys.exit("workbook_sample failed")
    {"olefile": check_olefile, "xlrd": check_xlrd, "libreoffice": check_libreoffice}[reader](folder)
    for message in failures[:50]:
        print("FAIL:", message)
    if failures:
        print(f"{len(failures)} failure(s) reading the workbooks with {reader}")
        sys.exit(1)
    print(f"{reader}: sample.xls and large.xls read as expected")
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
