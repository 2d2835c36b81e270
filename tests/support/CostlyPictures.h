// SPDX-License-Identifier: MIT
// Small files that claim far more than they hold, made in code for the
// tests of the readers' budget and for the benchmark of what they cost.
// Without gtest: a file that cannot be made aborts.
#pragma once

#include <cstdint>
#include <vector>

namespace gq::test {

// An 8-bit gray PNG of width x height pixels, all black, its rows deflated
// in one stream: a million rows of one pixel take about 2 KB.
std::vector<std::uint8_t> BlackPng(std::uint32_t width, std::uint32_t height);

// The same picture in 8-bit RGB or gray, interlaced (Adam7) or not: its
// rows, of every pass, are all zero, so the file stays small whatever the
// width: 2^28 x 1 RGB interlaced is about 780 KB.
std::vector<std::uint8_t> BlackPngOf(std::uint32_t width, std::uint32_t height, bool rgb,
                                     bool interlaced);

// An RLE8 bitmap of width x height (bottom-up) over a palette of two
// entries: a tall one is all black, written with deltas of 255 rows; a wide
// one begins with runs of 255 pixels, black and white in turn, over its
// first 1000 bytes of data, and ends its stream there.
std::vector<std::uint8_t> RleBitmap(std::int32_t width, std::int32_t height);

// An icon of one 32-bit image of width x height pixels (its stored height
// twice that), cut to the given size of file: what is missing reads as 0.
std::vector<std::uint8_t> CutIcon(std::int32_t width, std::int32_t height, std::size_t bytes);

// A lossless WebP of side x side pixels, opaque white but for one
// transparent pixel at its top left, encoded by libwebp.
std::vector<std::uint8_t> WebpWithOneTransparentPixel(int side);

// A little-endian gray TIFF of width x height with samples of 16 bits a
// pixel in one-row deflate strips that all point at the same blob: the
// inflated rows of a row of zeros. The file stays small however many
// samples and rows it claims.
std::vector<std::uint8_t> TiffSharingOneStrip(std::uint32_t width, std::uint32_t height,
                                              std::uint16_t samples);

// A little-endian 8-bit gray TIFF in one-row deflate strips: strip y is
// stored once per row of `rows`, and holds rows[order[y]] (at least two
// strips).
std::vector<std::uint8_t> TiffOfStoredRows(const std::vector<std::vector<std::uint8_t>>& rows,
                                           const std::vector<std::uint32_t>& order);

// A little-endian 8-bit gray TIFF of width x height in tiles of tile x tile
// pixels, every tile pointing at the same deflated blob of zeros: 16384
// squared in tiles of 16 is a million tiles in a file of 8 MB, the tables
// of offsets and byte counts.
// An orientation other than 1 (top left) is written as its tag; graded,
// row r of every tile as stored is of gray r modulo 256 instead of black.
std::vector<std::uint8_t> TiledTiff(std::uint32_t width, std::uint32_t height, std::uint32_t tile,
                                    std::uint16_t orientation = 1, bool graded = false);

// A GIF of a screen of width x height pixels with one frame of frame x
// frame pixels at its top left, all of entry 1, and a global table of all
// 256 entries (entry i is gray i): the screen outside the frame has no
// free entry for its white.
std::vector<std::uint8_t> GifOnLargeScreen(std::uint16_t width, std::uint16_t height,
                                           std::uint16_t frame);

// A progressive JPEG of width x height, photo-like gray, written by libjpeg
// with its simple progression.
std::vector<std::uint8_t> ProgressiveJpeg(std::uint32_t width, std::uint32_t height);

// A progressive JPEG of width x height in colour with arithmetic coding,
// photo-like, its frame header then claiming claimed x claimed pixels: the
// scans end long before the picture does, and libjpeg decodes the rest as
// it decodes a truncated file.
std::vector<std::uint8_t> ArithmeticJpegClaiming(std::uint32_t width, std::uint32_t height,
                                                 std::uint16_t claimed);

// The JPEG with its frame header claiming width x height and its last scan
// repeated copies times: libjpeg only warns about such a progression and
// would decode every copy.
std::vector<std::uint8_t> JpegWithRepeatedLastScan(const std::vector<std::uint8_t>& jpeg,
                                                   std::uint16_t width, std::uint16_t height,
                                                   int copies);

// An animated WebP whose VP8X canvas claims width x height.
std::vector<std::uint8_t> WebpCanvas(std::vector<std::uint8_t> webp, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace gq::test
