#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the README's picture of a poster's sheets: the built-in mosaic as
an A1 poster on A4 sheets, each sheet rendered by pdftoppm and laid out in
the poster's rows and columns on a gray ground, a gap between the sheets.

    python3 resources/tools/make_poster_sheets.py build/dev/cli/glyphquilt-cli \\
        docs/poster-a1-on-a4.png

The PNG is 16 grays (4 bits a pixel), which keeps it small.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

DPI = 16
GAP = 6
GROUND = 9  # of 15


def read_pgm(path):
    data = open(path, "rb").read()
    magic, width, height, maxval, pixels = data.split(maxsplit=4)
    assert magic == b"P5" and maxval == b"255"
    return int(width), int(height), pixels


def write_png(path, width, height, rows):
    """rows: lists of 16-level values; written 4 bits a pixel, gray."""
    raw = bytearray()
    for row in rows:
        raw.append(0)
        padded = row + [0] * (len(row) % 2)
        for i in range(0, len(padded), 2):
            raw.append(padded[i] << 4 | padded[i + 1])

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 4, 0, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main(cli, target):
    with tempfile.TemporaryDirectory() as tmp:
        pdf = os.path.join(tmp, "sheets.pdf")
        subprocess.run([cli, "-q", "--font", "DejaVu Sans", "--poster", "A1",
                        "--orientation", "landscape", "--page", "A4",
                        "-o", pdf], check=True)
        text = subprocess.run(["pdftotext", "-f", "1", "-l", "1", pdf, "-"], check=True,
                              capture_output=True, text=True).stdout
        rows, columns = map(int, re.search(r"of (\d+) \u00d7 (\d+)", text).groups())
        subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", pdf, os.path.join(tmp, "s")],
                       check=True)
        pages = sorted(f for f in os.listdir(tmp) if f.endswith(".pgm"))
        assert len(pages) == rows * columns, pages
        sheets = [read_pgm(os.path.join(tmp, f)) for f in pages]
    sw, sh = sheets[0][0], sheets[0][1]
    width, height = GAP + columns * (sw + GAP), GAP + rows * (sh + GAP)
    picture = [[GROUND] * width for _ in range(height)]
    for i, (w, h, pixels) in enumerate(sheets):
        x0 = GAP + (i % columns) * (sw + GAP)
        y0 = GAP + (i // columns) * (sh + GAP)
        for y in range(h):
            for x in range(w):
                picture[y0 + y][x0 + x] = (pixels[y * w + x] * 15 + 127) // 255
    write_png(target, width, height, picture)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
