#!/usr/bin/env python3
"""Draws the 48 x 48 flag pictures of the shipped languages into data/LANGUAGE.

Run from the repository root after changing a picture: python3 tools/draw_flags.py
"""
import math
import struct
import sys
from pathlib import Path

SIZE = 48
BORDER = (90, 90, 90)


def write_bmp(path, pixel):
    """24-bit uncompressed BMP; rows bottom-up, 144 bytes each (no padding needed)."""
    rows = []
    for y in reversed(range(SIZE)):
        row = bytearray()
        for x in range(SIZE):
            on_border = x in (0, SIZE - 1) or y in (0, SIZE - 1)
            r, g, b = BORDER if on_border else pixel(x + 0.5, y + 0.5)
            row += bytes((b, g, r))
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    Path(path).write_bytes(header + info + data)


def italiano(x, y):
    return [(0, 146, 70), (255, 255, 255), (206, 43, 55)][min(2, int(x * 3 // SIZE))]


def deutsch(x, y):
    return [(0, 0, 0), (221, 0, 0), (255, 206, 0)][min(2, int(y * 3 // SIZE))]


def english(x, y):
    """The Union flag, squeezed into a square."""
    c = SIZE / 2
    dx, dy = x - c, y - c
    # Distance from the two diagonals.
    d1 = abs(dx - dy) / math.sqrt(2)
    d2 = abs(dx + dy) / math.sqrt(2)
    if abs(dx) < 4 or abs(dy) < 4:
        return (200, 16, 46)
    if abs(dx) < 7 or abs(dy) < 7:
        return (255, 255, 255)
    # The red of the saltire lies on one side of each diagonal, turning with the arms.
    if d1 < 5:
        red = (dx > dy) == (dx + dy > 0)
        return (200, 16, 46) if red and d1 < 2.5 else (255, 255, 255)
    if d2 < 5:
        red = (dx + dy > 0) != (dx - dy > 0)
        return (200, 16, 46) if red and d2 < 2.5 else (255, 255, 255)
    return (1, 33, 105)


def default_flag(x, y):
    """A globe: any language without its own picture."""
    c = SIZE / 2
    dx, dy = x - c, y - c
    r = math.hypot(dx, dy)
    if r > 19:
        return (236, 236, 236)
    line = (235, 245, 255)
    if r > 17.8 or abs(dy) < 0.7 or abs(abs(dy) - 9.5) < 0.7 or abs(dx) < 0.7:
        return line
    # Two meridians as ellipses.
    if abs(math.hypot(dx / 0.5, dy) - 19) < 1.4:
        return line
    return (52, 110, 170)


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "data/LANGUAGE")
    for name, pixel in (("Italiano", italiano), ("Deutsch", deutsch), ("English", english),
                        ("DefaultFlag", default_flag)):
        write_bmp(folder / f"{name}.bmp", pixel)


if __name__ == "__main__":
    main()
