// SPDX-License-Identifier: MIT
// Bitmap files and icon images built in code: the one builder of bitmap
// files for the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/BitmapReader.h"

namespace gq {
// Colours in test failures as (r, g, b).
void PrintTo(const Rgb& c, std::ostream* os);

// Reasons of refusal in test failures by name.
void PrintTo(BitmapFault fault, std::ostream* os);
}  // namespace gq

namespace gq::test {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// Stored pixel rows: rows of pixel values given top first, packed at `bits`
// per pixel (24 bits: 0xRRGGBB stored as B, G, R), each row padded to four
// bytes, bottom row first unless top_down.
Bytes PackRows(unsigned bits, const std::vector<std::vector<std::uint32_t>>& rows,
               bool top_down = false);

struct DibFields {
  std::uint32_t header_size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;  // negative: rows stored top-down
  std::uint32_t bits = 8;
  std::uint32_t compression = 0;
  std::vector<Rgb> palette;
  std::optional<std::uint32_t> colors_used;  // written as palette.size() when not given
  std::vector<std::uint32_t> masks;          // after a 40-byte header, inside a larger one
  Bytes pixels;                              // as stored
  // Fields the reader does not use, as some programs fill them in.
  std::uint32_t image_size = 0;
  std::int32_t pixels_per_metre = 0;  // both resolutions
};

// Info header, masks and colour table: everything of a DIB before its pixels.
Bytes DibHead(const DibFields& s);

Bytes Dib(const DibFields& s);

// Everything of a bitmap file before its pixels: the file header, the DIB's
// head and zeros up to pixel_offset (by default the pixels follow the colour
// table). The file size it gives counts pixel_bytes more, the pixels that
// follow; s.pixels is not used.
Bytes BmpFileHead(const DibFields& s, std::uint64_t pixel_bytes,
                  std::optional<std::uint32_t> pixel_offset = {});

// A bitmap file: file header, the DIB's head, then its pixels at
// pixel_offset (by default right after the colour table).
Bytes BmpFile(const DibFields& s, std::optional<std::uint32_t> pixel_offset = {});

// The 256 grays: index i is (i, i, i).
std::vector<Rgb> GrayRamp();

// An uncompressed 8-bit picture with a 40-byte header, rows of palette
// indices given top first.
DibFields Indexed8Fields(const std::vector<std::vector<std::uint8_t>>& rows, bool top_down = false,
                         std::vector<Rgb> palette = GrayRamp());

// An uncompressed 24-bit picture, rows of 0xRRGGBB given top first.
DibFields Rgb24Fields(const std::vector<std::vector<std::uint32_t>>& rows);

// The fields a paint program fills in beyond those needed: the size of the
// pixel data and a resolution of 72 dpi.
DibFields WithSizeAndResolution(DibFields s);

}  // namespace gq::test
