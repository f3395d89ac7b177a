#!/usr/bin/env python3
"""Reads the text shown in a band of a window, the way a person looking at it would: captures the
window with xwd, keeps the rows from TOP to BOTTOM (negative values count from the bottom edge),
enlarges and inverts them, and hands them to the tesseract command.

    window_text.py WINDOW_ID TOP BOTTOM
    window_text.py --dot WINDOW_ID X         the colour of the status dot in column X: "teal",
                                             "orange" or "none"
    window_text.py --run WINDOW_ID X R G B   the first and last row of the lowest of the longest
                                             runs of the colour R G B in column X
"""
import struct
import subprocess
import sys
import tempfile


def capture(window_id):
    data = subprocess.run(["xwd", "-silent", "-id", window_id], check=True, capture_output=True).stdout
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise SystemExit(f"unsupported xwd depth {bits_per_pixel}")
    pixels = data[header_size + ncolors * 12:]
    rows = []
    for y in range(height):
        row = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
        if byte_order == 0:  # least significant byte first: B, G, R, X
            rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, len(row), 4)])
        else:
            rows.append([(row[i + 1], row[i + 2], row[i + 3]) for i in range(0, len(row), 4)])
    return rows


def main():
    if sys.argv[1] == "--dot":
        rows = capture(sys.argv[2])
        x = int(sys.argv[3])
        colours = {(115, 219, 202): "teal", (255, 178, 135): "orange"}
        found = [colours[row[x]] for row in rows[-250:] if row[x] in colours]
        print(found[0] if found else "none")
        return
    if sys.argv[1] == "--run":
        rows = capture(sys.argv[2])
        x = int(sys.argv[3])
        colour = tuple(int(value) for value in sys.argv[4:7])
        best, start = (0, -1, -1), None
        for y, row in enumerate(rows + [None]):
            if row is not None and row[x] == colour:
                start = y if start is None else start
            elif start is not None:
                best = max(best, (y - start, start, y - 1))
                start = None
        print(best[1], best[2])
        return
    window_id, top, bottom = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rows = capture(window_id)
    height = len(rows)
    top = top if top >= 0 else height + top
    bottom = bottom if bottom >= 0 else height + bottom
    band = rows[max(0, top):min(height, bottom)]
    scale = 3
    width = len(band[0])
    with tempfile.NamedTemporaryFile(suffix=".pgm") as image:
        image.write(f"P5 {width * scale} {len(band) * scale} 255\n".encode())
        for row in band:
            line = bytes(255 - max(pixel) for pixel in row for _ in range(scale))
            for _ in range(scale):
                image.write(line)
        image.flush()
        text = subprocess.run(["tesseract", image.name, "-", "--psm", "6", "-l", "eng"],
                              check=True, capture_output=True, text=True).stdout
    print(" ".join(text.split()))


if __name__ == "__main__":
    main()
