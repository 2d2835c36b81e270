#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the WebP, TIFF and GIF test files in tests/data/pictures/<kind>/ and
# their references, and copies the PngSuite files the PNG tests read into
# tests/data/pngsuite. The pictures are drawn here (python3) and written by
# the formats' own tools: cwebp, img2webp and webpmux (webp), ImageMagick
# and tiffcp (libtiff-tools), ImageMagick and gifsicle. Each NAME.EXT gets
# NAME.ref.pam, its stored pixels as RGBA decoded by another program than
# ours: dwebp for WebP (8 bits), ImageMagick for TIFF (16 bits, so that the
# tests reduce 16-bit samples and colour maps by our rule, not by
# ImageMagick's, which truncates) and GIF (8 bits; the first frame
# flattened onto its screen, which starts transparent). The tests blend the
# references over white.
#   tools/make-picture-fixtures.sh [path to shared/testdata]
# Needs tools/install-deps.sh fixtures.
set -euo pipefail
cd "$(dirname "$0")/.."
testdata=${1:-../shared/testdata}
out=tests/data/pictures
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Debian's ImageMagick itself, not a wrapper of the same name earlier on PATH.
im=/usr/bin/convert-im6.q16
[[ -x $im ]] || im=/usr/bin/convert

rm -rf "$out"
mkdir -p "$out/webp" "$out/tiff" "$out/gif"

# 29 x 19 pictures (odd sizes): colour ramps, an alpha ramp with fully
# transparent and fully opaque corners, a gray ramp, six flat colours, and
# 16-bit ramps whose low bytes matter.
python3 - "$tmp" <<'PY'
import sys
d = sys.argv[1]
w, h = 29, 19

def pam(name, depth, maxval, tupl, pixel):
    data = bytearray()
    for y in range(h):
        for x in range(w):
            for v in pixel(x, y):
                data += v.to_bytes(2, 'big') if maxval > 255 else bytes([v])
    head = 'P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n' % (
        w, h, depth, maxval, tupl)
    open('%s/%s.pam' % (d, name), 'wb').write(head.encode() + data)

rgb = lambda x, y: (x * 255 // (w - 1), y * 255 // (h - 1), (x * y * 7) % 256)
alpha = lambda x, y: min(255, max(0, (x + y) * 255 // (w + h - 10) - 20))
gray = lambda x, y: (x * 9 + y * 5) % 256
six = [(0, 0, 0), (255, 255, 255), (200, 30, 40), (20, 160, 60), (30, 50, 200), (250, 200, 0)]
flat = lambda x, y: six[(x // 5 + y // 4) % 6]
pam('rgb', 3, 255, 'RGB', rgb)
pam('rgba', 4, 255, 'RGB_ALPHA', lambda x, y: rgb(x, y) + (alpha(x, y),))
pam('gray', 1, 255, 'GRAYSCALE', lambda x, y: (gray(x, y),))
pam('graya', 2, 255, 'GRAYSCALE_ALPHA', lambda x, y: (gray(x, y), alpha(x, y)))
pam('flat', 3, 255, 'RGB', flat)
# Two-level alpha, for GIF's one transparent entry.
pam('flat-holes', 4, 255, 'RGB_ALPHA',
    lambda x, y: flat(x, y) + (0 if (x - 14) ** 2 + (y - 9) ** 2 < 30 else 255,))
pam('second', 3, 255, 'RGB', lambda x, y: (255 - x * 8, 128, y * 13))
r16 = lambda x, y: (x * 2259 + y * 37) % 65536
g16 = lambda x, y: (y * 3449 + x * 101) % 65536
b16 = lambda x, y: (x * y * 157 + 40000) % 65536
a16 = lambda x, y: min(65535, (x + y) * 65535 // (w + h - 2))
pam('rgb16', 3, 65535, 'RGB', lambda x, y: (r16(x, y), g16(x, y), b16(x, y)))
pam('rgba16', 4, 65535, 'RGB_ALPHA', lambda x, y: (r16(x, y), g16(x, y), b16(x, y), a16(x, y)))
pam('gray16', 1, 65535, 'GRAYSCALE', lambda x, y: (r16(x, y),))
PY
t=$tmp

# WebP: cwebp for stills, img2webp for an animation.
cwebp -quiet -q 75 "$t/rgb.pam" -o "$out/webp/lossy-rgb.webp"
cwebp -quiet -lossless "$t/rgb.pam" -o "$out/webp/lossless-rgb.webp"
cwebp -quiet -q 75 "$t/rgba.pam" -o "$out/webp/lossy-alpha.webp"
cwebp -quiet -lossless "$t/rgba.pam" -o "$out/webp/lossless-alpha.webp"
cwebp -quiet -lossless "$t/gray.pam" -o "$out/webp/lossless-gray.webp"
cwebp -quiet -lossless "$t/flat.pam" -o "$out/webp/lossless-palette.webp"
img2webp -loop 0 -lossless -d 200 "$t/rgba.pam" -lossy -q 60 -d 200 "$t/second.pam" \
  -o "$out/webp/animated.webp" >/dev/null
for f in "$out"/webp/*.webp; do
  name=${f%.webp}
  if [[ $f == */animated.webp ]]; then
    webpmux -get frame 1 "$f" -o "$t/frame1.webp" >/dev/null
    f=$t/frame1.webp
  fi
  dwebp -quiet -pam "$f" -o "$name.ref.pam"
done

# TIFF: ImageMagick writes the strip layouts, tiffcp the others.
tif() { "$im" "$t/$1.pam" "${@:3}" "$out/tiff/$2.tif"; }
tif gray gray8 -compress none
tif gray gray4-packbits -depth 4 -compress rle
tif gray bilevel-miniswhite-g4 -threshold 50% -type bilevel -compress group4
tif gray16 gray16-lzw -depth 16 -compress lzw
tif graya gray-alpha8 -type GrayscaleAlpha -compress zip
tif rgb palette8 -colors 200 -type Palette -compress lzw
tif flat palette4 -type Palette -depth 4 -compress none
tif rgb rgb8-deflate -compress zip
tif rgb16 rgb16 -depth 16 -compress none
tif rgba rgba8 -define tiff:alpha=unassociated -compress lzw
tif rgba16 rgba16 -depth 16 -define tiff:alpha=unassociated -compress zip
tif rgba rgba8-associated -define tiff:alpha=associated -compress none
tiffcp -t -w 16 -l 16 "$out/tiff/rgb8-deflate.tif" "$out/tiff/rgb8-tiled.tif"
tiffcp -p separate "$out/tiff/rgba8.tif" "$out/tiff/rgba8-planes.tif"
tiffcp -B "$out/tiff/rgb16.tif" "$out/tiff/rgb16-bigendian.tif"
tiffcp "$out/tiff/rgba8.tif" "$out/tiff/gray8.tif" "$out/tiff/palette8.tif" "$out/tiff/multipage.tif"
for f in "$out"/tiff/*.tif; do
  "$im" "$f[0]" -depth 16 -type TrueColorAlpha "pam:${f%.tif}.ref.pam"
done

# GIF: ImageMagick for single pictures, gifsicle for interlacing and frames.
"$im" "$t/flat.pam" "$out/gif/palette.gif"
"$im" "$t/gray.pam" "$out/gif/gray.gif"
"$im" "$t/flat-holes.pam" "$out/gif/transparent.gif"
"$im" "$t/rgb.pam" -colors 200 "$out/gif/many-colours.gif"
gifsicle -i "$out/gif/many-colours.gif" -o "$out/gif/interlaced.gif"
"$im" "$t/second.pam" -colors 64 "$t/second.gif"
gifsicle --delay 50 --loop "$out/gif/transparent.gif" "$t/second.gif" -o "$out/gif/animated.gif"
# A first frame smaller than the screen, at an offset: the rest is white.
"$im" "$t/flat.pam" -crop 17x9+3+2 -repage 29x19+6+5 "$out/gif/offset-frame.gif"
for f in "$out"/gif/*.gif; do
  "$im" "$f[0]" -background none -flatten -depth 8 -type TrueColorAlpha "pam:${f%.gif}.ref.pam"
done

# PngSuite: the files as they are, and the references of the good ones with
# the whitespace taken out of their JSON.
suite=$testdata/pngsuite
rm -rf tests/data/pngsuite
mkdir -p tests/data/pngsuite/png tests/data/pngsuite/json
cp "$suite"/LICENSE "$suite"/PngSuite.README tests/data/pngsuite/
cp "$suite"/json/README.md tests/data/pngsuite/json/
cp "$suite"/png/*.png tests/data/pngsuite/png/
python3 - "$suite/json" tests/data/pngsuite/json <<'PY'
import glob, json, os, sys
src, dst = sys.argv[1:]
for f in sorted(glob.glob(src + '/*.json')):
    values = json.load(open(f))
    open(os.path.join(dst, os.path.basename(f)), 'w').write(
        json.dumps(values, separators=(',', ':')) + '\n')
PY
chmod -R u+w tests/data/pngsuite
ls -l "$out"/* | head -80
