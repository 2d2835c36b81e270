// SPDX-License-Identifier: MIT
#include "pictures/IconReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "pictures/BitmapReader.h"
#include "pictures/PngReader.h"
#include "pictures/Reduced.h"
#include "pictures/Samples.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
}

[[noreturn]] void Broken() { throw EInvalidGraphic(msg::kInvalidIcon); }

// An image too costly to read, refused with its size rather than as broken.
class ECostly : public EInvalidGraphic {
 public:
  ECostly(std::int32_t width, std::uint64_t height)
      : EInvalidGraphic(
            Format(msg::kPictureTooCostly, {std::to_string(width), std::to_string(height)})) {}
};

constexpr std::size_t kDirHeaderSize = 6;
constexpr std::size_t kDirEntrySize = 16;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The bytes of one image inside the icon file, as a source of its own.
class SliceSource : public ByteSource {
 public:
  SliceSource(ByteSource& source, std::uint64_t offset, std::uint64_t size)
      : source_(source), offset_(offset), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (offset >= size_) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
    return source_.ReadAt(offset_ + offset, buffer, n);
  }

 private:
  ByteSource& source_;
  std::uint64_t offset_;
  std::uint64_t size_;
};

struct Entry {
  std::uint64_t pixels = 0;  // width x height as the directory gives them
  std::uint32_t bits = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool png = false;  // a PNG file, not a bitmap
};

// The colour image over white wherever `transparent` says so (0..255, 255
// fully transparent).
Bitmap OverWhite(const Bitmap& image, const std::vector<std::uint8_t>& transparent) {
  const std::int32_t w = image.Width(), h = image.Height();
  Bitmap out = Bitmap::Rgb24(w, h);
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = out.ScanLine(y);
    image.RgbRow(y, row);
    const std::uint8_t* t = transparent.data() + static_cast<std::size_t>(y) * w;
    for (std::int32_t x = 0; x < 3 * w; ++x) {
      const unsigned a = t[x / 3];
      row[x] = static_cast<std::uint8_t>((row[x] * (255 - a) + 255 * a + 127) / 255);
    }
  }
  return out;
}

Bitmap ReadImage(ByteSource& image, IconShortfall& shortfall) {
  DibPlace place;
  place.icon = true;
  place.want_alpha = true;
  Dib dib = ReadDib(image, place);
  if (dib.compressed) Broken();
  shortfall.missing_rows = dib.missing_rows;
  const Bitmap& colors = dib.bitmap;
  const std::int32_t w = colors.Width(), h = colors.Height();
  std::vector<std::uint8_t> transparent(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));

  if (std::any_of(dib.alpha.begin(), dib.alpha.end(), [](std::uint8_t a) { return a != 0; })) {
    // A 32-bit image with an alpha channel: the channel decides, the AND mask
    // is only its rough copy for older systems.
    for (std::size_t i = 0; i < transparent.size(); ++i) transparent[i] = 255 - dib.alpha[i];
  } else {
    // The AND mask: one bit per pixel, rows bottom-up like the colour image;
    // 1 is transparent. A mask cut short reads as opaque.
    const std::uint64_t stride = (static_cast<std::uint64_t>(w) + 31) / 32 * 4;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    std::int32_t whole = 0;  // rows of the mask the file holds whole
    for (std::int32_t stored = 0; stored < h; ++stored) {
      const std::uint64_t at = dib.pixel_end + stored * stride;
      const std::size_t got = at < image.Size() ? image.ReadAt(at, row.data(), row.size()) : 0;
      if (got == row.size()) ++whole;
      if (got == 0) break;
      std::memset(row.data() + got, 0, row.size() - got);
      std::uint8_t* t = transparent.data() + static_cast<std::size_t>(h - 1 - stored) * w;
      for (std::int32_t x = 0; x < w; ++x) t[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
      if (got < row.size()) break;
    }
    // A mask missing behind missing pixels is told with them.
    if (dib.missing_rows == 0) shortfall.missing_mask_rows = h - whole;
  }
  if (std::all_of(transparent.begin(), transparent.end(), [](std::uint8_t t) { return t == 0; })) {
    return std::move(dib.bitmap);
  }
  return OverWhite(colors, transparent);
}

// What reading the image holds beside its bitmap, checked before any of
// it is allocated: a block of stored rows, the alpha plane of 32-bit
// pixels, the plane of transparent pixels, and the colour image those make
// of it (see pictures/Budget.h).
void RefuseCostlyImage(ByteSource& image) {
  std::uint8_t header[16] = {};
  // ReadDib tells what is wrong with a header cut short; one of 12 bytes
  // has sides of 16 bits.
  if (image.ReadAt(0, header, sizeof header) != sizeof header || U32(header) < 40) return;
  const auto width = static_cast<std::int32_t>(U32(header + 4));
  const auto stored = static_cast<std::int32_t>(U32(header + 8));
  const unsigned bits = U16(header + 14);
  if (width <= 0 || stored <= 0 || bits == 0) return;
  const std::uint64_t w = static_cast<std::uint32_t>(width), h = stored / 2;
  const std::uint64_t pixels = w * h;
  const std::uint64_t stride = (w * bits + 31) / 32 * 4;
  const std::uint64_t held =
      std::max<std::uint64_t>(stride, 1u << 20) + (bits == 32 ? pixels : 0) + pixels + 3 * pixels;
  if (held > budget::kDecodedBytes) throw ECostly(width, h);
}

// An image's place in the file.
struct ImagePlace {
  std::uint64_t offset = 0, size = 0;
  bool png = false;
};

// The largest entry, PNG or bitmap, and the largest bitmap, read where a PNG
// entry cannot be.
struct IconImages {
  ImagePlace best;
  std::optional<ImagePlace> bitmap;
};

IconImages LocateImage(ByteSource& source) {
  const std::uint64_t file_size = source.Size();
  std::uint8_t dir[kDirHeaderSize];
  if (source.ReadAt(0, dir, sizeof dir) != sizeof dir) Broken();
  const std::uint32_t count = U16(dir + 4);
  if (U16(dir) != 0 || U16(dir + 2) != 1 || count == 0) Broken();
  if (kDirHeaderSize + kDirEntrySize * count > file_size) Broken();  // before allocating
  std::vector<std::uint8_t> entries(kDirEntrySize * count);
  if (source.ReadAt(kDirHeaderSize, entries.data(), entries.size()) != entries.size()) Broken();

  Entry best, best_bitmap;
  bool any_bitmap = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = entries.data() + kDirEntrySize * i;
    Entry entry;
    entry.pixels = std::uint64_t{e[0] ? e[0] : 256u} * (e[1] ? e[1] : 256u);
    entry.bits = U16(e + 6);
    entry.size = U32(e + 8);
    entry.offset = U32(e + 12);
    // A PNG entry's sides are those of its header (the directory's stop
    // at 256).
    std::uint8_t head[24] = {};
    const std::size_t got =
        entry.offset < file_size ? source.ReadAt(entry.offset, head, sizeof head) : 0;
    if (got >= sizeof kPngSignature &&
        std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0) {
      entry.png = true;
      const auto big = [](const std::uint8_t* p) {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | p[2] << 8 | p[3];
      };
      if (got == sizeof head) entry.pixels = std::uint64_t{big(head + 16)} * big(head + 20);
    }
    const auto larger = [&](const Entry& than) {
      return entry.pixels > than.pixels || (entry.pixels == than.pixels && entry.bits > than.bits);
    };
    if (i == 0 || larger(best)) best = entry;
    if (!entry.png && (!any_bitmap || larger(best_bitmap))) {
      best_bitmap = entry;
      any_bitmap = true;
    }
  }
  // An image whose stated size runs past the file reads as far as the file goes.
  const auto place = [&](const Entry& entry) {
    if (entry.offset >= file_size || entry.size == 0) Broken();
    return ImagePlace{entry.offset, std::min(entry.size, file_size - entry.offset), entry.png};
  };
  IconImages images;
  images.best = place(best);
  if (best.png && any_bitmap) images.bitmap = place(best_bitmap);
  return images;
}

// The largest entry when it is a PNG file, read as one; nothing when it
// cannot be read and a bitmap entry is left to read in its place.
std::optional<Bitmap> ReadPngEntry(ByteSource& source, const IconImages& images) {
  SliceSource png(source, images.best.offset, images.best.size);
  try {
    return ReadPng(png);
  } catch (const EInvalidGraphic&) {
    if (!images.bitmap) throw EInvalidGraphic(msg::kPngIcon);
  } catch (const EReadError&) {
    if (!images.bitmap) throw EInvalidGraphic(msg::kPngIcon);
  }
  return std::nullopt;
}

// Pixels of a row that a reduced image passes over at a time.
constexpr std::int32_t kPart = 1 << 16;

// The image read straight to the run's size, or nothing when the wish does
// not reduce it: a first pass over its alpha or its mask finds whether any
// pixel is transparent, a second hands its rows, over white where they are
// transparent, to the reducer, a part at a time. The same picture as the
// image read whole and resampled.
std::optional<ReducedPicture> ReduceImage(ByteSource& image, const ScaleWish& wish, PixelSize& size,
                                          IconShortfall& shortfall) {
  if (!wish.Scales()) return std::nullopt;
  DibPlace place;
  place.icon = true;
  DibRows dib(image, place);
  size = dib.Size();
  if (dib.Compressed() || !ReducesFor(size, wish)) return std::nullopt;
  const std::int32_t w = size.width, h = size.height;
  const PixelSize to = FitSize(size, wish);
  const std::int32_t part = std::min(kPart, w);
  const std::uint64_t mask_stride = (static_cast<std::uint64_t>(w) + 31) / 32 * 4;
  // The reducer's rows in colour, the part's pixels, alpha, transparency
  // and mask, and the two blocks read through.
  const std::uint64_t held =
      ReducingRows::HeldBytes(size, to, wish.colour, Bitmap::Format::Rgb24, part) +
      std::uint64_t{6} * static_cast<std::uint32_t>(part) + 2 * BlockReader::kBlock;
  if (held > budget::kDecodedBytes) throw ECostly(w, h);
  shortfall.missing_rows = dib.MissingRows();
  std::vector<std::uint8_t> pixels(std::size_t{3} * static_cast<std::size_t>(part));
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(part));
  std::vector<std::uint8_t> bits(static_cast<std::size_t>((part + 7) / 8));
  BlockReader mask(image);

  // Which pixels are transparent: those of an alpha channel with any
  // alpha in it, else those of the AND mask (1 bits; a mask cut short is
  // opaque).
  bool by_alpha = false, transparent = false;
  if (dib.HasAlpha()) {
    bool cut = false;  // the data ends: every later alpha is 0
    for (std::int32_t stored = 0; stored < h && !cut && !(by_alpha && transparent); ++stored) {
      for (std::int32_t x0 = 0; x0 < w; x0 += part) {
        const std::int32_t count = std::min(part, w - x0);
        const std::int32_t whole = dib.Read(stored, x0, count, pixels.data(), alpha.data());
        for (std::int32_t x = 0; x < whole; ++x) {
          by_alpha |= alpha[x] != 0;
          transparent |= alpha[x] != 255;
        }
        if (whole < count) {
          transparent = cut = true;
          break;
        }
      }
    }
  }
  const auto mask_at = [&](std::int32_t stored, std::int32_t x0, std::int32_t count) {
    const std::size_t n = static_cast<std::size_t>((count + 7) / 8);
    return mask.Read(dib.PixelEnd() + std::uint64_t(stored) * mask_stride + std::uint64_t(x0) / 8,
                     n, bits.data());
  };
  const auto masked = [&](std::int32_t x) { return (bits[x / 8] >> (7 - x % 8)) & 1; };
  if (!by_alpha) {
    transparent = false;
    bool cut = false;  // the mask ends: every later pixel is opaque
    for (std::int32_t stored = 0; stored < h && !cut && !transparent; ++stored) {
      for (std::int32_t x0 = 0; x0 < w && !transparent; x0 += part) {
        const std::int32_t count = std::min(part, w - x0);
        const std::int32_t got = static_cast<std::int32_t>(
            std::min<std::uint64_t>(count, std::uint64_t{8} * mask_at(stored, x0, count)));
        for (std::int32_t x = 0; x < got && !transparent; ++x) transparent = masked(x);
        if (got < count) {
          cut = true;
          break;
        }
      }
    }
    const std::uint64_t end = image.Size();
    const std::uint64_t whole =
        end > dib.PixelEnd()
            ? std::min<std::uint64_t>((end - dib.PixelEnd()) / mask_stride, std::uint64_t(h))
            : 0;
    if (dib.MissingRows() == 0) shortfall.missing_mask_rows = h - static_cast<std::int64_t>(whole);
  }

  // The rows bottom first, as stored.
  ReducingRows reducing(size, to, wish.colour, true);
  if (!transparent) {
    reducing.Begin(dib.PixelFormat(), dib.Palette(), part);
    for (std::int32_t stored = 0; stored < h; ++stored) {
      for (std::int32_t x0 = 0; x0 < w; x0 += part) {
        const std::int32_t count = std::min(part, w - x0);
        dib.Read(stored, x0, count, reducing.Row());
        reducing.DonePart(h - 1 - stored, x0, count);
      }
    }
    return reducing.Take();
  }
  reducing.Begin(Bitmap::Format::Rgb24, {}, part);
  const bool indexed = dib.PixelFormat() == Bitmap::Format::Indexed8;
  const Bitmap::Palette& palette = dib.Palette();
  for (std::int32_t stored = 0; stored < h; ++stored) {
    for (std::int32_t x0 = 0; x0 < w; x0 += part) {
      const std::int32_t count = std::min(part, w - x0);
      std::uint8_t* row = reducing.Row();
      dib.Read(stored, x0, count, indexed ? pixels.data() : row, by_alpha ? alpha.data() : nullptr);
      if (indexed) {
        for (std::int32_t x = 0; x < count; ++x) {
          const Rgb& c = palette[pixels[x]];
          row[3 * x] = c.r, row[3 * x + 1] = c.g, row[3 * x + 2] = c.b;
        }
      }
      if (!by_alpha) mask_at(stored, x0, count);
      for (std::int32_t x = 0; x < count; ++x) {
        const unsigned a = by_alpha ? 255u - alpha[x] : masked(x) ? 255u : 0u;
        if (a == 0) continue;
        if (a == 255) {  // wholly transparent: white
          std::memset(row + 3 * x, 255, 3);
          continue;
        }
        for (int c = 0; c < 3; ++c) {
          std::uint8_t& v = row[3 * x + c];
          v = static_cast<std::uint8_t>((v * (255 - a) + 255 * a + 127) / 255);
        }
      }
      reducing.DonePart(h - 1 - stored, x0, count);
    }
  }
  return reducing.Take();
}

// Reads the image at place whole, as a bitmap.
Bitmap ReadWhole(ByteSource& source, const ImagePlace& place, IconShortfall& lacking) {
  SliceSource image(source, place.offset, place.size);
  RefuseCostlyImage(image);
  return ReadImage(image, lacking);
}

}  // namespace

Bitmap ReadIcon(ByteSource& source, IconShortfall* shortfall) {
  const IconImages images = LocateImage(source);
  if (images.best.png) {
    if (std::optional<Bitmap> png = ReadPngEntry(source, images)) return std::move(*png);
  }
  const ImagePlace place = images.best.png ? *images.bitmap : images.best;
  IconShortfall lacking;
  try {
    Bitmap bitmap = ReadWhole(source, place, lacking);
    if (shortfall) *shortfall = lacking;
    return bitmap;
  } catch (const ECostly&) {
    throw;
  } catch (const EInvalidGraphic&) {
    Broken();
  } catch (const EReadError&) {
    Broken();
  }
}

std::unique_ptr<Graphic> ReadIconGraphic(ByteSource& source, const ScaleWish& wish) {
  const IconImages images = LocateImage(source);
  if (images.best.png) {
    if (std::optional<Bitmap> png = ReadPngEntry(source, images)) {
      return std::make_unique<BitmapGraphic>(std::move(*png), "ico");
    }
  }
  const ImagePlace place = images.best.png ? *images.bitmap : images.best;
  IconShortfall shortfall;
  std::unique_ptr<Graphic> graphic;
  std::int32_t height = 0;
  try {
    SliceSource image(source, place.offset, place.size);
    PixelSize size;
    if (std::optional<ReducedPicture> reduced = ReduceImage(image, wish, size, shortfall)) {
      height = size.height;
      graphic = std::make_unique<ReducedGraphic>(size, "ico", std::move(*reduced));
    } else {
      graphic = std::make_unique<BitmapGraphic>(ReadWhole(source, place, shortfall), "ico");
      height = graphic->Display()->Height();
    }
  } catch (const ECostly&) {
    throw;
  } catch (const EInvalidGraphic&) {
    Broken();
  } catch (const EReadError&) {
    Broken();
  }
  const auto rows = [&](std::int64_t n) {
    return std::to_string(n) + " of " + std::to_string(height) + (height == 1 ? " row" : " rows");
  };
  // In the words of a bitmap cut short.
  if (shortfall.missing_rows > 0) {
    graphic->AddWarning(rows(shortfall.missing_rows) + (height == 1 ? " is" : " are") +
                        " missing from the pixel data and read as black");
  }
  if (shortfall.missing_mask_rows > 0) {
    graphic->AddWarning(rows(shortfall.missing_mask_rows) + " of the transparency mask " +
                        (shortfall.missing_mask_rows == 1 ? "is" : "are") +
                        " missing and read as opaque");
  }
  return graphic;
}

}  // namespace gq
