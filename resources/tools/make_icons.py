#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the program icon: a quilt square of block letters.

The square is a checkerboard of fabric patches; each patch holds one letter
of "GLYPHQUILT" in reading order, and the letters grow towards the middle of
the square, the way a mosaic grows its characters with the darkness of the
picture. Letters are built from blocks of a 5 x 7 pixel alphabet of our own,
so the SVG needs no font and every PNG is rasterised here from the same
shapes (exact area coverage, no third-party modules). Sizes of 32 pixels and
below get a simpler square of four patches that stays readable.

    python3 resources/tools/make_icons.py resources/icons
writes org.glyphquilt.Glyphquilt.svg and
hicolor/<N>x<N>/apps/org.glyphquilt.Glyphquilt.png for the usual sizes.
"""
import os
import struct
import sys
import zlib

ICON_ID = "org.glyphquilt.Glyphquilt"
SIZES = (16, 32, 48, 64, 128, 256)

PAPER = (0xF4, 0xEC, 0xD8)
INDIGO = (0x2E, 0x3A, 0x66)
MADDER = (0xC2, 0x4E, 0x3A)
STITCH = (0x8A, 0x7A, 0x5A)

# 5 x 7 block alphabet; "#" is a filled block.
GLYPHS = {
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
}


def letter_rects(ch, x, y, unit, color):
    """The blocks of one letter with its top-left corner at (x, y)."""
    rects = []
    for row, line in enumerate(GLYPHS[ch]):
        col = 0
        while col < 5:
            if line[col] != "#":
                col += 1
                continue
            start = col
            while col < 5 and line[col] == "#":
                col += 1
            rects.append((x + start * unit, y + row * unit, (col - start) * unit, unit, color))
    return rects


def quilt(design, patches, margin, unit_of, text, stitched=True):
    """Background card, patches, letters and a stitched seam around them.

    Returns (corner radius, list of rectangles) in design units; unit_of(i, j)
    gives the block size of the letter in patch row i, column j."""
    rects = []
    inner = design - 2 * margin
    step = inner / patches
    for i in range(patches):
        for j in range(patches):
            dark = (i + j) % 2 == 0
            px, py = margin + j * step, margin + i * step
            rects.append((px, py, step, step, INDIGO if dark else MADDER))
            ch = text[(i * patches + j) % len(text)]
            unit = unit_of(i, j)
            lx = px + (step - 5 * unit) / 2
            ly = py + (step - 7 * unit) / 2
            rects += letter_rects(ch, lx, ly, unit, PAPER)
    if not stitched:
        return rects
    # Running stitches halfway between the card's edge and the patches.
    seam = margin / 2
    dash, gap, thick = design / 32, design / 64, max(design / 128, 0.75)
    length = design - 2 * seam
    pos = 0.0
    while pos + dash <= length + 1e-9:
        for (x, y, w, h) in (
            (seam + pos, seam - thick / 2, dash, thick),
            (seam + pos, design - seam - thick / 2, dash, thick),
            (seam - thick / 2, seam + pos, thick, dash),
            (design - seam - thick / 2, seam + pos, thick, dash),
        ):
            rects.append((x, y, w, h, STITCH))
        pos += dash + gap
    return rects


def large_icon():
    """256-unit design: 4 x 4 patches, letters from 3 to 6 blocks."""
    def unit_of(i, j):
        di, dj = abs(i - 1.5), abs(j - 1.5)  # 0.5 in the middle, 1.5 at the edge
        if di < 1 and dj < 1:
            return 6.0
        return 3.0 if di > 1 and dj > 1 else 4.5
    return 256, 28, quilt(256, 4, 24, unit_of, "GLYPHQUILTGLYPHQ")


def small_icon(size):
    """2 x 2 patches with one letter each; at 16 pixels every block is one pixel."""
    if size <= 16:
        return 16, 2.5, quilt(16, 2, 1, lambda i, j: 1.0, "GQQG", stitched=False)
    return 32, 5, quilt(32, 2, 3, lambda i, j: 2.0 if (i + j) % 2 == 0 else 1.6, "GQQG")


def rounded_coverage(px, py, scale, design, radius):
    """Share of pixel (px, py) inside the card (a rounded square), 8 x 8 samples."""
    hit = 0
    r = radius
    for sy in range(8):
        for sx in range(8):
            x = (px + (sx + 0.5) / 8) / scale
            y = (py + (sy + 0.5) / 8) / scale
            cx = min(max(x, r), design - r)
            cy = min(max(y, r), design - r)
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                hit += 1
    return hit / 64.0


def render(size, design, radius, rects):
    scale = size / design
    rgba = [[[0.0, 0.0, 0.0, 0.0] for _ in range(size)] for _ in range(size)]
    for y in range(size):
        for x in range(size):
            a = rounded_coverage(x, y, scale, design, radius)
            if a:
                rgba[y][x] = [PAPER[0] / 255, PAPER[1] / 255, PAPER[2] / 255, a]
    for (rx, ry, rw, rh, color) in rects:
        x0, y0, x1, y1 = rx * scale, ry * scale, (rx + rw) * scale, (ry + rh) * scale
        for y in range(max(0, int(y0)), min(size, int(y1) + 1)):
            cov_y = max(0.0, min(y + 1, y1) - max(y, y0))
            if cov_y <= 0:
                continue
            for x in range(max(0, int(x0)), min(size, int(x1) + 1)):
                cov = cov_y * max(0.0, min(x + 1, x1) - max(x, x0))
                if cov <= 0:
                    continue
                p = rgba[y][x]
                # Shapes stay inside the card, so they only change the colour.
                for c in range(3):
                    p[c] = p[c] * (1 - cov) + color[c] / 255 * cov
    return rgba


def png_bytes(rgba):
    h, w = len(rgba), len(rgba[0])
    raw = bytearray()
    for row in rgba:
        raw.append(0)
        for p in row:
            raw += bytes(int(round(min(max(v, 0.0), 1.0) * 255)) for v in p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def svg_text(design, radius, rects):
    def num(v):
        return ("%.3f" % v).rstrip("0").rstrip(".")

    def hexc(c):
        return "#%02x%02x%02x" % c

    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (design, design, design, design),
           '  <rect width="%d" height="%d" rx="%s" fill="%s"/>' % (design, design, num(radius),
                                                                   hexc(PAPER))]
    # One path per colour, drawn in layers, so that touching blocks show no seams.
    for color in (INDIGO, MADDER, PAPER, STITCH):
        d = " ".join("M%s %sh%sv%sh-%sz" % (num(x), num(y), num(w), num(h), num(w))
                     for (x, y, w, h, c) in rects if c == color)
        out.append('  <path fill="%s" d="%s"/>' % (hexc(color), d))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icons.py <output folder>")
    root = sys.argv[1]
    design, radius, rects = large_icon()
    with open(os.path.join(root, ICON_ID + ".svg"), "w", encoding="utf-8") as f:
        f.write(svg_text(design, radius, rects))
    for size in SIZES:
        d, r, s = (design, radius, rects) if size > 32 else small_icon(size)
        folder = os.path.join(root, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, ICON_ID + ".png"), "wb") as f:
            f.write(png_bytes(render(size, d, r, s)))


if __name__ == "__main__":
    main()
