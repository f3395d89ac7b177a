#!/usr/bin/env python3
"""Measures the title text in a smoke screenshot (8-bit RGBA PNG, as the smoke run writes it).

    text_sharpness.py SHOT.png SCALE

Looks at the title bar's text (points 60..250 across, 22..52 down, multiplied by SCALE) and prints
two numbers: the height in pixels of the rows where text is drawn, and the edge ratio: pixels of
partial brightness per fully bright pixel. Glyphs rasterized for the screen keep the ratio of
their size; glyphs rasterized smaller and stretched turn into blur, and the ratio grows.
"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, colour, interlace) != (8, 6, 0):
                raise SystemExit("an 8-bit RGBA PNG without interlacing is expected")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return rows


def main():
    rows = read_png(sys.argv[1])
    scale = float(sys.argv[2])
    left, top, right, bottom = (int(v * scale) for v in (60, 22, 250, 52))
    band = [[sum(rows[y][4 * x:4 * x + 3]) / 3 for x in range(left, right)] for y in range(top, bottom)]
    dark = min(min(r) for r in band)
    light = max(max(r) for r in band)
    level = lambda fraction: dark + fraction * (light - dark)
    lit_rows = [y for y, r in enumerate(band) if any(v > level(0.5) for v in r)]
    full = sum(1 for r in band for v in r if v > level(0.75))
    partial = sum(1 for r in band for v in r if level(0.25) < v <= level(0.75))
    print(lit_rows[-1] - lit_rows[0] + 1 if lit_rows else 0, f"{partial / max(full, 1):.3f}")


main()
