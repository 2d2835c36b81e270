// SPDX-License-Identifier: MIT
#include "pictures/BitmapReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "pictures/Reduced.h"
#include "pictures/Samples.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

[[noreturn]] void Invalid(BitmapFault fault) { throw EInvalidBitmap(fault); }

// Reads exactly n bytes at offset, or raises EBitmapCut with the fault.
void ReadOrCut(ByteSource& source, std::uint64_t offset, void* buffer, std::size_t n,
               BitmapFault fault) {
  if (source.ReadAt(offset, buffer, n) != n) throw EBitmapCut(fault);
}

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kMaxInfoHeaderSize = 124;
constexpr std::uint64_t kBlockSize = 1u << 20;
// Pixels of an RLE row that go into a reduced picture at a time.
constexpr std::int32_t kRlePart = 1 << 16;

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// a + b * c; a result beyond 64 bits makes the file invalid.
std::uint64_t MulAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t product = 0, sum = 0;
  if (__builtin_mul_overflow(b, c, &product) || __builtin_add_overflow(a, product, &sum)) {
    Invalid(BitmapFault::OffsetOverflow);
  }
  return sum;
}

// One colour channel of a bit-field pixel, scaled to 0..255 with rounding.
// A zero mask gives 0; a mask wider than 8 bits is scaled down the same way.
class Channel {
 public:
  explicit Channel(std::uint32_t mask = 0)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), max_(mask >> shift_) {}
  std::uint8_t operator()(std::uint32_t pixel) const {
    if (max_ == 0) return 0;
    std::uint64_t c = (pixel & mask_) >> shift_;
    return static_cast<std::uint8_t>((c * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_;
  int shift_;
  std::uint32_t max_;
};

// The fields of an info header that decoding needs, all checked.
struct Header {
  std::int32_t width = 0;
  std::int32_t height = 0;  // of the picture, without an icon's mask
  bool top_down = false;
  std::uint32_t bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t masks[4] = {};  // red, green, blue, alpha
  std::uint64_t palette_at = 0;
  std::uint32_t palette_entries = 0;  // entries the file declares
  std::uint32_t entry_size = 4;
  std::uint64_t stride = 0;
};

bool KnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

Header ReadHeader(ByteSource& source, const DibPlace& place) {
  std::uint8_t ih[kMaxInfoHeaderSize] = {};
  ReadOrCut(source, place.header, ih, 4, BitmapFault::InfoHeaderCut);
  const std::uint32_t size = U32(ih);
  if (!KnownHeaderSize(size)) Invalid(BitmapFault::HeaderSize);
  ReadOrCut(source, place.header, ih, size, BitmapFault::InfoHeaderCut);

  Header h;
  std::int64_t width = 0, height = 0;
  std::uint32_t planes = 0, colors_used = 0;
  if (size == 12) {  // OS/2 1.x: 16-bit sizes, 3-byte palette entries
    width = U16(ih + 4);
    height = U16(ih + 6);
    planes = U16(ih + 8);
    h.bits = U16(ih + 10);
    h.entry_size = 3;
  } else {  // the OS/2 2.x header of 16 bytes ends after the depth
    width = S32(ih + 4);
    height = S32(ih + 8);
    planes = U16(ih + 12);
    h.bits = U16(ih + 14);
    h.compression = U32(ih + 16);
    colors_used = U32(ih + 32);
  }
  const bool os2 = size == 16 || size == 64;  // there 3 is Huffman and 4 RLE24

  if (planes != 1) Invalid(BitmapFault::Planes);
  switch (h.bits) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Invalid(BitmapFault::Depth);
  }
  std::uint64_t mask_bytes = 0;
  switch (h.compression) {
    case kRgb:
      break;
    case kRle8:
    case kRle4:
      if (h.bits != (h.compression == kRle8 ? 8u : 4u)) Invalid(BitmapFault::CompressionDepth);
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (os2) Invalid(BitmapFault::Compression);  // Huffman 1D
      if (h.bits != 16 && h.bits != 32) Invalid(BitmapFault::CompressionDepth);
      if (size >= 52) {
        for (int i = 0; i < (size >= 56 ? 4 : 3); ++i) h.masks[i] = U32(ih + 40 + 4 * i);
      } else {
        mask_bytes = h.compression == kBitFields ? 12 : 16;
        std::uint8_t m[16] = {};
        ReadOrCut(source, place.header + size, m, mask_bytes, BitmapFault::MasksCut);
        for (int i = 0; i < 4; ++i) h.masks[i] = U32(m + 4 * i);
      }
      break;
    default:  // JPEG, PNG, Huffman, RLE24, ...
      Invalid(BitmapFault::Compression);
  }
  if (h.compression == kRgb && h.bits == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
  } else if (h.compression == kRgb && h.bits == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF, h.masks[3] = 0xFF000000;
  }

  if (width <= 0 || height == 0 || height == INT32_MIN) Invalid(BitmapFault::Dimensions);
  h.top_down = height < 0;
  if (h.top_down) height = -height;
  if ((h.compression == kRle8 || h.compression == kRle4) && h.top_down) {
    Invalid(BitmapFault::RleTopDown);
  }
  if (place.icon) {
    if (h.top_down || height % 2 != 0) Invalid(BitmapFault::IconHeight);
    height /= 2;
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
    Invalid(BitmapFault::PixelCap);
  }
  h.width = static_cast<std::int32_t>(width);
  h.height = static_cast<std::int32_t>(height);
  h.stride = (static_cast<std::uint64_t>(width) * h.bits + 31) / 32 * 4;

  // A colour table beyond 256 entries cannot be addressed; deeper pixels use none.
  if (h.bits <= 8 && colors_used > 256) Invalid(BitmapFault::ColourCount);
  h.palette_entries = colors_used ? colors_used : h.bits <= 8 ? 1u << h.bits : 0;
  h.palette_at = place.header + size + mask_bytes;
  return h;
}

// The colour table's entries the file holds and where the pixel data
// begins: at the place given, where the colour table ends; else just
// after the whole table.
struct PixelStart {
  std::uint32_t entries;
  std::uint64_t offset;
};
PixelStart PixelsOf(const Header& h, const DibPlace& place) {
  std::uint32_t entries = h.bits <= 8 ? h.palette_entries : 0;
  if (!place.pixels) return {entries, MulAdd(h.palette_at, h.palette_entries, h.entry_size)};
  if (*place.pixels < h.palette_at) Invalid(BitmapFault::PixelsInsideHeaders);
  entries = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(entries, (*place.pixels - h.palette_at) / h.entry_size));
  return {entries, *place.pixels};
}

Bitmap::Palette ReadPalette(ByteSource& source, const Header& h, std::uint32_t entries) {
  Bitmap::Palette palette{};  // entries the file lacks are black
  std::vector<std::uint8_t> raw(std::size_t{h.entry_size} * entries);
  ReadOrCut(source, h.palette_at, raw.data(), raw.size(), BitmapFault::ColourTableCut);
  for (std::uint32_t i = 0; i < entries; ++i) {
    const std::uint8_t* e = raw.data() + std::size_t{h.entry_size} * i;
    palette[i] = {e[2], e[1], e[0]};
  }
  return palette;
}

// Where the decoded rows go: into the bitmap, or one by one into the
// reduced picture, where every row must come, those the file lacks as 0.
// Reduced, an RLE stream's row goes over in parts (see ReducingRows), so
// that the row of a very wide picture is never held whole.
class Rows {
 public:
  explicit Rows(Bitmap& bitmap) : bitmap_(&bitmap), width_(bitmap.Width()), part_(width_) {}
  explicit Rows(ReducingRows& reducing, std::int32_t width)
      : reducing_(&reducing), width_(width), part_(reducing.PartWidth()) {}
  // Whole rows, as the stored rows come: row y, then Done(y).
  std::uint8_t* Row(std::int32_t y) { return bitmap_ ? bitmap_->ScanLine(y) : reducing_->Row(); }
  void Done(std::int32_t y) {
    if (reducing_) reducing_->Done(y);
  }
  // Row y as the file lacks it, all 0, of the given bytes a pixel.
  void Missing(std::int32_t y, std::size_t pixel_bytes) {
    if (!reducing_) return;
    std::memset(reducing_->Row(), 0, pixel_bytes * static_cast<std::size_t>(part_));
    for (std::int32_t x = 0; x < width_; x += part_) {
      reducing_->DonePart(y, x, std::min(part_, width_ - x));
    }
  }
  bool Reduces() const { return reducing_ != nullptr; }

  // An RLE row of one byte a pixel: Start(y), then its pixels from the
  // left by Put (each x below the width, ascending), then Finish().
  void Start(std::int32_t y) {
    y_ = y;
    at_ = 0;
    row_ = Row(y);
    if (reducing_) std::memset(row_, 0, static_cast<std::size_t>(part_));
  }
  void Put(std::int64_t x, std::uint8_t value) {
    if (x >= at_ + part_) HandOverTo(x);
    row_[x - at_] = value;
  }
  void Finish() {
    if (reducing_) HandOverTo(std::int64_t{width_} + part_);  // every part, the last one too
  }

 private:
  // Hands over the parts of the current row before the one x is in.
  void HandOverTo(std::int64_t x) {
    while (at_ < width_ && x >= at_ + part_) {
      const std::int32_t count = std::min<std::int64_t>(part_, width_ - at_);
      reducing_->DonePart(y_, static_cast<std::int32_t>(at_), count);
      at_ += count;
      if (at_ < width_) std::memset(row_, 0, static_cast<std::size_t>(part_));
    }
  }

  Bitmap* bitmap_ = nullptr;
  ReducingRows* reducing_ = nullptr;
  std::int32_t width_ = 0, part_ = 0;
  std::int32_t y_ = 0;
  std::int64_t at_ = 0;  // the current part's first pixel
  std::uint8_t* row_ = nullptr;
};

// Turns one stored row into a row of the bitmap (and of the alpha plane).
class RowConverter {
 public:
  RowConverter(const Header& h, std::uint8_t* alpha) : h_(h), alpha_(alpha) {
    for (int i = 0; i < 4; ++i) channels_[i] = Channel(h.masks[i]);
    plain32_ = h.bits == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF;
  }

  void operator()(const std::uint8_t* in, std::int32_t y, std::uint8_t* out) const {
    Convert(in, h_.width, out, alpha_ ? alpha_ + static_cast<std::size_t>(y) * h_.width : nullptr);
  }

  // The first w pixels that begin at in (on a byte's first bit), and their
  // alpha at 32 bits where a is given.
  void Convert(const std::uint8_t* in, std::int32_t w, std::uint8_t* out, std::uint8_t* a) const {
    switch (h_.bits) {
      case 1:
      case 2:
      case 4: {
        const unsigned bits = h_.bits, per_byte = 8 / bits, top = 8 - bits;
        const unsigned mask = (1u << bits) - 1;
        for (std::int32_t x = 0; x < w; ++x) {
          out[x] = (in[x / per_byte] >> (top - (x % per_byte) * bits)) & mask;
        }
        break;
      }
      case 8:
        std::memcpy(out, in, static_cast<std::size_t>(w));
        break;
      case 24:
        for (std::int32_t x = 0; x < w; ++x, in += 3, out += 3) {
          out[0] = in[2], out[1] = in[1], out[2] = in[0];
        }
        break;
      case 16:
        for (std::int32_t x = 0; x < w; ++x, in += 2, out += 3) Split(U16(in), out);
        break;
      case 32: {
        for (std::int32_t x = 0; x < w; ++x, in += 4, out += 3) {
          const std::uint32_t v = U32(in);
          if (plain32_) {
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
          } else {
            Split(v, out);
          }
          if (a) a[x] = channels_[3](v);
        }
        break;
      }
    }
  }

 private:
  void Split(std::uint32_t v, std::uint8_t* out) const {
    out[0] = channels_[0](v), out[1] = channels_[1](v), out[2] = channels_[2](v);
  }

  const Header& h_;
  std::uint8_t* alpha_;
  Channel channels_[4];
  bool plain32_ = false;
};

// Uncompressed rows, read in blocks so that narrow pictures need few reads.
// Rows the file lacks stay 0; a row cut short reads as 0 from the cut on.
// Returns how many rows were missing or cut short.
std::int64_t ReadRows(ByteSource& source, const Header& h, std::uint64_t pixel_offset,
                      const RowConverter& convert, Rows& out) {
  const std::size_t pixel_bytes = h.bits <= 8 ? 1 : 3;
  auto y_of = [&](std::uint64_t stored) {
    return static_cast<std::int32_t>(h.top_down ? stored : h.height - 1 - stored);
  };
  const std::uint64_t file_size = source.Size();
  const std::uint64_t rows_per_block =
      std::clamp<std::uint64_t>(kBlockSize / h.stride, 1, static_cast<std::uint64_t>(h.height));
  std::vector<std::uint8_t> block(static_cast<std::size_t>(rows_per_block * h.stride));
  std::int64_t missing = 0;
  for (std::uint64_t first = 0; first < std::uint64_t(h.height); first += rows_per_block) {
    const std::uint64_t rows = std::min<std::uint64_t>(rows_per_block, h.height - first);
    const std::uint64_t offset = MulAdd(pixel_offset, first, h.stride);
    const std::size_t want = static_cast<std::size_t>(rows * h.stride);
    const std::size_t got = offset < file_size ? source.ReadAt(offset, block.data(), want) : 0;
    if (got < want && missing == 0) {
      // Every row from the first incomplete one on is missing in part.
      const std::uint64_t whole = first + got / h.stride;
      missing = static_cast<std::int64_t>(std::uint64_t(h.height) - whole);
    }
    if (got == 0) {
      for (std::uint64_t r = first; r < std::uint64_t(h.height); ++r)
        out.Missing(y_of(r), pixel_bytes);
      break;
    }
    std::memset(block.data() + got, 0, want - got);
    for (std::uint64_t r = 0; r < rows; ++r) {
      const std::int32_t y = y_of(first + r);
      if (r * h.stride >= got) {
        out.Missing(y, pixel_bytes);
        continue;
      }
      convert(block.data() + r * h.stride, y, out.Row(y));
      out.Done(y);
    }
  }
  return missing;
}

// Sequential reads through a buffer, for the RLE stream.
class ByteStream {
 public:
  ByteStream(ByteSource& source, std::uint64_t offset)
      : source_(source),
        offset_(offset),
        buffer_(offset < source.Size() ? std::min<std::uint64_t>(source.Size() - offset, 64 * 1024)
                                       : 0) {}
  bool Next(std::uint8_t& byte) {
    if (at_ == len_) {
      len_ = offset_ < source_.Size() ? source_.ReadAt(offset_, buffer_.data(), buffer_.size()) : 0;
      offset_ += len_;
      at_ = 0;
      if (len_ == 0) return false;
    }
    byte = buffer_[at_++];
    return true;
  }

 private:
  ByteSource& source_;
  std::uint64_t offset_;
  std::vector<std::uint8_t> buffer_;
  std::size_t at_ = 0, len_ = 0;
};

// RLE8 and RLE4, rows stored bottom-up. Runs and deltas that leave the row or
// the picture are clipped; pixels the stream skips keep index 0; the stream
// ends at the end-of-bitmap code or at the end of the file. Returns how many
// rows a stream that ends with the file before its end-of-bitmap code did
// not reach, the one it ended in counted.
std::int64_t ReadRle(ByteSource& source, const Header& h, std::uint64_t pixel_offset, Rows& out) {
  ByteStream in(source, pixel_offset);
  const bool rle4 = h.compression == kRle4;
  const std::int64_t w = h.width, ht = h.height;
  std::int64_t x = 0, r = 0;  // r counts stored rows, the bottom one first
  // Reduced, the rows are handed over as the stream leaves them, those it
  // skips as 0: the current row starts as 0.
  std::int64_t handed = 0;  // stored rows handed over
  auto start_row = [&] { out.Start(static_cast<std::int32_t>(ht - 1 - r)); };
  // Hands over the rows below row `to`, the current one among them.
  auto hand_over = [&](std::int64_t to) {
    for (; handed < std::min(to, ht); ++handed) {
      const auto y = static_cast<std::int32_t>(ht - 1 - handed);
      if (handed == r) {
        out.Finish();
      } else {
        out.Missing(y, 1);
      }
    }
  };
  auto next_rows = [&](std::int64_t rows) {
    const std::int64_t to = std::min(r + rows, ht);
    if (out.Reduces()) hand_over(to);
    r = to;
    if (r < ht) start_row();
  };
  start_row();
  // Whatever the stream's end leaves, every row is handed over.
  struct Finish {
    std::function<void()> f;
    ~Finish() { f(); }
  } finish{[&] {
    if (out.Reduces()) hand_over(ht);
  }};
  // Puts pixel values at x onward in the current row, dropping those past its end.
  auto put = [&](std::uint8_t value) {
    if (x < w && r < ht) out.Put(x, value);
    x = std::min(x + 1, w);
  };
  std::uint8_t a = 0, b = 0;
  // The rows from the current one on, when the file ends inside the stream.
  auto cut = [&]() -> std::int64_t {
    if (r >= ht || (r == ht - 1 && x == w)) return 0;  // the last row is whole
    return ht - r;
  };
  while (r < ht) {
    if (!in.Next(a) || !in.Next(b)) return cut();
    if (a > 0) {  // a run of a pixels
      for (unsigned i = 0; i < a; ++i) put(rle4 ? (i % 2 ? b & 0x0F : b >> 4) : b);
    } else if (b == 0) {  // end of row
      x = 0;
      next_rows(1);
    } else if (b == 1) {  // end of bitmap
      break;
    } else if (b == 2) {  // delta
      std::uint8_t dx = 0, dy = 0;
      if (!in.Next(dx) || !in.Next(dy)) return cut();
      x = std::min(x + dx, w);
      if (dy > 0) next_rows(dy);
    } else {  // b literal pixels, padded to a whole 16-bit word
      const unsigned bytes = rle4 ? (b + 1u) / 2 : b;
      std::uint8_t v = 0;
      for (unsigned i = 0; i < bytes; ++i) {
        if (!in.Next(v)) return cut();
        if (rle4) {
          put(v >> 4);
          if (2 * i + 1 < b) put(v & 0x0F);
        } else {
          put(v);
        }
      }
      if (bytes % 2 && !in.Next(v)) return cut();
    }
  }
  return 0;
}

}  // namespace

Dib ReadDib(ByteSource& source, const DibPlace& place) {
  const Header h = ReadHeader(source, place);

  const auto [entries, pixel_offset] = PixelsOf(h, place);

  Dib dib;
  dib.compressed = h.compression == kRle8 || h.compression == kRle4;
  dib.pixel_end = MulAdd(pixel_offset, h.stride, static_cast<std::uint64_t>(h.height));
  dib.size = {h.width, h.height};
  const PixelSize to = FitSize(dib.size, place.wish);
  if (!place.icon && ReducesFor(dib.size, place.wish)) {
    // Straight to the run's size: the stored rows pass one by one, bottom
    // first unless stored top-down, and no bitmap is made.
    const std::uint64_t held =
        ReducingRows::HeldBytes(dib.size, to, place.wish.colour,
                                h.bits <= 8 ? Bitmap::Format::Indexed8 : Bitmap::Format::Rgb24,
                                dib.compressed ? kRlePart : 0) +
        (dib.compressed ? 0 : std::max<std::uint64_t>(kBlockSize, h.stride));
    if (held > budget::kDecodedBytes) {
      throw EInvalidGraphic(
          Format(msg::kPictureTooCostly, {std::to_string(h.width), std::to_string(h.height)}));
    }
    ReducingRows reducing(dib.size, to, place.wish.colour, !h.top_down);
    if (h.bits <= 8) {
      reducing.Begin(Bitmap::Format::Indexed8, ReadPalette(source, h, entries),
                     dib.compressed ? kRlePart : 0);
    } else {
      reducing.Begin(Bitmap::Format::Rgb24, {});
    }
    Rows rows(reducing, h.width);
    if (dib.compressed) {
      dib.missing_rows = ReadRle(source, h, pixel_offset, rows);
    } else {
      dib.missing_rows = ReadRows(source, h, pixel_offset, RowConverter(h, nullptr), rows);
    }
    dib.reduced = reducing.Take();
    return dib;
  }
  dib.bitmap = h.bits <= 8 ? Bitmap::Indexed(h.width, h.height, ReadPalette(source, h, entries))
                           : Bitmap::Rgb24(h.width, h.height);
  if (place.want_alpha && h.bits == 32) {
    dib.alpha.assign(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height), 0);
  }
  if (dib.compressed) {
    Rows rows(dib.bitmap);
    dib.missing_rows = ReadRle(source, h, pixel_offset, rows);
  } else {
    Rows rows(dib.bitmap);
    dib.missing_rows =
        ReadRows(source, h, pixel_offset,
                 RowConverter(h, dib.alpha.empty() ? nullptr : dib.alpha.data()), rows);
  }
  return dib;
}

std::size_t BlockReader::Read(std::uint64_t offset, std::size_t n, std::uint8_t* out) {
  if (block_.empty() || offset < block_at_ || offset + n > block_at_ + kBlock) {
    block_.assign(kBlock, 0);
    block_at_ = offset;
    if (offset < size_) source_.ReadAt(offset, block_.data(), block_.size());
  }
  std::memcpy(out, block_.data() + (offset - block_at_), n);
  return offset < size_ ? static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset)) : 0;
}

struct DibRows::State {
  State(ByteSource& source, const DibPlace& place)
      : h(ReadHeader(source, place)), reader(source), convert(h, nullptr) {
    const auto [entries, offset] = PixelsOf(h, place);
    pixel_offset = offset;
    if (h.bits <= 8) palette = ReadPalette(source, h, entries);
    pixel_end = MulAdd(pixel_offset, h.stride, static_cast<std::uint64_t>(h.height));
    const std::uint64_t size = source.Size();
    const std::uint64_t whole = size > pixel_offset
                                    ? std::min<std::uint64_t>((size - pixel_offset) / h.stride,
                                                              static_cast<std::uint64_t>(h.height))
                                    : 0;
    missing = static_cast<std::int64_t>(std::uint64_t(h.height) - whole);
  }
  Header h;
  BlockReader reader;
  RowConverter convert;
  Bitmap::Palette palette{};
  std::uint64_t pixel_offset = 0, pixel_end = 0;
  std::int64_t missing = 0;
  std::vector<std::uint8_t> bytes;
};

DibRows::DibRows(ByteSource& source, const DibPlace& place)
    : state_(std::make_unique<State>(source, place)) {}
DibRows::~DibRows() = default;
PixelSize DibRows::Size() const { return {state_->h.width, state_->h.height}; }
Bitmap::Format DibRows::PixelFormat() const {
  return state_->h.bits <= 8 ? Bitmap::Format::Indexed8 : Bitmap::Format::Rgb24;
}
const Bitmap::Palette& DibRows::Palette() const { return state_->palette; }
bool DibRows::Compressed() const {
  return state_->h.compression == kRle8 || state_->h.compression == kRle4;
}
bool DibRows::HasAlpha() const { return state_->h.bits == 32; }
std::uint64_t DibRows::PixelEnd() const { return state_->pixel_end; }
std::int64_t DibRows::MissingRows() const { return state_->missing; }

std::int32_t DibRows::Read(std::int32_t stored, std::int32_t x0, std::int32_t count,
                           std::uint8_t* pixels, std::uint8_t* alpha) {
  const Header& h = state_->h;
  const std::uint64_t first = std::uint64_t(x0) * h.bits / 8;
  const std::size_t n = static_cast<std::size_t>((std::uint64_t(count) * h.bits + 7) / 8);
  state_->bytes.resize(n);
  const std::uint64_t offset = state_->pixel_offset + std::uint64_t(stored) * h.stride + first;
  const std::size_t got = state_->reader.Read(offset, n, state_->bytes.data());
  // Pixels whose bits the file holds whole; the rest read as 0.
  const auto held =
      static_cast<std::int32_t>(std::min<std::uint64_t>(count, std::uint64_t(got) * 8 / h.bits));
  const std::size_t pixel_bytes = h.bits <= 8 ? 1 : 3;
  if (held > 0) state_->convert.Convert(state_->bytes.data(), held, pixels, alpha);
  if (held < count) {
    // A pixel cut inside reads its bits the file holds, as a bitmap does.
    std::memset(pixels + pixel_bytes * held, 0, pixel_bytes * (count - held));
    if (alpha) std::memset(alpha + held, 0, static_cast<std::size_t>(count - held));
    if (got * 8 > std::uint64_t(held) * h.bits) {
      std::uint8_t last[3] = {}, last_alpha = 0;
      state_->convert.Convert(state_->bytes.data() + std::uint64_t(held) * h.bits / 8, 1, last,
                              alpha ? &last_alpha : nullptr);
      std::memcpy(pixels + pixel_bytes * held, last, pixel_bytes);
      if (alpha) alpha[held] = last_alpha;
    }
  }
  return held;
}

namespace {

Dib ReadBitmapFile(ByteSource& source, const ScaleWish& wish) {
  if (source.Size() == 0) return Dib();
  std::uint8_t fh[kFileHeaderSize];
  const std::size_t got = source.ReadAt(0, fh, sizeof fh);
  if (got >= 2 && (fh[0] != 'B' || fh[1] != 'M')) Invalid(BitmapFault::Signature);
  if (got < sizeof fh) throw EBitmapCut(BitmapFault::FileHeaderCut);
  DibPlace place;
  place.header = kFileHeaderSize;
  place.pixels = U32(fh + 10);
  place.wish = wish;
  return ReadDib(source, place);
}

}  // namespace

Bitmap ReadBitmap(ByteSource& source, BitmapShortfall* shortfall) {
  Dib dib = ReadBitmapFile(source, {});
  if (shortfall) shortfall->missing_rows = dib.missing_rows;
  return std::move(dib.bitmap);
}

std::unique_ptr<Graphic> ReadBitmapGraphic(ByteSource& source, const ScaleWish& wish) {
  Dib dib = ReadBitmapFile(source, wish);
  std::unique_ptr<Graphic> graphic;
  if (dib.reduced) {
    graphic = std::make_unique<ReducedGraphic>(dib.size, "bmp", std::move(*dib.reduced));
  } else {
    graphic = std::make_unique<BitmapGraphic>(std::move(dib.bitmap));
  }
  if (dib.missing_rows > 0) {
    const std::int32_t height = dib.size.height;
    graphic->AddWarning(std::to_string(dib.missing_rows) + " of " + std::to_string(height) +
                        (height == 1 ? " row is" : " rows are") +
                        " missing from the pixel data and read as black");
  }
  return graphic;
}

}  // namespace gq
