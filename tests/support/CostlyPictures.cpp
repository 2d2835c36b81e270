// SPDX-License-Identifier: MIT
#include "support/CostlyPictures.h"

#include <zlib.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
#include <webp/encode.h>

namespace gq::test {

namespace {

// Any failure while building a fixture ends the process at once, instead of handing a half-built
// picture to a test.
void Require(bool ok) {
  if (!ok) std::abort();
}

void PutLe(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutBe32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

// Overwrites bytes that are already there, so b must already reach at + bytes.
void SetLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// compress2 writes a zlib stream (header, deflate data, checksum) at level 9. compressBound sizes
// the buffer for the worst case, and size is then cut to what was actually written.
std::vector<std::uint8_t> Deflated(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> packed(size);
  Require(compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) ==
          Z_OK);
  packed.resize(size);
  return packed;
}

// The length counts only the data. The CRC covers the type and the data but not the length, which
// is why start is taken after the length is written.
void PngChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& data) {
  PutBe32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBe32(png, static_cast<std::uint32_t>(
                   crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// A TIFF directory entry, in a directory written in ascending tag order.
struct Entry {
  // value holds the field itself when it fits in four bytes, and otherwise the offset of the
  // values. A SHORT value lands in the first two little-endian bytes.
  std::uint16_t tag, type;
  std::uint32_t count, value;
};

// The header's first-directory offset at byte 4 is pointed at the current end, so this must be the
// last thing written. The directory is a 2-byte entry count, 12 bytes per entry, and a zero
// next-directory offset meaning no further directory.
void PutDirectory(std::vector<std::uint8_t>& b, const std::vector<Entry>& entries) {
  SetLe(b, 4, static_cast<std::uint32_t>(b.size()), 4);
  PutLe(b, static_cast<std::uint32_t>(entries.size()), 2);
  for (const Entry& e : entries) {
    PutLe(b, e.tag, 2);
    PutLe(b, e.type, 2);
    PutLe(b, e.count, 4);
    PutLe(b, e.value, 4);
  }
  PutLe(b, 0, 4);
}

// The offset of the marker segment (its 0xFF) of the given marker.
std::size_t Segment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
  // Starts at 2 to step over the start-of-image marker. Coded data stuffs a zero after each 0xFF,
  // so a match is a real marker. If there is no match, the process aborts.
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  std::abort();
}

// n zero bytes through one deflate stream, in pieces of a megabyte.
std::vector<std::uint8_t> DeflatedZeros(std::uint64_t n) {
  // The stream is zero-initialised so zlib uses its default allocator.
  z_stream z{};
  Require(deflateInit(&z, 9) == Z_OK);
  // One megabyte of zeros is fed again and again, so memory grows only with the compressed output.
  // For n of 2.5 MB, the rounds are 1 MB, 1 MB and 0.5 MB. An n of zero runs no rounds and returns
  // no bytes.
  const std::vector<std::uint8_t> piece(std::size_t{1} << 20, 0);
  std::vector<std::uint8_t> data;
  std::vector<std::uint8_t> out(1 << 16);
  for (std::uint64_t done = 0; done < n;) {
    const std::uint64_t bytes = std::min<std::uint64_t>(piece.size(), n - done);
    done += bytes;
    z.next_in = const_cast<Bytef*>(piece.data());
    z.avail_in = static_cast<uInt>(bytes);
    // Only the last piece asks zlib to finish the stream.
    const int flush = done == n ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      status = deflate(&z, flush);
      Require(status != Z_STREAM_ERROR);
      data.insert(data.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  deflateEnd(&z);
  return data;
}

}  // namespace

std::vector<std::uint8_t> BlackPng(std::uint32_t width, std::uint32_t height) {
  return BlackPngOf(width, height, false, false);
}

std::vector<std::uint8_t> BlackPngOf(std::uint32_t width, std::uint32_t height, bool rgb,
                                     bool interlaced) {
  // The fixed eight-byte PNG signature.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBe32(header, width);
  PutBe32(header, height);
  // Bit depth 8, colour type 2 (RGB) or 0 (gray), standard compression and filtering, and the
  // interlace flag.
  header.insert(header.end(), {8, std::uint8_t(rgb ? 2 : 0), 0, 0, std::uint8_t(interlaced)});
  PngChunk(png, "IHDR", header);
  // Every row of every pass is a filter byte and its samples, all zero.
  const std::uint64_t channels = rgb ? 3 : 1;
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  // Interlaced pictures use the seven Adam7 passes, each given as starting column and row plus
  // their steps. Plain pictures use one pass over every pixel.
  const std::vector<Pass> passes =
      interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                 : std::vector<Pass>{{0, 0, 1, 1}};
  std::uint64_t bytes = 0;
  for (const Pass& p : passes) {
    // The columns of a pass are the ceiling of (width − x0) / dx. For width 5 and the pass
    // starting at column 4 with step 8, that is (5 − 4 + 7) / 8 = 1. A pass without columns has no
    // rows, and so no filter bytes.
    const std::uint64_t w = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
    const std::uint64_t h = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
    // Each row is a filter byte plus its samples. A plain 3 × 2 RGB picture gives 2 × (1 + 9) = 20
    // bytes.
    if (w > 0) bytes += h * (1 + w * channels);
  }
  PngChunk(png, "IDAT", DeflatedZeros(bytes));
  PngChunk(png, "IEND", {});
  return png;
}

std::vector<std::uint8_t> RleBitmap(std::int32_t width, std::int32_t height) {
  std::vector<std::uint8_t> data;
  // A delta code (0, 2, dx 0, dy 255) moves 255 rows down, so height / 255 codes, rounded up,
  // cover the column.
  if (width == 1) {
    // Delta codes down the only column, 255 rows at a time.
    for (std::int32_t r = 0; r < height; r += 255) data.insert(data.end(), {0, 2, 0, 255});
  } else {
    // Otherwise the data is runs of 255 pixels alternating between indices 0 and 1, until it
    // reaches 1000 bytes (500 runs). This does not depend on the sides.
    for (int i = 0; data.size() < 1000; ++i) data.insert(data.end(), {255, std::uint8_t(i % 2)});
  }
  data.insert(data.end(), {0, 1});  // end of bitmap
  std::vector<std::uint8_t> b = {'B', 'M'};
  // 14 bytes of file header, 40 of info header, and two 4-byte colour entries.
  const std::uint32_t offset = 14 + 40 + 8;
  PutLe(b, offset + static_cast<std::uint32_t>(data.size()), 4);
  PutLe(b, 0, 4);
  PutLe(b, offset, 4);
  PutLe(b, 40, 4);
  PutLe(b, static_cast<std::uint32_t>(width), 4);
  PutLe(b, static_cast<std::uint32_t>(height), 4);
  PutLe(b, 1, 2);
  PutLe(b, 8, 2);
  PutLe(b, 1, 4);  // RLE8
  PutLe(b, static_cast<std::uint32_t>(data.size()), 4);
  PutLe(b, 2835, 4);
  PutLe(b, 2835, 4);
  // Two colours used, none marked important.
  PutLe(b, 2, 4);
  PutLe(b, 0, 4);
  // Index 0 is black and index 1 is white, stored B, G, R, 0.
  b.insert(b.end(), {0, 0, 0, 0, 255, 255, 255, 0});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<std::uint8_t> CutIcon(std::int32_t width, std::int32_t height, std::size_t bytes) {
  std::vector<std::uint8_t> b;
  // Icon directory: reserved 0, type 1, one image.
  PutLe(b, 0, 2);
  PutLe(b, 1, 2);
  PutLe(b, 1, 2);
  // The entry's sides of a byte each: 0 stands for 256.
  b.insert(b.end(), {std::uint8_t(width), std::uint8_t(height), 0, 0});
  PutLe(b, 1, 2);
  PutLe(b, 32, 2);
  // At 32 bits, a row needs no padding. The one-bit mask row is padded to 32 bits. Width 48 gives
  // 192 + 8 bytes per row, so 48 rows claim 40 + 200 × 48 = 9640 bytes, capped at 32 bits.
  const std::uint64_t stride = std::uint64_t{4} * static_cast<std::uint32_t>(width);
  const std::uint64_t mask = (std::uint64_t{static_cast<std::uint32_t>(width)} + 31) / 32 * 4;
  PutLe(b,
        static_cast<std::uint32_t>(
            std::min<std::uint64_t>(0xFFFFFFFFu, 40 + (stride + mask) * height)),
        4);
  // The image starts at 22: the 6-byte directory header plus one 16-byte entry.
  PutLe(b, 22, 4);
  PutLe(b, 40, 4);
  PutLe(b, static_cast<std::uint32_t>(width), 4);
  // The DIB height is doubled because it counts the colour rows and the mask rows together.
  PutLe(b, static_cast<std::uint32_t>(2 * height), 4);
  PutLe(b, 1, 2);
  PutLe(b, 32, 2);
  for (int i = 0; i < 6; ++i) PutLe(b, 0, 4);
  // bytes must cover the 62 header bytes. The rest up to bytes is filled with 0x80, so any smaller
  // bytes leaves the image shorter than the size its entry claims.
  Require(b.size() <= bytes);
  b.resize(bytes, 0x80);
  return b;
}

std::vector<std::uint8_t> WebpWithOneTransparentPixel(int side) {
  WebPConfig config;
  Require(WebPConfigInit(&config) != 0);
  config.lossless = 1;
  // Lossless, with the fastest method and lowest effort.
  config.method = 0;
  config.quality = 0;
  WebPPicture picture;
  Require(WebPPictureInit(&picture) != 0);
  picture.use_argb = 1;
  picture.width = side;
  picture.height = side;
  Require(WebPPictureAlloc(&picture) != 0);
  for (int y = 0; y < side; ++y) {
    // Rows are found through argb_stride, which need not equal the width.
    std::uint32_t* row = picture.argb + static_cast<std::size_t>(y) * picture.argb_stride;
    std::fill(row, row + side, 0xFFFFFFFFu);
  }
  // The top-left pixel is white with zero alpha; every other pixel is opaque white.
  picture.argb[0] = 0x00FFFFFFu;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  Require(WebPEncode(&config, &picture) != 0);
  // The memory writer owns the encoded bytes, so they are copied out before it is cleared.
  std::vector<std::uint8_t> bytes(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  return bytes;
}

std::vector<std::uint8_t> TiffSharingOneStrip(std::uint32_t width, std::uint32_t height,
                                              std::uint16_t samples) {
  // The one strip is a single deflated row of zeros at 16 bits per sample, which is 2 × samples ×
  // width bytes.
  const std::vector<std::uint8_t> packed =
      Deflated(std::vector<std::uint8_t>(std::size_t{2} * samples * width, 0));
  // Little-endian header with 42. Its directory offset at byte 4 is filled in by PutDirectory.
  std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
  const std::uint32_t blob = static_cast<std::uint32_t>(b.size());
  b.insert(b.end(), packed.begin(), packed.end());
  const std::uint32_t bits_at = static_cast<std::uint32_t>(b.size());
  for (int i = 0; i < samples; ++i) PutLe(b, 16, 2);
  const std::uint32_t offsets_at = static_cast<std::uint32_t>(b.size());
  // Every strip offset points at the same blob, and each strip holds one row (rows per strip is
  // 1). A short file therefore decodes to height full rows.
  for (std::uint32_t i = 0; i < height; ++i) PutLe(b, blob, 4);
  const std::uint32_t counts_at = static_cast<std::uint32_t>(b.size());
  for (std::uint32_t i = 0; i < height; ++i) PutLe(b, static_cast<std::uint32_t>(packed.size()), 4);
  const bool one_sample = samples == 1;
  PutDirectory(
      b, {
             {256, 4, 1, width},
             {257, 4, 1, height},
             {258, 3, samples, one_sample ? 16u : bits_at},
             {259, 3, 1, 8},  // deflate
             {262, 3, 1, 1},  // black is zero
             {273, 4, height, height == 1 ? blob : offsets_at},
             {277, 3, 1, samples},
             {278, 4, 1, 1},
             {279, 4, height, height == 1 ? static_cast<std::uint32_t>(packed.size()) : counts_at},
             {284, 3, 1, 1},
         });
  return b;
}

// Each given row is deflated once. The strip tables then list the rows in order, so rows can
// repeat or change places, and order's size is the height. .at throws on no rows or on an index
// out of range.
std::vector<std::uint8_t> TiffOfStoredRows(const std::vector<std::vector<std::uint8_t>>& rows,
                                           const std::vector<std::uint32_t>& order) {
  const auto width = static_cast<std::uint32_t>(rows.at(0).size());
  const auto height = static_cast<std::uint32_t>(order.size());
  std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> at, count;
  for (const std::vector<std::uint8_t>& row : rows) {
    const std::vector<std::uint8_t> packed = Deflated(row);
    at.push_back(static_cast<std::uint32_t>(b.size()));
    count.push_back(static_cast<std::uint32_t>(packed.size()));
    b.insert(b.end(), packed.begin(), packed.end());
  }
  const std::uint32_t offsets_at = static_cast<std::uint32_t>(b.size());
  for (std::uint32_t i : order) PutLe(b, at.at(i), 4);
  const std::uint32_t counts_at = static_cast<std::uint32_t>(b.size());
  for (std::uint32_t i : order) PutLe(b, count.at(i), 4);
  // More than one strip keeps the offset and count tables out of line. With a count of one, TIFF
  // would expect those values inline.
  Require(height > 1);
  PutDirectory(b, {
                      {256, 4, 1, width},
                      {257, 4, 1, height},
                      {258, 3, 1, 8},
                      {259, 3, 1, 8},  // deflate
                      {262, 3, 1, 1},  // black is zero
                      {273, 4, height, offsets_at},
                      {277, 3, 1, 1},
                      {278, 4, 1, 1},
                      {279, 4, height, counts_at},
                      {284, 3, 1, 1},
                  });
  return b;
}

std::vector<std::uint8_t> TiledTiff(std::uint32_t width, std::uint32_t height, std::uint32_t tile,
                                    std::uint16_t orientation, bool graded) {
  std::vector<std::uint8_t> samples(std::size_t{tile} * tile, 0);
  // When graded, each sample is its row within the tile, truncated to a byte. A tile of 4 gives 0,
  // 0, 0, 0, 1, 1, 1, 1, and so on.
  for (std::size_t i = 0; graded && i < samples.size(); ++i) {
    samples[i] = static_cast<std::uint8_t>(i / tile);
  }
  const std::vector<std::uint8_t> packed = Deflated(samples);
  // The tile grid rounds both sides up: 100 × 50 with tiles of 16 is 7 × 4 = 28 tiles, all
  // pointing at the one blob.
  const std::uint64_t tiles =
      std::uint64_t{(width + tile - 1) / tile} * ((height + tile - 1) / tile);
  std::vector<std::uint8_t> b = {'I', 'I', 42, 0, 0, 0, 0, 0};
  const std::uint32_t blob = static_cast<std::uint32_t>(b.size());
  b.insert(b.end(), packed.begin(), packed.end());
  const std::uint32_t offsets_at = static_cast<std::uint32_t>(b.size());
  for (std::uint64_t i = 0; i < tiles; ++i) PutLe(b, blob, 4);
  const std::uint32_t counts_at = static_cast<std::uint32_t>(b.size());
  for (std::uint64_t i = 0; i < tiles; ++i) PutLe(b, static_cast<std::uint32_t>(packed.size()), 4);
  const auto n = static_cast<std::uint32_t>(tiles);
  std::vector<Entry> entries = {
      {256, 4, 1, width},
      {257, 4, 1, height},
      {258, 3, 1, 8},
      {259, 3, 1, 8},  // deflate
      {262, 3, 1, 1},  // black is zero
      {277, 3, 1, 1},
      {322, 4, 1, tile},
      {323, 4, 1, tile},
      {324, 4, n, n == 1 ? blob : offsets_at},
      {325, 4, n, n == 1 ? static_cast<std::uint32_t>(packed.size()) : counts_at},
  };
  // Orientation, tag 274, goes between 262 and 277 to keep the tags ascending. It is left out when
  // it is 1.
  if (orientation != 1) entries.insert(entries.begin() + 5, {274, 3, 1, orientation});
  PutDirectory(b, entries);
  return b;
}

std::vector<std::uint8_t> GifOnLargeScreen(std::uint16_t width, std::uint16_t height,
                                           std::uint16_t frame) {
  std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  PutLe(b, width, 2);
  PutLe(b, height, 2);
  // 0xF7 sets the global table flag, colour resolution 7 and table size 7, which is 2^(7+1) = 256
  // entries. The background index and aspect ratio are 0.
  b.insert(b.end(), {0xF7, 0, 0});  // a global table of 256 entries
  for (int i = 0; i < 256; ++i)
    b.insert(b.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
  // The image descriptor places a frame × frame image at 0, 0 on a screen of width × height.
  b.push_back(0x2C);
  PutLe(b, 0, 2);
  PutLe(b, 0, 2);
  PutLe(b, frame, 2);
  PutLe(b, frame, 2);
  b.push_back(0);  // no local table, not interlaced
  // Codes of 9 bits, each pixel a literal; a clear code every 250 codes
  // keeps the table, and so the width of the codes, from growing.
  std::vector<std::uint8_t> codes;
  std::uint32_t bits = 0;
  int count = 0;
  // Codes are packed lowest bit first. bits holds count pending bits, and whole bytes are emitted
  // as they fill.
  auto put = [&](std::uint32_t code) {
    bits |= code << count;
    count += 9;
    while (count >= 8) {
      codes.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  const std::uint64_t pixels = std::uint64_t{frame} * frame;
  for (std::uint64_t i = 0; i < pixels; ++i) {
    // With minimum code size 8, clear is 256, end is 257 and new entries start at 258. After each
    // clear, 249 of the 250 literals add an entry, reaching at most 507, so the codes stay at 9
    // bits. Every pixel is index 1.
    if (i % 250 == 0) put(256);
    put(1);
  }
  put(257);
  // Leftover bits after the end code fill one last partial byte.
  if (count > 0) codes.push_back(static_cast<std::uint8_t>(bits));
  b.push_back(8);  // the minimum code size
  // Data goes out in sub-blocks of up to 255 bytes, each led by its length. A zero-length block
  // ends the data, and 0x3B ends the file.
  for (std::size_t at = 0; at < codes.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
    b.push_back(static_cast<std::uint8_t>(n));
    b.insert(b.end(), codes.begin() + at, codes.begin() + at + n);
  }
  b.push_back(0);
  b.push_back(0x3B);
  return b;
}

// A progressive JPEG of components channels (gray or RGB) whose row y the
// fill writes; arithmetic coded if asked.
template <typename Fill>
std::vector<std::uint8_t> CompressProgressive(std::uint32_t width, std::uint32_t height,
                                              int components, bool arithmetic, Fill fill) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // libjpeg's standard error manager ends the process on an error.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the output with malloc, and sets data and size at finish. That is
  // why the buffer is released with free.
  jpeg_mem_dest(&cinfo, &data, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so it must come after it. The arithmetic flag and the
  // progression must come after the defaults, which would reset them.
  jpeg_set_defaults(&cinfo);
  if (arithmetic) cinfo.arith_code = TRUE;
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // One buffer of interleaved samples is reused, and fill rewrites it for each scanline.
  std::vector<JSAMPLE> row(std::size_t(components) * width);
  while (cinfo.next_scanline < cinfo.image_height) {
    fill(cinfo.next_scanline, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(data, data + size);
  std::free(data);
  return bytes;
}

std::vector<std::uint8_t> ProgressiveJpeg(std::uint32_t width, std::uint32_t height) {
  return CompressProgressive(width, height, 1, false, [width](std::uint32_t y, JSAMPLE* row) {
    // A diagonal gray pattern; x = 1, y = 2 gives 13.
    for (std::uint32_t x = 0; x < width; ++x) row[x] = static_cast<JSAMPLE>((x * 7 + y * 3) % 256);
  });
}

std::vector<std::uint8_t> ArithmeticJpegClaiming(std::uint32_t width, std::uint32_t height,
                                                 std::uint16_t claimed) {
  std::vector<std::uint8_t> out =
      CompressProgressive(width, height, 3, true, [width](std::uint32_t y, JSAMPLE* row) {
        for (std::uint32_t x = 0; x < width; ++x) {
          row[3 * x] = static_cast<JSAMPLE>((x * 7 + y * 3) % 256);
          row[3 * x + 1] = static_cast<JSAMPLE>((x ^ y) % 256);
          row[3 * x + 2] = static_cast<JSAMPLE>((x * y / 64) % 256);
        }
      });
  // In the SOF segment, bytes 5–6 are the height and 7–8 the width, big-endian. The header then
  // claims claimed × claimed while the scans cover width × height.
  const std::size_t sof = Segment(out, 0xCA);  // progressive, arithmetic
  out[sof + 5] = static_cast<std::uint8_t>(claimed >> 8);
  out[sof + 6] = static_cast<std::uint8_t>(claimed);
  out[sof + 7] = static_cast<std::uint8_t>(claimed >> 8);
  out[sof + 8] = static_cast<std::uint8_t>(claimed);
  return out;
}

std::vector<std::uint8_t> JpegWithRepeatedLastScan(const std::vector<std::uint8_t>& jpeg,
                                                   std::uint16_t width, std::uint16_t height,
                                                   int copies) {
  std::size_t last_sos = 0;
  // Starts at the first start-of-scan, keeping the last one found. The input must end with the
  // end-of-image marker.
  for (std::size_t i = Segment(jpeg, 0xDA); i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last_sos = i;
  }
  const std::size_t eoi = jpeg.size() - 2;
  Require(jpeg[eoi] == 0xFF && jpeg[eoi + 1] == 0xD9);
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + eoi);
  const std::vector<std::uint8_t> scan(jpeg.begin() + last_sos, jpeg.begin() + eoi);
  // The last scan, from its marker up to the end of image, is appended copies more times before a
  // new end marker.
  for (int i = 0; i < copies; ++i) out.insert(out.end(), scan.begin(), scan.end());
  out.insert(out.end(), {0xFF, 0xD9});
  // The frame must be progressive Huffman (0xC2), or Segment aborts. Its height and width are
  // rewritten.
  const std::size_t sof = Segment(out, 0xC2);
  out[sof + 5] = static_cast<std::uint8_t>(height >> 8);
  out[sof + 6] = static_cast<std::uint8_t>(height);
  out[sof + 7] = static_cast<std::uint8_t>(width >> 8);
  out[sof + 8] = static_cast<std::uint8_t>(width);
  return out;
}

std::vector<std::uint8_t> WebpCanvas(std::vector<std::uint8_t> webp, std::uint32_t width,
                                     std::uint32_t height) {
  // Bytes 12–15 are the first chunk's type after the 12-byte RIFF header, and it must be the
  // extended VP8X chunk.
  Require(std::string(webp.begin() + 12, webp.begin() + 16) == "VP8X");
  // The canvas sides are stored minus one as 24-bit little-endian values, at bytes 24 and 27.
  SetLe(webp, 24, width - 1, 3);
  SetLe(webp, 27, height - 1, 3);
  return webp;
}

}  // namespace gq::test
