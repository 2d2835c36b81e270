#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws the built-in sample picture: a black line drawing on white.

300 x 189 pixels, 8 bits per pixel with the gray palette, uncompressed,
rows stored bottom-up. The drawing is a quilt block (a framed star of
patchwork triangles) beside a spool of thread with a needle, drawn with
anti-aliased strokes so that the mosaic shows several font sizes.

    python3 resources/tools/make_sample_picture.py resources/sample.bmp
"""
import math
import struct
import sys

W, H = 300, 189
SS = 4  # supersampling per axis

ink = [[0.0] * W for _ in range(H)]


def stroke_segment(x0, y0, x1, y1, width):
    """Adds a round-capped segment of the given width (in pixels)."""
    r = width / 2.0
    minx, maxx = int(min(x0, x1) - r - 1), int(max(x0, x1) + r + 2)
    miny, maxy = int(min(y0, y1) - r - 1), int(max(y0, y1) + r + 2)
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy
    for py in range(max(0, miny), min(H, maxy)):
        for px in range(max(0, minx), min(W, maxx)):
            hit = 0
            for sy in range(SS):
                for sx in range(SS):
                    qx = px + (sx + 0.5) / SS
                    qy = py + (sy + 0.5) / SS
                    t = 0.0 if ll == 0 else max(0.0, min(1.0, ((qx - x0) * dx + (qy - y0) * dy) / ll))
                    cx, cy = x0 + t * dx, y0 + t * dy
                    if (qx - cx) ** 2 + (qy - cy) ** 2 <= r * r:
                        hit += 1
            if hit:
                ink[py][px] = max(ink[py][px], hit / (SS * SS))


def polyline(points, width, closed=False):
    pts = list(points)
    if closed:
        pts.append(pts[0])
    for (a, b) in zip(pts, pts[1:]):
        stroke_segment(a[0], a[1], b[0], b[1], width)


def ellipse(cx, cy, rx, ry, width, a0=0.0, a1=2 * math.pi, steps=96):
    pts = [(cx + rx * math.cos(a0 + (a1 - a0) * k / steps),
            cy + ry * math.sin(a0 + (a1 - a0) * k / steps)) for k in range(steps + 1)]
    polyline(pts, width)


def quilt_block(x, y, s):
    """A framed eight-pointed star made of patchwork triangles."""
    polyline([(x, y), (x + s, y), (x + s, y + s), (x, y + s)], 3.0, closed=True)
    polyline([(x + 5, y + 5), (x + s - 5, y + 5), (x + s - 5, y + s - 5), (x + 5, y + s - 5)],
             1.0, closed=True)
    c = s / 2.0
    cx, cy = x + c, y + c
    inner = s * 0.17
    outer = s * 0.44
    pts = []
    for k in range(16):
        a = -math.pi / 2 + k * math.pi / 8
        rr = outer if k % 2 == 0 else inner
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    polyline(pts, 2.2, closed=True)
    for k in range(0, 16, 2):
        polyline([(cx, cy), pts[k]], 1.0)
    # quilting stitches: short dashes along the diagonals of the corners
    for (ax, ay, bx, by) in [(x + 8, y + 8, x + 30, y + 30), (x + s - 8, y + 8, x + s - 30, y + 30),
                             (x + 8, y + s - 8, x + 30, y + s - 30),
                             (x + s - 8, y + s - 8, x + s - 30, y + s - 30)]:
        n = 5
        for i in range(n):
            t0, t1 = i / n, (i + 0.5) / n
            stroke_segment(ax + (bx - ax) * t0, ay + (by - ay) * t0,
                           ax + (bx - ax) * t1, ay + (by - ay) * t1, 1.4)


def spool(x, y):
    """A spool of thread with a needle and a loose end of thread."""
    w, h = 70, 110
    ellipse(x + w / 2, y, w / 2, 8, 2.6)
    ellipse(x + w / 2, y + h, w / 2, 8, 2.6, 0, math.pi)
    polyline([(x, y), (x, y + h)], 2.6)
    polyline([(x + w, y), (x + w, y + h)], 2.6)
    # windings of thread
    for k in range(1, 12):
        yy = y + 8 + k * (h - 16) / 12
        ellipse(x + w / 2, yy, w / 2 - 6, 4, 0.9, 0, math.pi, steps=40)
    # loose thread, a sine curve towards the needle
    pts = [(x + w + t * 0.9, y + 40 + 18 * math.sin(t / 9.0)) for t in range(0, 22)]
    polyline(pts, 1.3)
    # the needle with its eye
    nx, ny = x + w + 20, y + 42
    polyline([(nx, ny - 30), (nx + 4, ny + 60)], 2.0)
    ellipse(nx - 0.5, ny - 24, 1.6, 4.5, 0.9)


def write_bmp(path):
    row = (W + 3) // 4 * 4
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    pixels = bytearray()
    for y in range(H - 1, -1, -1):  # bottom-up
        line = bytes(255 - int(round(255 * ink[y][x])) for x in range(W))
        pixels += line + bytes(row - W)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(pixels), 2835, 2835, 256, 256)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


quilt_block(14, 12, 165)
spool(196, 38)
# the seam line under the drawing
polyline([(10, 182), (290, 182)], 1.6)
for k in range(28):
    stroke_segment(12 + k * 10, 185, 17 + k * 10, 185, 1.0)
write_bmp(sys.argv[1] if len(sys.argv) > 1 else "sample.bmp")
dark = sum(1 for y in range(H) for x in range(W) if 255 - int(round(255 * ink[y][x])) < 255)
print("non-white pixels:", dark, file=sys.stderr)
