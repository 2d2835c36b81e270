// SPDX-License-Identifier: MIT
#include "platform/BitmapReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Exceptions.h"

namespace gq {

namespace {

// Little-endian reads, the byte order in which the bitmap headers store their fields.
std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
// The last byte is widened before its shift, so that a byte of 0x80 or more is not shifted into
// the sign bit of an int.
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
// The bits are taken as they stand: bytes FF FF FF FF read as -1, which lets a negative height
// mark a top-down picture.
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

[[noreturn]] void Invalid() { throw EInvalidGraphic(msg::kInvalidBitmap); }

constexpr std::size_t kFileHeaderSize = 14;

}  // namespace

// Only uncompressed 8-bit palette bitmaps with the 40-byte info header are accepted.
Bitmap ReadBitmap(ByteSource& source) {
  const std::uint64_t file_size = source.Size();
  if (file_size == 0) return Bitmap();

  // The 14-byte file header and the info header's size field are read together, so the header kind
  // is known before the rest is read; a file shorter than 18 bytes raises EReadError from
  // ReadExact.
  std::uint8_t fh[kFileHeaderSize + 4];
  source.ReadExact(0, fh, sizeof fh);
  if (fh[0] != 'B' || fh[1] != 'M') Invalid();
  const std::uint32_t pixel_offset = U32(fh + 10);
  const std::uint32_t header_size = U32(fh + 14);
  if (header_size != 40) Invalid();

  std::uint8_t ih[40];
  source.ReadExact(kFileHeaderSize, ih, sizeof ih);
  const std::int32_t width = S32(ih + 4);
  const std::int32_t raw_height = S32(ih + 8);
  const std::uint32_t planes = U16(ih + 12);
  const std::uint32_t bit_count = U16(ih + 14);
  const std::uint32_t compression = U32(ih + 16);
  const std::uint32_t colors_used = U32(ih + 32);

  // Every field is checked before anything is allocated.
  if (planes != 1 || bit_count != 8 || compression != 0) Invalid();
  // INT32_MIN is refused because negating it would overflow int32.
  if (width <= 0 || raw_height == 0 || raw_height == INT32_MIN) Invalid();
  const bool top_down = raw_height < 0;
  const std::int32_t height = top_down ? -raw_height : raw_height;
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  // Both factors are below 2^31, so the product cannot overflow 64 bits, and the cap is checked
  // before the bitmap is allocated.
  if (pixels > kMaxPixels) Invalid();
  if (colors_used > 256) Invalid();
  // A count of 0 means a full table of 256 entries; 16 entries read 64 bytes starting at offset
  // 54, right after the info header.
  const std::uint32_t palette_entries = colors_used ? colors_used : 256;

  std::vector<std::uint8_t> raw_palette(std::size_t{4} * palette_entries);
  source.ReadExact(kFileHeaderSize + header_size, raw_palette.data(), raw_palette.size());
  Bitmap::Palette palette{};
  for (std::uint32_t i = 0; i < palette_entries; ++i) {
    // Each table entry is stored as blue, green, red and a fourth byte, and is rebuilt in reverse
    // order without the fourth byte; entries past palette_entries stay zero.
    palette[i] = {raw_palette[4 * i + 2], raw_palette[4 * i + 1], raw_palette[4 * i]};
  }

  Bitmap bmp = Bitmap::Indexed(width, height, palette);
  // Each stored row is padded to a multiple of 4 bytes: width 5 gives stride 8.
  const std::uint64_t stride = (std::uint64_t(width) + 3) / 4 * 4;

  // Rows are read in blocks so that narrow pictures need few reads; rows the
  // file lacks stay 0.
  const std::uint64_t rows_per_block = std::max<std::uint64_t>(1, (1u << 20) / stride);
  // A block is about 1 MiB of whole rows, so stride 8 gives 131072 rows per block; a row wider
  // than 1 MiB gets a block of one row.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(rows_per_block * stride));
  for (std::uint64_t first = 0; first < std::uint64_t(height); first += rows_per_block) {
    std::uint64_t rows = std::min<std::uint64_t>(rows_per_block, height - first);
    std::uint64_t offset = pixel_offset + first * stride;
    // ReadAt returns fewer bytes only at the end of the data, so got tells how much of the block
    // the file holds.
    std::size_t got = offset < file_size ? source.ReadAt(offset, block.data(), rows * stride) : 0;
    for (std::uint64_t r = 0; r < rows; ++r) {
      std::uint64_t start = r * stride;
      if (start >= got) break;
      // A row that is only partly present copies what is there, and never more than width bytes,
      // so the padding is never copied.
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(width, got - start));
      std::int32_t stored = static_cast<std::int32_t>(first + r);
      // Bottom-up files store the last picture row first: with height 3, stored row 0 goes to y 2.
      std::int32_t y = top_down ? stored : height - 1 - stored;
      std::memcpy(bmp.ScanLine(y), block.data() + start, n);
    }
  }
  return bmp;
}

}  // namespace gq
