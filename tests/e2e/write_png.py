#!/usr/bin/env python3
"""Writes 8-bit RGB PNG pictures with nothing but the standard library, for the end-to-end tests
and the benchmarks.

    write_png.py FILE WIDTH HEIGHT GREY    a picture of one grey level (0..255)

From Python: write_rgb_png(path, width, height, rgb), `rgb` holding the rows top to bottom.
"""
import struct
import sys
import zlib


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_rgb_png(path, width, height, rgb):
    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + _chunk(b"IDAT", zlib.compress(raw)) + _chunk(b"IEND", b""))


if __name__ == "__main__":
    path, width, height, grey = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    write_rgb_png(path, width, height, bytes([grey]) * (width * height * 3))
