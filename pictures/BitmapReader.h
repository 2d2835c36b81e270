// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/Picture.h"
#include "platform/ByteSource.h"
#include "platform/Exceptions.h"

namespace gq {

// The check that refused a bitmap. The user sees only the message of the
// exception; the reason is for the program and its tests.
enum class BitmapFault {
  // Raised as EInvalidBitmap, "Bitmap ist ungültig":
  Signature,            // the file does not begin with "BM"
  HeaderSize,           // an info header size other than those read
  Planes,               // a plane count other than 1
  Depth,                // bits per pixel other than 1, 2, 4, 8, 16, 24 and 32
  Compression,          // JPEG, PNG, OS/2 Huffman or RLE24, or an unknown method
  CompressionDepth,     // RLE8 not at 8 bits, RLE4 not at 4, bit fields not at 16 or 32
  Dimensions,           // a width below 1, a height of 0 or of -2^31
  RleTopDown,           // RLE rows stored top-down
  IconHeight,           // an icon's stored height odd or top-down
  PixelCap,             // more pixels than kMaxPixels
  ColourCount,          // more than 256 colours declared at 8 bits or fewer
  PixelsInsideHeaders,  // pixel data said to begin before the colour table ends
  OffsetOverflow,       // an offset beyond 64 bits
  // Raised as EBitmapCut, "Stream-Lesefehler":
  FileHeaderCut,   // shorter than the file header
  InfoHeaderCut,   // ends inside the info header
  MasksCut,        // ends inside the bit-field masks after the info header
  ColourTableCut,  // ends inside the colour table
};

// A bitmap that is not one we read.
class EInvalidBitmap : public EInvalidGraphic {
 public:
  explicit EInvalidBitmap(BitmapFault fault)
      : EInvalidGraphic(msg::kInvalidBitmap), fault_(fault) {}
  BitmapFault Fault() const { return fault_; }

 private:
  BitmapFault fault_;
};

// A bitmap shorter than its headers or colour table.
class EBitmapCut : public EReadError {
 public:
  explicit EBitmapCut(BitmapFault fault) : fault_(fault) {}
  BitmapFault Fault() const { return fault_; }

 private:
  BitmapFault fault_;
};

// Reads a Windows bitmap file: info headers of 12 and 16/64 (OS/2), 40, 52,
// 56, 108 and 124 bytes; 1, 2, 4, 8, 16, 24 and 32 bits per pixel;
// uncompressed, RLE8, RLE4 and bit fields. Depths up to 8 bits give an
// Indexed8 bitmap (palette entries the file lacks are black), deeper ones
// Rgb24. An empty (0-byte) source is an empty bitmap. Raises EInvalidBitmap
// "Bitmap ist ungültig" for a file that is not a bitmap we read, EBitmapCut
// "Stream-Lesefehler" for one shorter than its headers or colour table, both
// with the reason.
// Pixel data cut short reads as 0 (index 0 for a paletted picture, black
// for a deeper one); the pixels an RLE stream skips or leaves out are index 0.
// What a bitmap file lacked that ReadBitmap made up for.
struct BitmapShortfall {
  // Rows that are missing from the pixel data, or cut short, and so read
  // wholly or partly as 0.
  std::int64_t missing_rows = 0;
};
Bitmap ReadBitmap(ByteSource& source, BitmapShortfall* shortfall = nullptr);

// The graphic of the kind "bmp", with a warning when rows are missing;
// decoded straight to the scaled size when the wish scales it (see
// ReducingRows).
std::unique_ptr<Graphic> ReadBitmapGraphic(ByteSource& source, const ScaleWish& wish = {});

// Where a device-independent bitmap (info header, masks, colour table,
// pixels) lies in a source; its data ends with the source.
struct DibPlace {
  std::uint64_t header = 0;  // first byte of the info header
  // First byte of the pixel data as a file header gives it; without one the
  // pixels follow the colour table.
  std::optional<std::uint64_t> pixels;
  // The stored height counts the picture twice: an icon's colour image
  // followed by its AND mask.
  bool icon = false;
  // Also deliver the alpha channel of 32-bit pixels.
  bool want_alpha = false;
  // A picture that is not an icon, and that the wish scales, is decoded
  // straight to the scaled size: Dib::reduced instead of the bitmap.
  ScaleWish wish;
};

struct Dib {
  Bitmap bitmap;
  PixelSize size;  // of the picture, also when it is reduced
  std::optional<ReducedPicture> reduced;
  bool compressed = false;  // RLE8 or RLE4
  // First byte after the uncompressed pixel data: an icon's AND mask.
  std::uint64_t pixel_end = 0;
  // With want_alpha and 32 bits per pixel: one alpha byte per pixel, rows
  // top first (empty otherwise).
  std::vector<std::uint8_t> alpha;
  // Rows the pixel data lacks in whole or in part.
  std::int64_t missing_rows = 0;
};

// Decodes the bitmap at place, with the messages of ReadBitmap.
Dib ReadDib(ByteSource& source, const DibPlace& place);

// Bytes of a source read through a block of kBlock bytes, so that many small
// reads cost few: bytes past the source's end read as 0.
class BlockReader {
 public:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  explicit BlockReader(ByteSource& source) : source_(source), size_(source.Size()) {}
  // n bytes (at most kBlock) at offset into out; returns how many of them
  // the source holds.
  std::size_t Read(std::uint64_t offset, std::size_t n, std::uint8_t* out);

 private:
  ByteSource& source_;
  std::uint64_t size_;
  std::vector<std::uint8_t> block_;
  std::uint64_t block_at_ = 0;
};

// The uncompressed pixel data of the bitmap at place, read a part of a
// stored row at a time, as often as a reader wants to pass over it (an
// icon reader over its alpha, then over its colours): no bitmap is made.
// The header, the colour table and their messages as ReadDib's.
class DibRows {
 public:
  // Parts begin at a multiple of kAlign pixels.
  static constexpr std::int32_t kAlign = 8;
  DibRows(ByteSource& source, const DibPlace& place);
  ~DibRows();
  PixelSize Size() const;
  // Palette indices (bits <= 8) or RGB, as ReadDib's bitmap holds them.
  Bitmap::Format PixelFormat() const;
  const Bitmap::Palette& Palette() const;
  bool Compressed() const;  // RLE, which this does not read
  bool HasAlpha() const;    // 32 bits a pixel
  // First byte after the pixel data: an icon's AND mask.
  std::uint64_t PixelEnd() const;
  // Rows the pixel data lacks in whole or in part, as ReadDib counts them.
  std::int64_t MissingRows() const;
  // Pixels x0 (a multiple of kAlign) to x0 + count - 1 of the stored row
  // `stored` (0 the first stored: the bottom one), 1 or 3 bytes a pixel,
  // and with alpha given their alpha bytes (32 bits a pixel). Pixels the
  // file lacks read as 0. Returns how many pixels from x0 on the file
  // holds whole.
  std::int32_t Read(std::int32_t stored, std::int32_t x0, std::int32_t count, std::uint8_t* pixels,
                    std::uint8_t* alpha = nullptr);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace gq
