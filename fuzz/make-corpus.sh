#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
# tiny files of each kind, drawn here, and for PNG, WebP, TIFF and GIF a few
# of the test files (tools/make-picture-fixtures.sh), one of each layout the
# readers tell apart; beside them a few small inputs that fuzzing runs found
# to reach code the seeds do not (found-*). Needs python3, cjpeg and a C
# compiler with libjpeg (for the CMYK seed, which cjpeg cannot write).
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The inputs a fuzzing run found (found-*) are kept; the seeds drawn here
# are written anew.
find corpus -type f ! -name 'found-*' -delete 2>/dev/null || true
mkdir -p corpus/bitmap corpus/jpeg corpus/text corpus/int_convert
mkdir -p corpus/png corpus/webp corpus/tiff corpus/gif

python3 - <<'PY'
import struct

def bmp(name, w, h, bpp, rows, palette=(), compression=0, header=40, masks=None,
        top_down=False, data=None):
    """rows: top first, each a bytes object already packed for the depth."""
    if data is None:
        stride = (w * bpp + 31) // 32 * 4
        order = rows if top_down else rows[::-1]
        data = b''.join(r.ljust(stride, b'\0') for r in order)
    if header == 12:
        info = struct.pack('<IHHHH', 12, w, h, 1, bpp)
        pal = b''.join(bytes((b, g, r)) for r, g, b in palette)
    else:
        info = struct.pack('<IiiHHIIiiII', header, w, -h if top_down else h, 1, bpp,
                           compression, len(data), 2835, 2835, len(palette), 0)
        if header >= 52:
            info += struct.pack('<III', *masks[:3])
        if header >= 56:
            info += struct.pack('<I', masks[3])
        info = info.ljust(header, b'\0')
        if header == 40 and masks:
            info += struct.pack('<III', *masks[:3])
        pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    off = 14 + len(info) + len(pal)
    head = b'BM' + struct.pack('<IHHI', off + len(data), 0, 0, off)
    open('corpus/bitmap/' + name, 'wb').write(head + info + pal + data)

grays = [(i, i, i) for i in range(256)]
bmp('gray8.bmp', 3, 2, 8, [bytes([0, 128, 255]), bytes([10, 20, 30])], grays)
bmp('gray8-topdown.bmp', 3, 2, 8, [bytes([0, 128, 255]), bytes([10, 20, 30])], grays,
    top_down=True)
bmp('pal1.bmp', 9, 2, 1, [bytes([0b10101010, 0b10000000]), bytes([0xFF, 0])],
    [(0, 0, 0), (255, 255, 255)])
bmp('os2-pal4.bmp', 3, 2, 4, [bytes([0x01, 0x20]), bytes([0x33, 0x30])],
    [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)], header=12)
bmp('rgb24.bmp', 2, 2, 24, [bytes([0, 0, 255, 0, 255, 0]), bytes([255, 0, 0, 9, 9, 9])])
# RLE8: a run, an absolute run, a delta, end of line, end of picture.
bmp('rle8.bmp', 6, 3, 8, None, grays[:16], compression=1,
    data=bytes([3, 5, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 1, 1, 2, 7, 0, 1]))
bmp('rle4.bmp', 5, 2, 4, None, grays[:16:1], compression=2,
    data=bytes([5, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1]))
bmp('rgb565-bitfields.bmp', 2, 2, 16,
    [struct.pack('<HH', 0xF800, 0x07E0), struct.pack('<HH', 0x001F, 0xFFFF)],
    compression=3, masks=(0xF800, 0x07E0, 0x001F))
bmp('argb32-v5.bmp', 2, 1, 32, [struct.pack('<II', 0x80FF0000, 0xFF00FF00)],
    compression=3, header=124, masks=(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000))
open('corpus/bitmap/empty.bmp', 'wb').close()

texts = {
    'crlf.txt': b'Ein Text\r\nmit zwei Zeilen\r\n',
    'mixed-breaks.txt': b'a\rb\nc\r\n\r\n  d  \n',
    'utf8-mark.txt': '\ufeffGr\u00fc\u00dfe \u20ac'.encode('utf-8'),
    'utf8.txt': 'na\u00efve caf\u00e9\n'.encode('utf-8'),
    'cp1252.txt': b'Stra\xdfe \x80 \x81\r\n',
    'blank.txt': b' \t \r\n\r\n \x01',
    'zero-byte.txt': b'vorher\x00nachher',
    'utf16-le.txt': '\ufeff\u039a\u03b1\u03bb\u03b7\u00a0\u4f60\u597d\r\n\U0001f44d\U0001f3fd\n'
                    .encode('utf-16-le'),
    'utf16-be.txt': '\ufeffe\u0301 \U0001f1e9\U0001f1ea \u3000\u00df\x00tail'.encode('utf-16-be'),
    'clusters.txt': '\u00a0\u0645\u0631\u062d\u0628\u0627 \U0001f468\u200d\U0001f469 \u01f0\u0130\n'
                    .encode('utf-8'),
}
for name, data in texts.items():
    open('corpus/text/' + name, 'wb').write(data)

ints = ['12', '  -42', '$FFFFFFFF', '0x7fffffff', '-2147483648', '2147483648', '+x1F',
        '', ' 1 ', '-0X80000000', '000000000012', '$100000000']
for i, s in enumerate(ints):
    open('corpus/int_convert/%02d.txt' % i, 'wb').write(s.encode())

# A 13 x 9 picture for the JPEG seeds.
w, h = 13, 9
px = bytes(v for y in range(h) for x in range(w) for v in (x * 19, y * 28, (x * y * 7) % 256))
open('corpus/seed.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + px)
PY

enc() { cjpeg "${@:2}" corpus/seed.ppm >"corpus/jpeg/$1.jpg"; }
enc baseline -quality 60
enc gray -grayscale
enc progressive -progressive
enc arith-progressive -arithmetic -progressive
enc restart -restart 1 -sample 1x1
rm corpus/seed.ppm

cat >"$tmp/cmyk.c" <<'C'
#include <stdio.h>
#include <jpeglib.h>
/* An 8 x 8 CMYK (argv[2] = "ycck": YCCK) file with Adobe's inverted channels. */
int main(int argc, char** argv) {
  struct jpeg_compress_struct c;
  struct jpeg_error_mgr e;
  FILE* f = fopen(argv[1], "wb");
  JSAMPLE row[8 * 4];
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, argc > 2 ? JCS_YCCK : JCS_CMYK);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < 8) {
    JSAMPROW p = row;
    for (int i = 0; i < 32; ++i) row[i] = (JSAMPLE)(255 - (i * 8 + c.next_scanline * 30) % 256);
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  fclose(f);
  return 0;
}
C
cc -o "$tmp/cmyk" "$tmp/cmyk.c" -ljpeg
"$tmp/cmyk" corpus/jpeg/cmyk.jpg
"$tmp/cmyk" corpus/jpeg/ycck.jpg ycck
data=../tests/data
for f in basn0g01 basn3p04 basi6a08 basn4a16 tbrn2c08 s01i3p01; do
  cp "$data/pngsuite/png/$f.png" corpus/png/
done
for f in lossy-rgb lossless-alpha lossless-palette animated; do
  cp "$data/pictures/webp/$f.webp" corpus/webp/
done
for f in gray4-packbits bilevel-miniswhite-g4 palette8 rgb16-bigendian rgba8-associated \
         rgb8-tiled rgba8-planes multipage; do
  cp "$data/pictures/tiff/$f.tif" corpus/tiff/
done
for f in palette transparent interlaced animated offset-frame; do
  cp "$data/pictures/gif/$f.gif" corpus/gif/
done
# Small files of pictures narrower or wider than any photograph, which a
# run that scales them once took minutes over (tests/support/CostlyPictures).
costly() {
python3 - <<'PY'
import struct, zlib

def rle8(name, w, h, data):
    pixels = 14 + 40 + 8
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 1, len(data), 2835, 2835, 2, 0)
    head = b'BM' + struct.pack('<IHHI', pixels + len(data), 0, 0, pixels)
    open(name, 'wb').write(head + info + bytes([0, 0, 0, 0, 255, 255, 255, 0]) + data)

# One pixel wide, 2^20 tall: deltas of 255 rows.
rle8('corpus/bitmap/costly-rle8-tall.bmp', 1, 1 << 20,
     b'\0\2\0\xff' * ((1 << 20) // 255 + 1) + b'\0\1')

def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + \
        struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)

# An 8-bit gray PNG of one column of 300,000 black rows.
rows = zlib.compress(b'\0' * (2 * 300000), 9)
open('corpus/png/costly-tall.png', 'wb').write(
    b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 300000, 8, 0, 0, 0, 0)) +
    chunk(b'IDAT', rows) + chunk(b'IEND', b''))
PY
}
costly

ls -l corpus/*
