#!/usr/bin/env python3
"""The sample screen of the terminal glyph test, and the check of its cells on
a screenshot.

  terminal_cells.py write FILE        the sample's bytes, to `cat` in the terminal
  terminal_cells.py check SHOT.ppm    0: every cell is right; 1: a fault (said
                                      on stdout); 3: the sample is not on screen yet

The first row is ten magenta full blocks: they give the grid's origin and cell
size. The last row holds a character no font has; its cell is the
missing-glyph box that no other cell may look like.
"""
import sys

MAGENTA = (255, 0, 255)
ROWS = [
    "\x1b[38;2;255;0;255m" + "\u2588" * 10 + "\x1b[0m",
    "Aa \u0416\u0436 \u03a9\u03c9",                      # Latin, Cyrillic, Greek
    "\u4e16\u754c \u4e2d\u6587",                          # CJK
    "\ud55c\uad6d \u30ab\u30ca \u3072\u3089",             # Hangul, katakana, hiragana
    "\U0001F600\U0001F680",                                # emoji
    "upright \x1b[3mupright\x1b[0m",                      # italic
    "\u250c\u2500\u2500\u252c\u2500\u2500\u2510",         # box drawing
    "\u2502 \u256c \u2551",
    "\U0010FFFD",                                          # no font has it
]
# (row, column, what): the cells that must show a glyph.
NARROW, WIDE, EMOJI = "narrow", "wide", "emoji"
CELLS = ([(1, c, NARROW) for c in (0, 1, 3, 4, 6, 7)] +
         [(2, c, WIDE) for c in (0, 2, 5, 7)] +
         [(3, c, WIDE) for c in (0, 2, 5, 7, 10, 12)] +
         [(4, c, EMOJI) for c in (0, 2)] +
         [(5, c, NARROW) for c in range(0, 15) if c != 7] +
         [(6, c, NARROW) for c in range(0, 7)] +
         [(7, c, NARROW) for c in (0, 2, 4)])
MISSING = (8, 0)
BLANK = (8, 30)


def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, height, lambda x, y: tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3])


def main():
    if sys.argv[1] == "write":
        with open(sys.argv[2], "wb") as out:
            out.write(("\n".join(ROWS) + "\n").encode())
        return 0
    width, height, at = read_ppm(sys.argv[2])
    magenta = [(x, y) for y in range(height) for x in range(width) if at(x, y) == MAGENTA]
    if not magenta:
        return 3
    x0, y0 = min(p[0] for p in magenta), min(p[1] for p in magenta)
    cw = (max(p[0] for p in magenta) - x0 + 1) / 10
    ch = max(p[1] for p in magenta) - y0 + 1

    def cell(row, column, span=1):
        left, top = round(x0 + column * cw), y0 + row * ch
        return [at(x, y) for y in range(top, top + ch) for x in range(left, round(x0 + (column + span) * cw))]

    background = cell(*BLANK)[0]
    ink = lambda p: sum(abs(a - b) for a, b in zip(p, background)) > 60
    missing = cell(*MISSING)
    if not any(ink(p) for p in missing):
        print("the missing-glyph cell is empty: the sample is not drawn yet")
        return 3
    faults = []
    for row, column, kind in CELLS:
        pixels = cell(row, column)
        if not any(ink(p) for p in cell(row, column, 1 if kind == NARROW else 2)):
            faults.append(f"row {row} column {column}: nothing drawn")
        elif pixels == missing:
            faults.append(f"row {row} column {column}: the missing-glyph box")
        elif kind == EMOJI and not any(max(p) - min(p) > 100 for p in cell(row, column, 2)):
            faults.append(f"row {row} column {column}: an emoji without colour")
    # Italic is not the upright letters again.
    same = sum(cell(5, c) == cell(5, c + 8) for c in range(7))
    if same > 2:
        faults.append(f"italic: {same} of 7 letters drawn upright")
    # Lines join across cells: a pixel row of ink through the two "─" cells,
    # a pixel column of ink from "┌" down through "│".
    top = y0 + 6 * ch
    left, right = round(x0 + cw), round(x0 + 3 * cw)
    if not any(all(ink(at(x, y)) for x in range(left, right)) for y in range(top, top + ch)):
        faults.append("the horizontal line has a gap between cells")
    if not any(all(ink(at(x, y)) for y in range(top + ch // 2 + 2, top + 2 * ch)) for x in range(round(x0), round(x0 + cw))):
        faults.append("the vertical line has a gap between rows")
    for fault in faults[:8]:
        print(fault)
    return 1 if faults else 0


sys.exit(main())
