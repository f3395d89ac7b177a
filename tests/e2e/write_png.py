#!/usr/bin/env python3
"""Writes 8-bit RGB PNG pictures with nothing but the standard library, for the end-to-end tests
and the benchmarks.

    write_png.py FILE WIDTH HEIGHT GREY    a picture of one grey level (0..255)
    write_png.py --rgba16 FILE SIDE        a SIDE x SIDE picture of 16-bit RGBA, one grey level,
                                           made quickly however large it is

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


def write_large_rgba16_png(path, side):
    # Every row is the same, compressed once as a block that stands alone (a full flush), and
    # repeated; only the checksum needs all the rows.
    row = b"\0" + b"\x80" * (side * 8)
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = compressor.compress(row) + compressor.flush(zlib.Z_FULL_FLUSH)
    adler = 1
    for _ in range(side):
        adler = zlib.adler32(row, adler)
    data = b"\x78\xda" + block * side + b"\x03\x00" + struct.pack(">I", adler)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 16, 6, 0, 0, 0))
                  + _chunk(b"IDAT", data) + _chunk(b"IEND", b""))


if __name__ == "__main__":
    if sys.argv[1] == "--rgba16":
        write_large_rgba16_png(sys.argv[2], int(sys.argv[3]))
    else:
        path, width, height, grey = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
        write_rgb_png(path, width, height, bytes([grey]) * (width * height * 3))
