#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the pictures of the about dialog.

tips.jpg (486 x 313): the background of the tips page, three panels that
point to free programs a Glyphquilt user needs, each in the place of its
click area, with an emblem drawn here and a line naming the program:
  top (12, 6, 465 x 137)     GIMP: any picture to an 8-bit grayscale bitmap
  left (12, 168, 217 x 137)  Project Gutenberg: free texts
  right (252, 168, 225 x 137) Firefox: a mosaic printed to PDF
developers.png (100 x 100): a small mosaic of letters that grow towards the
middle, the developers' mark beside the about text.

The drawing is a list of ImageMagick drawing primitives; ImageMagick renders
it (text in DejaVu Sans) and cjpeg stores the tips page as a JPEG.

    python3 resources/tools/make_about_pictures.py resources/about
"""
import math
import os
import subprocess
import sys
import tempfile

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

PAPER = "#f4ecd8"
PATCH_A = "#ece1c8"
PATCH_B = "#e4d6b8"
CARD = "#fffdf7"
EDGE = "#b3a27e"
INDIGO = "#2e3a66"
MADDER = "#c24e3a"
INK = "#2b2b2b"
MUTED = "#6a5f4b"

# Picture coordinates of the three click areas (the picture sits at 4, 8 on its page).
TOP = (12, 6, 465, 137)
LEFT = (12, 168, 217, 137)
RIGHT = (252, 168, 225, 137)


def quote(text):
    return "'" + text.replace("\\", "\\\\").replace("'", "\\'") + "'"


class Drawing:
    def __init__(self):
        self.ops = []

    def add(self, *lines):
        self.ops.extend(lines)

    def style(self, fill="none", stroke="none", width=1):
        self.add("fill %s" % fill, "stroke %s" % stroke, "stroke-width %s" % width)

    def rect(self, x, y, w, h, fill, stroke="none", width=1, radius=0):
        self.style(fill, stroke, width)
        if radius:
            self.add("roundrectangle %s,%s %s,%s %s,%s" % (x, y, x + w, y + h, radius, radius))
        else:
            self.add("rectangle %s,%s %s,%s" % (x, y, x + w, y + h))

    def polygon(self, points, fill, stroke="none", width=1):
        self.style(fill, stroke, width)
        self.add("polygon " + " ".join("%s,%s" % p for p in points))

    def line(self, x0, y0, x1, y1, stroke, width=1):
        self.style("none", stroke, width)
        self.add("line %s,%s %s,%s" % (x0, y0, x1, y1))

    def circle(self, cx, cy, r, fill, stroke="none", width=1):
        self.style(fill, stroke, width)
        self.add("circle %s,%s %s,%s" % (cx, cy, cx + r, cy))

    def text(self, x, y, string, size, color=INK, bold=False):
        self.add("stroke none", "fill %s" % color, "font %s" % quote(BOLD if bold else FONT),
                 "font-size %s" % size, "text %s,%s %s" % (x, y, quote(string)))


def card(d, area):
    """A panel: a light card with a running stitch just inside its edge."""
    x, y, w, h = area
    d.rect(x + 0.5, y + 0.5, w - 1, h - 1, CARD, EDGE, 1, radius=9)
    d.add("stroke-dasharray 6 4")
    d.rect(x + 5.5, y + 5.5, w - 11, h - 11, "none", MADDER, 1, radius=6)
    d.add("stroke-dasharray none")


def landscape(d, x, y, size, gray):
    """A small picture (sky, sun, hills); in gray when gray is set."""
    sky, sun, hill, far = ("#7fb6e6", "#f2c230", "#4f9a45", "#2f6b3a")
    if gray:
        sky, sun, hill, far = ("#aeaeae", "#c9c9c9", "#7c7c7c", "#525252")
    d.rect(x, y, size, size, sky, INK, 1)
    d.circle(x + size * 0.7, y + size * 0.3, size * 0.12, sun)
    d.polygon([(x, y + size * 0.7), (x + size * 0.35, y + size * 0.45), (x + size * 0.7, y + size),
               (x, y + size)], far)
    d.polygon([(x + size * 0.25, y + size), (x + size * 0.7, y + size * 0.55),
               (x + size, y + size * 0.8), (x + size, y + size)], hill)
    d.rect(x, y, size, size, "none", INK, 1)


def gimp_panel(d):
    x, y, w, h = TOP
    card(d, TOP)
    # Emblem: a colour picture, an arrow, the same picture in gray with its ramp.
    landscape(d, x + 22, y + 28, 70, gray=False)
    d.polygon([(x + 102, y + 56), (x + 118, y + 56), (x + 118, y + 48), (x + 132, y + 63),
               (x + 118, y + 78), (x + 118, y + 70), (x + 102, y + 70)], MADDER)
    landscape(d, x + 142, y + 28, 70, gray=True)
    for i in range(8):
        level = int(i * 255 / 7)
        d.rect(x + 142 + i * 8.75, y + 102, 8.75, 8, "#%02x%02x%02x" % (level, level, level))
    d.rect(x + 142, y + 102, 70, 8, "none", INK, 1)
    d.text(x + 22, y + 120, "colour", 10, MUTED)
    d.text(x + 142, y + 124, "256 grays, 8 bits", 10, MUTED)
    # Text.
    tx = x + 236
    d.text(tx, y + 42, "GIMP", 22, INDIGO, bold=True)
    d.text(tx, y + 66, "turns any picture into an", 13)
    d.text(tx, y + 84, "8-bit grayscale bitmap", 13, bold=True)
    d.text(tx, y + 106, "Image \u203a Mode \u203a Grayscale,", 11, MUTED)
    d.text(tx, y + 121, "then File \u203a Export As a .bmp file", 11, MUTED)


def book(d, cx, top):
    """An open book with lines of text on both pages."""
    d.polygon([(cx, top + 8), (cx - 40, top), (cx - 40, top + 44), (cx, top + 52)], CARD, INK, 1.2)
    d.polygon([(cx, top + 8), (cx + 40, top), (cx + 40, top + 44), (cx, top + 52)], CARD, INK, 1.2)
    for i in range(5):
        yy = top + 10 + i * 7
        d.line(cx - 34, yy - 1, cx - 6, yy + 4, MUTED, 1.5)
        d.line(cx + 6, yy + 4, cx + 34, yy - 1, MUTED, 1.5)
    d.polygon([(cx - 44, top + 48), (cx, top + 56), (cx + 44, top + 48), (cx + 44, top + 52),
               (cx, top + 60), (cx - 44, top + 52)], INDIGO)


def caption(d, box, name, what, how):
    """The three centred lines under a lower panel's emblem."""
    x, y, w, h = box
    d.add("text-anchor middle")
    d.text(x + w / 2, y + 96, name, 15, INDIGO, bold=True)
    d.text(x + w / 2, y + 114, what, 11)
    d.text(x + w / 2, y + 127, how, 10, MUTED)
    d.add("text-anchor start")


def gutenberg_panel(d):
    x, y, w, h = LEFT
    card(d, LEFT)
    book(d, x + w / 2, y + 16)
    caption(d, LEFT, "Project Gutenberg", "free texts for your mosaics",
            "save a book as \u201cPlain Text\u201d")


def pdf_emblem(d, cx, top):
    """A page of letters of several sizes going through a printer into a PDF sheet."""
    d.rect(cx - 62, top, 44, 56, CARD, INK, 1.2)
    sizes = [6, 8, 11, 8, 6, 9, 12, 9]
    px = cx - 58
    for i, s in enumerate(sizes):
        d.text(px, top + 14 + (i // 4) * 18 + s / 2, "GLYP"[i % 4], s, INK, bold=True)
        px = cx - 58 + ((i + 1) % 4) * 10
    d.polygon([(cx - 12, top + 24), (cx + 2, top + 24), (cx + 2, top + 18), (cx + 14, top + 28),
               (cx + 2, top + 38), (cx + 2, top + 32), (cx - 12, top + 32)], MADDER)
    d.polygon([(cx + 20, top), (cx + 54, top), (cx + 64, top + 10), (cx + 64, top + 56),
               (cx + 20, top + 56)], CARD, INK, 1.2)
    d.rect(cx + 24, top + 34, 36, 14, MADDER)
    d.text(cx + 29, top + 45, "PDF", 11, CARD, bold=True)


def firefox_panel(d):
    x, y, w, h = RIGHT
    card(d, RIGHT)
    pdf_emblem(d, x + w / 2, y + 20)
    caption(d, RIGHT, "Firefox", "prints a finished mosaic to PDF", "Print \u203a Save to PDF")


def tips_drawing():
    d = Drawing()
    d.add("viewbox 0 0 486 313")
    for row in range(0, 313, 26):
        for col in range(0, 486, 26):
            d.rect(col, row, 26, 26, PATCH_A if (row + col) // 26 % 2 == 0 else PATCH_B)
    gimp_panel(d)
    gutenberg_panel(d)
    firefox_panel(d)
    # A caption in the gap between the top panel and the two below.
    d.text(154, 160, "Free programs that help with Glyphquilt \u2014 click a panel", 10, MUTED)
    return d


def developers_drawing():
    """A heart drawn the way Glyphquilt draws: one letter per cell of a grid,
    in reading order, larger where the shape is deeper, none outside it."""
    d = Drawing()
    d.add("viewbox 0 0 100 100")
    d.rect(0, 0, 100, 100, PAPER)
    d.add("text-anchor middle")
    text = "GLYPHQUILT"
    k = 0
    for row in range(11):
        for col in range(11):
            u = (col - 5) / 4.0
            v = (5.3 - row) / 4.0
            # The heart curve's value over the length of its gradient: roughly
            # the distance inside the outline.
            q = u * u + v * v - 1
            f = q ** 3 - u * u * v ** 3
            gu = 6 * u * q * q - 2 * u * v ** 3
            gv = 6 * v * q * q - 3 * u * u * v * v
            depth = -f / max(math.hypot(gu, gv), 0.5)
            if depth <= 0:
                continue
            size = 5 + 8 * min(1.0, depth / 0.4)
            cx, cy = 5 + col * 9, 6 + row * 9
            d.text(cx, cy + size * 0.36, text[k % len(text)], round(size, 1),
                   MADDER if depth > 0.15 else INDIGO, bold=True)
            k += 1
    d.add("text-anchor start")
    d.rect(0.5, 0.5, 99, 99, "none", EDGE, 1)
    return d


def render(drawing, size, out):
    subprocess.run(["convert", "-size", size, "xc:" + PAPER, "-draw", "\n".join(drawing.ops),
                    "-strip", "-depth", "8", "-type", "TrueColor", out], check=True)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_about_pictures.py <output folder>")
    root = sys.argv[1]
    os.makedirs(root, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "tips.ppm")
        render(tips_drawing(), "486x313", "ppm:" + ppm)
        with open(os.path.join(root, "tips.jpg"), "wb") as out:
            subprocess.run(["cjpeg", "-quality", "90", "-optimize", ppm], stdout=out, check=True)
    render(developers_drawing(), "100x100", "png24:" + os.path.join(root, "developers.png"))


if __name__ == "__main__":
    main()
