#!/usr/bin/python3
"""The ink of each band of a 16-step ramp from black to white through the grid.

usage: ramp_bands.py CLI [OPTION]...

Writes a ramp of 16 bands, 10 cells wide and 20 cells high each (band 0
black, band 15 white), runs CLI on it at --width 160 with DejaVu Sans and
the OPTIONs to a PNG, and prints the share of each band's cells that is
ink (1 - the mean gray of the render over the band's cells, in the frame
the grid of 6 puts the picture in), and whether the bands are in order.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

BANDS, BAND_W, H, GRID = 16, 10, 20, 6


def write_bmp(path):
    w = BANDS * BAND_W
    row = bytearray()
    for x in range(w):
        v = round(255 * (x // BAND_W) / (BANDS - 1))
        row += bytes((v, v, v))
    pad = (4 - len(row) % 4) % 4
    data = (bytes(row) + b"\0" * pad) * H
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def read_png_gray(path):
    """Rows of gray values 0..1 of an 8-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            assert depth == 8
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    ch = {0: 1, 2: 3, 4: 2, 6: 4}[ctype]
    raw = zlib.decompress(idat)
    stride = w * ch
    prev = bytearray(stride)
    rows = []
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - ch] if i >= ch else 0
            b = prev[i]
            c = prev[i - ch] if i >= ch else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pr) & 255
        prev = line
        gray = []
        for x in range(w):
            px = line[x * ch:(x + 1) * ch]
            if ch >= 3:
                v = (299 * px[0] + 587 * px[1] + 114 * px[2] + 500) // 1000
            else:
                v = px[0]
            if ch in (2, 4):  # transparency is white
                alpha = px[-1]
                v = (v * alpha + 255 * (255 - alpha)) / 255
            gray.append(v / 255)
        rows.append(gray)
    return rows


def main():
    cli, opts = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as tmp:
        ramp, render = os.path.join(tmp, "ramp.bmp"), os.path.join(tmp, "ramp.png")
        write_bmp(ramp)
        subprocess.run([cli, ramp, "--width", "160", "--font", "DejaVu Sans", *opts, "-o", render],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        rows = read_png_gray(render)
    x0 = y0 = int(1.5 * GRID)
    inks = []
    for band in range(BANDS):
        total = n = 0
        for y in range(y0, y0 + H * GRID):
            for x in range(x0 + band * BAND_W * GRID, x0 + (band + 1) * BAND_W * GRID):
                total += 1 - rows[y][x]
                n += 1
        inks.append(total / n)
    print(" ".join(f"{100 * i:.0f}" for i in inks), "% ink, black first;",
          "in order" if all(a >= b for a, b in zip(inks, inks[1:])) else "NOT in order")


if __name__ == "__main__":
    main()
