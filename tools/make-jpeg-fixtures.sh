#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the JPEG test files in tests/data/jpeg and their reference decodings.
# Our own files are encoded by cjpeg from a picture drawn here; the library
# suite's files are copied from the folder given as the first argument.
# For every file, djpeg (libjpeg-turbo-progs) writes the references:
#   NAME.gray.pgm   djpeg -grayscale -pnm
#   NAME.color.pnm  djpeg -pnm
#   NAME.gray-N.pgm djpeg -grayscale -scale 1/N -pnm (N = 2, 4, 8), for a few
#                   files, the decodings at a reduced scale
#   NAME.err        djpeg's message, for a file it refuses
# Needs cjpeg, djpeg and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
suite=${1:-../shared/testdata/jpeg}
out=tests/data/jpeg
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
rm -f "$out"/*
mkdir -p "$out"

cp "$suite"/testorig.jpg "$suite"/testimgari.jpg "$suite"/testimgint.jpg "$out"/
chmod u+w "$out"/*.jpg

# A 67 x 45 picture (odd sizes, so the last blocks are partial): colour
# ramps, a dark disc and thin stripes.
python3 - "$tmp/drawn.ppm" <<'PY'
import sys
w, h = 67, 45
px = bytearray()
for y in range(h):
    for x in range(w):
        r, g, b = x * 255 // (w - 1), y * 255 // (h - 1), (x + y) * 3 % 256
        if (x - 40) ** 2 + (y - 20) ** 2 < 150:
            r, g, b = 20, 30, 90
        if x % 9 == 0:
            r, g, b = 250, 250, 240
        px += bytes((r, g, b))
open(sys.argv[1], 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + px)
PY

enc() { cjpeg "${@:2}" "$tmp/drawn.ppm" >"$out/$1.jpg"; }
enc own-baseline -quality 85
enc own-444 -quality 95 -sample 1x1
enc own-gray -grayscale
enc own-progressive -progressive
enc own-arith -arithmetic
enc own-arith-progressive -arithmetic -progressive
enc own-restart -restart 1

# Cut short: in the middle of the only scan, and in the middle of the scans
# of a progressive file.
size=$(stat -c %s "$out/own-baseline.jpg")
head -c $((size / 2)) "$out/own-baseline.jpg" >"$out/own-truncated.jpg"
size=$(stat -c %s "$out/own-progressive.jpg")
head -c $((size * 2 / 3)) "$out/own-progressive.jpg" >"$out/own-truncated-progressive.jpg"

# Damaged files written byte by byte from our own.
python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
base = open(out + '/own-baseline.jpg', 'rb').read()

def write(name, data):
    open('%s/%s.jpg' % (out, name), 'wb').write(data)

def segment(data, marker):
    """Offset of the first segment with this marker byte (after 0xFF)."""
    i = 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            raise ValueError('not at a marker')
        if data[i + 1] == marker:
            return i
        i += 2 + (data[i + 2] << 8 | data[i + 3])
    raise ValueError('marker not found')

# Entropy-coded data overwritten in the middle: libjpeg warns and goes on.
sos = segment(base, 0xDA)
mid = (sos + len(base)) // 2
write('own-corrupt-data', base[:mid] + bytes([0x5A, 0xC3] * 16) + base[mid + 32:])

# Files libjpeg refuses.
write('bad-not-jpeg', b'BM\x36\x00\x00\x00' + bytes(50))
write('bad-empty', b'')
write('bad-no-image', b'\xFF\xD8\xFF\xD9')
sof = segment(base, 0xC0)
zero_width = bytearray(base)
zero_width[sof + 7:sof + 9] = b'\x00\x00'
write('bad-zero-width', bytes(zero_width))
precision = bytearray(base)
precision[sof + 4] = 12
write('bad-precision', bytes(precision))
dht = segment(base, 0xC4)
huffman = bytearray(base)
huffman[dht + 5:dht + 21] = bytes([0xFF] * 16)  # more codes than the table holds
write('bad-huffman', bytes(huffman))
PY

for f in "$out"/*.jpg; do
  n=${f%.jpg}
  # djpeg exits with 2 after warnings (a truncated or damaged file) and still
  # writes the whole picture.
  rc=0
  djpeg -grayscale -pnm -outfile "$n.gray.pgm" "$f" 2>"$tmp/err" || rc=$?
  if [[ $rc -eq 1 ]]; then
    rm -f "$n.gray.pgm"
    head -n 1 "$tmp/err" >"$n.err"
    continue
  fi
  djpeg -pnm -outfile "$n.color.pnm" "$f" 2>/dev/null || [[ $? -eq 2 ]]
done
for name in testorig own-444 own-gray own-progressive own-truncated-progressive; do
  for n in 2 4 8; do
    djpeg -grayscale -scale 1/$n -pnm -outfile "$out/$name.gray-$n.pgm" "$out/$name.jpg" \
      2>/dev/null || [[ $? -eq 2 ]]
  done
done
ls -l "$out"
