// SPDX-License-Identifier: MIT
#include "support/BitmapFixtures.h"

#include <utility>

namespace gq {

// Each channel is a byte, so it is widened to int to print as a number rather than as a character.
void PrintTo(const Rgb& c, std::ostream* os) {
  *os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

void PrintTo(BitmapFault fault, std::ostream* os) {
  using F = BitmapFault;
  // Any fault missing from this table falls through the loop and is printed by its numeric value.
  static const std::pair<F, const char*> kNames[] = {
      {F::Signature, "Signature"},
      {F::HeaderSize, "HeaderSize"},
      {F::Planes, "Planes"},
      {F::Depth, "Depth"},
      {F::Compression, "Compression"},
      {F::CompressionDepth, "CompressionDepth"},
      {F::Dimensions, "Dimensions"},
      {F::RleTopDown, "RleTopDown"},
      {F::IconHeight, "IconHeight"},
      {F::PixelCap, "PixelCap"},
      {F::ColourCount, "ColourCount"},
      {F::PixelsInsideHeaders, "PixelsInsideHeaders"},
      {F::OffsetOverflow, "OffsetOverflow"},
      {F::FileHeaderCut, "FileHeaderCut"},
      {F::InfoHeaderCut, "InfoHeaderCut"},
      {F::MasksCut, "MasksCut"},
      {F::ColourTableCut, "ColourTableCut"},
  };
  for (const auto& [f, name] : kNames) {
    if (f == fault) {
      *os << name;
      return;
    }
  }
  *os << "BitmapFault " << static_cast<int>(fault);
}

}  // namespace gq

namespace gq::test {

// Width comes from the first row, and every other row is read up to that width. No rows give an
// empty result. Each row is padded to a multiple of 32 bits: for example, 3 pixels at 24 bits is
// 72 bits, (72 + 31) / 32 = 3 words, so the stride is 12 bytes.
Bytes PackRows(unsigned bits, const std::vector<std::vector<std::uint32_t>>& rows, bool top_down) {
  const std::size_t w = rows.empty() ? 0 : rows[0].size();
  const std::size_t stride = (w * bits + 31) / 32 * 4;
  Bytes out(stride * rows.size());
  for (std::size_t s = 0; s < rows.size(); ++s) {
    // Stored row s is given row s when top_down; otherwise it is counted from the bottom, so the
    // last given row is stored first.
    const auto& row = rows[top_down ? s : rows.size() - 1 - s];
    std::uint8_t* at = out.data() + s * stride;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t v = row[x];
      if (bits < 8) {
        // Below 8 bits, pixels are ORed into the zero-filled row with the first pixel in the high
        // bits. At 4 bits, x = 0 shifts by 4 into the high nibble of byte 0, and x = 1 shifts by 0
        // into its low nibble.
        at[x * bits / 8] |= v << (8 - bits - x * bits % 8);
      } else {
        // From 8 bits up, the value is written low byte first, which is how 0xRRGGBB at 24 bits
        // comes out as B, G, R.
        for (unsigned k = 0; k < bits / 8; ++k) at[x * bits / 8 + k] = (v >> (8 * k)) & 0xFF;
      }
    }
  }
  return out;
}

// The header starts zeroed at header_size bytes. A 12-byte header holds 16-bit sides and 3-byte
// colour entries; every other size holds 32-bit sides and 4-byte entries. The planes field is
// always 1.
Bytes DibHead(const DibFields& s) {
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
  // Compression, image size, both resolutions and the colour count exist only in headers of at
  // least 40 bytes.
  if (s.header_size >= 40) {
    Put32(b, 16, s.compression);
    Put32(b, 20, s.image_size);
    Put32(b, 24, static_cast<std::uint32_t>(s.pixels_per_metre));
    Put32(b, 28, static_cast<std::uint32_t>(s.pixels_per_metre));
    Put32(b, 32, s.colors_used.value_or(static_cast<std::uint32_t>(s.palette.size())));
  }
  // With a header of 52 bytes or more, the masks sit inside it from offset 40. With a smaller
  // header, each mask is appended after it.
  for (std::size_t i = 0; i < s.masks.size(); ++i) {
    if (s.header_size >= 52) {
      Put32(b, 40 + 4 * i, s.masks[i]);
    } else {
      b.resize(b.size() + 4);
      Put32(b, b.size() - 4, s.masks[i]);
    }
  }
  // The colour table follows the masks, each entry as B, G, R, plus a zero byte when entries are 4
  // bytes.
  for (const Rgb& c : s.palette) {
    b.insert(b.end(), {c.b, c.g, c.r});
    if (entry == 4) b.push_back(0);
  }
  return b;
}

Bytes Dib(const DibFields& s) {
  Bytes b = DibHead(s);
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

// The 14 file-header bytes start zeroed, so the reserved fields stay zero. An offset beyond the
// head pads it with zeros. An offset below the head's end is written as given, and nothing is
// removed.
Bytes BmpFileHead(const DibFields& s, std::uint64_t pixel_bytes,
                  std::optional<std::uint32_t> pixel_offset) {
  Bytes b(14);
  b[0] = 'B';
  b[1] = 'M';
  const Bytes head = DibHead(s);
  b.insert(b.end(), head.begin(), head.end());
  const std::uint32_t offset = pixel_offset.value_or(static_cast<std::uint32_t>(b.size()));
  if (offset > b.size()) b.resize(offset);
  // The file size counts the padded head plus pixel_bytes. For a 40-byte header with 256 colours,
  // that is 14 + 40 + 1024 = 1078 bytes before the pixels.
  Put32(b, 2, static_cast<std::uint32_t>(b.size() + pixel_bytes));
  Put32(b, 10, offset);
  return b;
}

Bytes BmpFile(const DibFields& s, std::optional<std::uint32_t> pixel_offset) {
  Bytes b = BmpFileHead(s, s.pixels.size(), pixel_offset);
  b.insert(b.end(), s.pixels.begin(), s.pixels.end());
  return b;
}

std::vector<Rgb> GrayRamp() {
  std::vector<Rgb> p;
  for (int i = 0; i < 256; ++i) p.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  return p;
}

// rows must not be empty, since the width is read from rows[0]. A top-down picture gets a negative
// height, matching the row order PackRows was given.
DibFields Indexed8Fields(const std::vector<std::vector<std::uint8_t>>& rows, bool top_down,
                         std::vector<Rgb> palette) {
  DibFields s;
  s.width = static_cast<std::int32_t>(rows[0].size());
  s.height = static_cast<std::int32_t>(rows.size()) * (top_down ? -1 : 1);
  s.bits = 8;
  s.palette = std::move(palette);
  std::vector<std::vector<std::uint32_t>> values;
  // The byte indices are widened to 32-bit values because PackRows takes those.
  for (const auto& row : rows) values.emplace_back(row.begin(), row.end());
  s.pixels = PackRows(8, values, top_down);
  return s;
}

// Rows are always stored bottom-up here, and no palette is set.
DibFields Rgb24Fields(const std::vector<std::vector<std::uint32_t>>& rows) {
  DibFields s;
  s.width = static_cast<std::int32_t>(rows[0].size());
  s.height = static_cast<std::int32_t>(rows.size());
  s.bits = 24;
  s.pixels = PackRows(24, rows);
  return s;
}

DibFields WithSizeAndResolution(DibFields s) {
  s.image_size = static_cast<std::uint32_t>(s.pixels.size());
  // 2835 pixels per metre is 72 per inch (72 / 0.0254 ≈ 2834.6).
  s.pixels_per_metre = 2835;
  return s;
}

}  // namespace gq::test
