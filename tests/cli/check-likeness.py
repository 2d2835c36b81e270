#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The figures of glyphquilt-cli --likeness against the reference tool's.

usage: check-likeness.py GLYPHQUILT-CLI SHARED-DIR

Runs the tool on three photos of SHARED-DIR/testdata/photos at --width 160
into a PNG document, with --likeness, and the reference
SHARED-DIR/tools/likeness on the same photo and PNG; the correlation, the
SSIM (both of the blurred images) and the ink range must agree to 0.005.
Exits 77 (skipped) where the folder, the reference or its numpy and PIL
are missing.
"""
import os
import re
import subprocess
import sys
import tempfile
import types

PHOTOS = ["Aqua.jpg", "Dune.jpg", "GreenMeadow.jpg"]
TOLERANCE = 0.005
LINE = re.compile(r"likeness: correlation (-?[0-9.]+), SSIM (-?[0-9.]+), ink ([0-9.]+) to ([0-9.]+)\n")


def skip(why):
    print("skipped: " + why)
    sys.exit(77)


def main(cli, shared):
    reference_path = os.path.join(shared, "tools", "likeness")
    photos = [os.path.join(shared, "testdata", "photos", p) for p in PHOTOS]
    if not os.path.exists(reference_path) or not all(os.path.exists(p) for p in photos):
        skip("no reference tool or photos in " + shared)
    try:
        import numpy  # noqa: F401
        import PIL  # noqa: F401
    except ImportError:
        skip("the reference needs numpy and PIL")
    # The reference is a script without a .py name: its functions are read
    # into a module of their own, its main left uncalled.
    reference = types.ModuleType("likeness_reference")
    with open(reference_path, encoding="utf-8") as f:
        exec(compile(f.read(), reference_path, "exec"), reference.__dict__)

    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for photo in photos:
            png = os.path.join(tmp, "mosaic.png")
            run = subprocess.run([cli, photo, "--width", "160", "-q", "--likeness", "-o", png],
                                 capture_output=True, text=True, check=True)
            m = LINE.fullmatch(run.stdout)
            if not m:
                print("%s: no figures in %r" % (photo, run.stdout))
                failures += 1
                continue
            ours = [float(v) for v in m.groups()]
            ref = reference.likeness(photo, png, 6.0, 160)
            theirs = [ref["r_blur"], ref["ssim_blur"], ref["ink"][0], ref["ink"][1]]
            names = ["correlation", "SSIM", "darkest block", "lightest block"]
            for name, a, b in zip(names, ours, theirs):
                ok = abs(a - b) <= TOLERANCE
                failures += not ok
                print("%-16s %-12s ours %.4f reference %.4f %s" %
                      (os.path.basename(photo), name, a, b, "" if ok else "  DIFFERS"))
    print("%d passed, %d failed" % (4 * len(photos) - failures, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
