#!/usr/bin/env python3
"""Turns the button pixel maps of this folder into htm_buttons.cpp.

Each map (NAME.txt) has a comment line, a "palette" section of
"CHARACTER COLOUR" rows (RRGGBB, or "transparent" for the one transparent
entry) and a "pixels" section: one character a pixel, one row a line.
Every navigation button is written twice: "eNAME.gif" as drawn and
"dNAME.gif", the disabled look, the same shape in grey. The page icon is
written once as "page.gif".

The pictures are GIF89a: one frame, a global colour table of 16 entries,
a graphic control extension naming the transparent index, LZW data.

    make_buttons.py            rewrites ../htm_buttons.cpp
    make_buttons.py --check    exit 1 when ../htm_buttons.cpp is stale
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "..", "htm_buttons.cpp")
TABLE_SIZE = 16           # colour table entries (the most a map may use)
MIN_CODE_SIZE = 4         # LZW minimum code size for 16 colours
GREY_LIGHTEN = 0.45       # disabled look: the grey moved this far to white

# Output order: first, last, next, previous (disabled then enabled), then
# minus and plus, then the page icon.
ORDER = [("dfirst", "first", True), ("dlast", "last", True), ("dnext", "next", True), ("dprev", "prev", True),
         ("efirst", "first", False), ("elast", "last", False), ("enext", "next", False), ("eprev", "prev", False),
         ("dminus", "minus", True), ("eminus", "minus", False), ("dplus", "plus", True), ("eplus", "plus", False),
         ("page", "page", False)]


def read_map(name):
    palette, rows, section = {}, [], None
    with open(os.path.join(HERE, name + ".txt"), encoding="ascii") as f:
        for line in f.read().splitlines():
            if line.startswith("#") or not line:
                continue
            if line in ("palette", "pixels"):
                section = line
            elif section == "palette":
                char, colour = line.split()
                palette[char] = None if colour == "transparent" else tuple(bytes.fromhex(colour))
            elif section == "pixels":
                rows.append(line)
    width = len(rows[0])
    if any(len(r) != width for r in rows):
        raise SystemExit(f"{name}: rows of different lengths")
    if list(palette.values()).count(None) != 1 or len(palette) > TABLE_SIZE:
        raise SystemExit(f"{name}: one transparent entry and at most {TABLE_SIZE} colours")
    unknown = {c for r in rows for c in r} - palette.keys()
    if unknown:
        raise SystemExit(f"{name}: characters without a colour: {sorted(unknown)}")
    return palette, rows


def grey(colour):
    luma = round(0.299 * colour[0] + 0.587 * colour[1] + 0.114 * colour[2])
    value = round(luma + (255 - luma) * GREY_LIGHTEN)
    return (value, value, value)


def lzw(indices):
    clear, end = 1 << MIN_CODE_SIZE, (1 << MIN_CODE_SIZE) + 1
    out, acc, nbits = bytearray(), 0, 0
    size = MIN_CODE_SIZE + 1

    def put(code):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {(i,): i for i in range(clear)}
    next_code = end + 1
    put(clear)
    prefix = ()
    for index in indices:
        candidate = prefix + (index,)
        if candidate in table:
            prefix = candidate
            continue
        put(table[prefix])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        prefix = (index,)
    put(table[prefix])
    put(end)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(palette, rows, disabled):
    chars = sorted(palette, key=lambda c: (palette[c] is not None, c))  # transparent first
    colours = [(255, 255, 255) if palette[c] is None else (grey(palette[c]) if disabled else palette[c])
               for c in chars]
    colours += [(0, 0, 0)] * (TABLE_SIZE - len(colours))
    index = {c: i for i, c in enumerate(chars)}
    width, height = len(rows[0]), len(rows)
    data = bytearray(b"GIF89a")
    data += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += bytes([0xF0 | (TABLE_SIZE.bit_length() - 2), 0, 0])
    for colour in colours:
        data += bytes(colour)
    data += bytes([0x21, 0xF9, 4, 1, 0, 0, index[next(c for c in chars if palette[c] is None)], 0])
    data += b"\x2C" + bytes(4) + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\x00"
    data.append(MIN_CODE_SIZE)
    packed = lzw([index[c] for r in rows for c in r])
    for start in range(0, len(packed), 255):
        block = packed[start:start + 255]
        data += bytes([len(block)]) + block
    data += b"\x00\x3B"
    return bytes(data)


def source():
    maps = {}
    lines = ["// Written by buttons/make_buttons.py from the pixel maps beside it: do not edit.",
             '#include "htm_buttons.h"', "", "namespace selkin {", "", "namespace {", ""]
    entries = []
    for file_name, map_name, disabled in ORDER:
        if map_name not in maps:
            maps[map_name] = read_map(map_name)
        data = gif(*maps[map_name], disabled)
        ident = "k_" + file_name
        lines.append(f"const unsigned char {ident}[{len(data)}] = {{")
        for start in range(0, len(data), 16):
            lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[start:start + 16]) + ",")
        lines.append("};")
        entries.append(f'    {{"{file_name}.gif", {ident}, sizeof {ident}}},')
    lines += ["", "}  // namespace", "", "const std::array<htm_button, kButtonCount> kButtons = {{"]
    lines += entries
    lines += ["}};", "", "}  // namespace selkin", ""]
    return "\n".join(lines)


def main():
    text = source()
    if "--check" in sys.argv[1:]:
        with open(OUTPUT, encoding="ascii") as f:
            if f.read() != text:
                print("htm_buttons.cpp differs from what make_buttons.py writes")
                return 1
        return 0
    with open(OUTPUT, "w", encoding="ascii") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
