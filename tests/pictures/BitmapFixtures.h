// SPDX-License-Identifier: MIT
// Small bitmap files and icon images built in code.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "pictures/Bitmap.h"

namespace gq {
// Colours in test failures as (r, g, b).
inline void PrintTo(const Rgb& c, std::ostream* os) {
  *os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}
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
inline Bytes PackRows(unsigned bits, const std::vector<std::vector<std::uint32_t>>& rows,
                      bool top_down = false) {
  const std::size_t w = rows.empty() ? 0 : rows[0].size();
  const std::size_t stride = (w * bits + 31) / 32 * 4;
  Bytes out(stride * rows.size());
  for (std::size_t s = 0; s < rows.size(); ++s) {
    const auto& row = rows[top_down ? s : rows.size() - 1 - s];
    std::uint8_t* at = out.data() + s * stride;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t v = row[x];
      if (bits < 8) {
        at[x * bits / 8] |= v << (8 - bits - x * bits % 8);
      } else {
        for (unsigned k = 0; k < bits / 8; ++k) at[x * bits / 8 + k] = (v >> (8 * k)) & 0xFF;
      }
    }
  }
  return out;
}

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
};

// Info header, masks and colour table: everything of a DIB before its pixels.
inline Bytes DibHead(const DibFields& s) {
  Bytes b(s.header_size);
  Put32(b, 0, s.header_size);
  const std::size_t entry = s.header_size == 12 ? 3 : 4;
  if (s.header_size == 12) {
    Put16(b, 4, static_cast<std::uint32_t>(s.width));
    Put16(b, 6, static_cast<std::uint32_t>(s.height));
    Put16(b, 8, 1);
    Put16(b, 10, s.bits);
  } else {
    Put32(b, 4, static_cast<std::uint32_t>(s.width));
    Put32(b, 8, static_cast<std::uint32_t>(s.height));
    Put16(b, 12, 1);
    Put16(b, 14, s.bits);
  }
  if (s.header_size >= 40) {
    Put32(b, 16, s.compression);
    Put32(b, 32, s.colors_used.value_or(static_cast<std::uint32_t>(s.palette.size())));
  }
  for (std::size_t i = 0; i < s.masks.size(); ++i) {
    if (s.header_size >= 52) {
      Put32(b, 40 + 4 * i, s.masks[i]);
    } else {
      b.resize(b.size() + 4);
      Put32(b, b.size() - 4, s.masks[i]);
    }
  }
  for (const Rgb& c : s.palette) {
    b.insert(b.end(), {c.b, c.g, c.r});
    if (entry == 4) b.push_back(0);
  }
  return b;
}

inline Bytes Dib(const DibFields& s) {
  Bytes b = DibHead(s);
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// A bitmap file: file header, the DIB's head, then its pixels at
// pixel_offset (by default right after the colour table).
inline Bytes BmpFile(const DibFields& s, std::optional<std::uint32_t> pixel_offset = {}) {
  Bytes b(14);
  b[0] = 'B';
  b[1] = 'M';
  const Bytes head = DibHead(s);
  b.insert(b.end(), head.begin(), head.end());
  const std::uint32_t offset = pixel_offset.value_or(static_cast<std::uint32_t>(b.size()));
  if (offset > b.size()) b.resize(offset);
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  Put32(b, 2, static_cast<std::uint32_t>(b.size()));
  Put32(b, 10, offset);
  return b;
}

}  // namespace gq::test
