#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes err_read.bmp: the picture the preview shows for a file it cannot read.

A 48 x 48, 24-bit Windows bitmap of a yellow warning sign with an exclamation mark on a white
tile. Standard library only; each pixel is sampled 4 x 4 times so that the edges are smooth.
"""
import struct
import sys

SIZE = 48
SAMPLES = 4
WHITE = (255, 255, 255)
BORDER = (160, 160, 160)
YELLOW = (250, 200, 30)
OUTLINE = (150, 90, 0)
BLACK = (20, 20, 20)


def inside_triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def colour_at(x, y):
    """The colour of the point (x, y), y growing downwards."""
    if x < 1 or y < 1 or x > SIZE - 1 or y > SIZE - 1:
        return BORDER
    if 22.5 <= x <= 25.5 and (15 <= y <= 31 or 34.5 <= y <= 38.5):
        return BLACK
    if inside_triangle(x, y, (24, 6.5), (6.5, 41), (41.5, 41)):
        return YELLOW
    if inside_triangle(x, y, (24, 3), (3, 43), (45, 43)):
        return OUTLINE
    return WHITE


def pixel(px, py):
    total = [0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            for i in range(3):
                total[i] += c[i]
    n = SAMPLES * SAMPLES
    return tuple(round(t / n) for t in total)


def bmp_bytes():
    row_size = (SIZE * 3 + 3) // 4 * 4
    rows = []
    for py in reversed(range(SIZE)):  # a bitmap stores its bottom row first
        row = bytearray()
        for px in range(SIZE):
            r, g, b = pixel(px, py)
            row += bytes((b, g, r))
        row += bytes(row_size - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(data), 0, 0, header_size)
    # BITMAPINFOHEADER: no compression, 2835 pixels a metre (72 DPI).
    info_header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return file_header + info_header + data


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "err_read.bmp"
    with open(target, "wb") as out:
        out.write(bmp_bytes())
