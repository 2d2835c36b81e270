// SPDX-License-Identifier: MIT
#include "pictures/TiffReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "pictures/Reduced.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

// The largest single allocation libtiff may make for one file: a strip or
// tile as large as a whole picture within the cap at 16 bits and 4 samples.
tmsize_t MaxSingleAllocation(const DecodeLimits& limits) {
  const std::optional<std::uint64_t> bytes = CheckedMul(limits.max_pixels, 8);
  return static_cast<tmsize_t>(std::min<std::uint64_t>(bytes.value_or(INT64_MAX), INT64_MAX));
}

// The file's bytes as libtiff reads them, and the first error it reported.
struct MemoryFile {
  const std::uint8_t* data = nullptr;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  char reason[512] = {};
};

MemoryFile& FileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tsize_t OnRead(thandle_t handle, tdata_t buffer, tsize_t n) {
  MemoryFile& file = FileOf(handle);
  if (n <= 0 || file.position >= file.size) return 0;
  const std::uint64_t count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(n), file.size - file.position);
  std::memcpy(buffer, file.data + file.position, static_cast<std::size_t>(count));
  file.position += count;
  return static_cast<tsize_t>(count);
}

tsize_t OnWrite(thandle_t, tdata_t, tsize_t) { return -1; }

toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
  MemoryFile& file = FileOf(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = file.position;
  if (whence == SEEK_END) base = file.size;
  std::uint64_t to = 0;
  if (__builtin_add_overflow(base, static_cast<std::uint64_t>(offset), &to)) {
    return static_cast<toff_t>(-1);
  }
  file.position = to;
  return to;
}

int OnClose(thandle_t) { return 0; }

toff_t OnSize(thandle_t handle) { return FileOf(handle).size; }

// The bytes are in memory already: libtiff reads strips straight from them.
int OnMap(thandle_t handle, tdata_t* base, toff_t* size) {
  MemoryFile& file = FileOf(handle);
  *base = const_cast<std::uint8_t*>(file.data);
  *size = file.size;
  return 1;
}

void OnUnmap(thandle_t, tdata_t, toff_t) {}

// The first error of a file is its reason; later ones follow from it.
int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  MemoryFile& file = *static_cast<MemoryFile*>(user);
  if (file.reason[0] == '\0') std::vsnprintf(file.reason, sizeof file.reason, format, args);
  return 1;  // handled: libtiff's global handlers stay silent
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages libtiff gives without a file (before one is open) go nowhere
// either; ours are only those of the handlers above.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

class Reader {
 public:
  Reader(std::vector<std::uint8_t> bytes, const DecodeLimits& limits, const ScaleWish& wish = {})
      : bytes_(std::move(bytes)), limits_(limits), wish_(wish) {
    file_.data = bytes_.data();
    file_.size = bytes_.size();
  }
  ~Reader() {
    if (tif_) TIFFClose(tif_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  Bitmap Read() {
    SilenceGlobalHandlers();
    struct OptionsDeleter {
      void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
    };
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, &file_);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, &file_);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), MaxSingleAllocation(limits_));
    tif_ = TIFFClientOpenExt("TIFF", "r", &file_, OnRead, OnWrite, OnSeek, OnClose, OnSize, OnMap,
                             OnUnmap, options.get());
    if (!tif_) Fail("Keine TIFF-Datei");

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &height)) {
      Fail("Breite oder Höhe fehlt");
    }
    const std::string refusal = SizeRefusal(width, height, limits_);
    if (!refusal.empty()) Fail(refusal);
    width_ = static_cast<std::int32_t>(width);
    height_ = static_cast<std::int32_t>(height);

    std::uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = 0, extra_count = 0;
    std::uint16_t* extra = nullptr;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
    const bool has_photometric = TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric) != 0;

    bits_ = bits;
    samples_ = samples;
    const bool gray =
        photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const int colours = photometric == PHOTOMETRIC_RGB ? 3 : 1;
    alpha_ = extra_count > 0 && extra &&
             (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
    premultiplied_ = alpha_ && extra[0] == EXTRASAMPLE_ASSOCALPHA;
    const bool plain_layout =
        has_photometric && !TIFFIsTiled(tif_) && format == SAMPLEFORMAT_UINT &&
        (planar == PLANARCONFIG_CONTIG || samples == 1) && samples >= colours + (alpha_ ? 1 : 0) &&
        ((gray && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16)) ||
         (photometric == PHOTOMETRIC_PALETTE &&
          (bits == 1 || bits == 2 || bits == 4 || bits == 8)) ||
         (photometric == PHOTOMETRIC_RGB && (bits == 8 || bits == 16)));
    CheckInflatedBytes(planar);
    if (!plain_layout) return ReadThroughRgba();
    if (photometric == PHOTOMETRIC_PALETTE) return ReadPalette();
    return ReadSamples(gray, photometric == PHOTOMETRIC_MINISWHITE);
  }

 private:
  [[noreturn]] void Fail(const std::string& fallback) {
    throw EInvalidGraphic(
        Format(msg::kTiffError, {file_.reason[0] != '\0' ? std::string(file_.reason) : fallback}));
  }

  // The rows and tiles the file's fields claim, against the budget, before
  // a strip or tile is inflated: a file of many wide samples would
  // otherwise inflate far more than it holds, every strip whole, however
  // few of its samples are used.
  void CheckInflatedBytes(std::uint16_t planar) {
    const std::uint64_t row_bits = CheckedMul(width_, samples_, bits_).value_or(UINT64_MAX);
    const std::uint64_t row_bytes = row_bits == UINT64_MAX ? row_bits : (row_bits + 7) / 8;
    const std::uint64_t scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif_));
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples_ : 1;
    const std::uint64_t inflated =
        std::max(CheckedMul(row_bytes, height_).value_or(UINT64_MAX),
                 CheckedMul(scanline, planes, height_).value_or(UINT64_MAX));
    // Tiles are inflated whole, those past the edges too; a file of a
    // million tiny tiles also holds two tables of a million entries.
    std::uint64_t tile_bytes = 0, tiled = 0;
    if (TIFFIsTiled(tif_)) {
      tile_bytes = static_cast<std::uint64_t>(TIFFTileSize64(tif_));
      tiled = CheckedMul(tile_bytes, TIFFNumberOfTiles(tif_)).value_or(UINT64_MAX);
    }
    if (row_bytes > limits_.max_decoded_bytes || scanline > limits_.max_decoded_bytes ||
        tile_bytes > limits_.max_decoded_bytes || inflated > limits_.max_inflated_bytes ||
        tiled > limits_.max_inflated_bytes) {
      Fail(Format(msg::kPictureTooCostly, {std::to_string(width_), std::to_string(height_)}));
    }
  }

  // One row of the file's samples, read or refused.
  const std::uint8_t* Row(std::int32_t y) {
    if (row_.empty()) {
      // The row's size from our own fields, checked in 64 bits, against
      // the one libtiff decodes.
      const std::optional<std::uint64_t> bits_per_row = CheckedMul(width_, samples_, bits_);
      if (!bits_per_row) Fail("Die Zeilen sind zu lang");
      const std::uint64_t row_bytes = (*bits_per_row + 7) / 8;
      if (static_cast<std::uint64_t>(TIFFScanlineSize64(tif_)) != row_bytes) {
        Fail("Die Zeilenlänge passt nicht zu den Feldern");
      }
      row_.resize(static_cast<std::size_t>(row_bytes));
      std::uint32_t rows_per_strip = 0;
      TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rows_per_strip);
      one_row_strips_ = !TIFFIsTiled(tif_) && rows_per_strip == 1;
    }
    // A strip of one row stored at the same place as the last one is the
    // same row: decoded once, as a file that points every strip at one
    // blob would otherwise be inflated once a row.
    if (one_row_strips_) {
      const auto strip = static_cast<std::uint32_t>(y);
      const std::uint64_t at = TIFFGetStrileOffset(tif_, strip);
      const std::uint64_t bytes = TIFFGetStrileByteCount(tif_, strip);
      if (y > 0 && at == strip_at_ && bytes == strip_bytes_) return row_.data();
      strip_at_ = at, strip_bytes_ = bytes;
    }
    if (TIFFReadScanline(tif_, row_.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      Fail("Lesefehler in Zeile " + std::to_string(y));
    }
    return row_.data();
  }

  // Sample i of the row as stored, not scaled.
  std::uint32_t Raw(const std::uint8_t* row, std::uint64_t i) const {
    switch (bits_) {
      case 16: {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return v;
      }
      case 8:
        return row[i];
      default: {
        const std::uint64_t bit = i * bits_;
        return (row[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
      }
    }
  }

  // Sample i of the row at 8 bits.
  std::uint8_t Sample8(const std::uint8_t* row, std::uint64_t i) const {
    const std::uint32_t v = Raw(row, i);
    if (bits_ == 16) return Scale16To8(v);
    if (bits_ == 8) return static_cast<std::uint8_t>(v);
    return ScaleBitsTo8(v, bits_);
  }

  // Where the rows of a plain layout go: into a bitmap of the format, or
  // one by one straight into the reduced picture where the wish scales it
  // (see ReducingRows), no bitmap made.
  class Rows {
   public:
    Rows(Reader& reader, Bitmap::Format format, const Bitmap::Palette& palette) {
      const PixelSize size{reader.width_, reader.height_};
      if (ReducesFor(size, reader.wish_)) {
        const PixelSize to = FitSize(size, reader.wish_);
        if (ReducingRows::HeldBytes(size, to, reader.wish_.colour, format) >
            reader.limits_.max_decoded_bytes) {
          reader.Fail(Format(msg::kPictureTooCostly,
                             {std::to_string(size.width), std::to_string(size.height)}));
        }
        reducing_.emplace(size, to, reader.wish_.colour);
        reducing_->Begin(format, palette);
      } else {
        bitmap_ = format == Bitmap::Format::Indexed8
                      ? Bitmap::Indexed(size.width, size.height, palette)
                      : Bitmap::Rgb24(size.width, size.height);
      }
    }
    std::uint8_t* Row(std::int32_t y) { return reducing_ ? reducing_->Row() : bitmap_.ScanLine(y); }
    void Done(std::int32_t y) {
      if (reducing_) reducing_->Done(y);
    }
    // The bitmap, empty where the picture went into reduced.
    Bitmap Finish(std::optional<ReducedPicture>& reduced) {
      if (reducing_) reduced = reducing_->Take();
      return std::move(bitmap_);
    }

   private:
    std::optional<ReducingRows> reducing_;
    Bitmap bitmap_;
  };

  Bitmap ReadSamples(bool gray, bool min_is_white) {
    const int colours = gray ? 1 : 3;
    const Samples layout = gray ? (alpha_ ? Samples::GrayAlpha : Samples::Gray)
                                : (alpha_ ? Samples::Rgba : Samples::Rgb);
    const Bitmap::Format format = gray ? Bitmap::Format::Indexed8 : Bitmap::Format::Rgb24;
    Rows out(*this, format, Bitmap::GrayPalette());
    const int channels = colours + (alpha_ ? 1 : 0);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(channels) * width_);
    // The samples of 8 and 16 bits read inline, the others bit by bit.
    const auto rows = [&](auto sample8) {
      for (std::int32_t y = 0; y < height_; ++y) {
        const std::uint8_t* row = Row(y);
        std::uint8_t* p = pixels.data();
        for (std::int32_t x = 0; x < width_; ++x) {
          const std::uint64_t first = std::uint64_t(x) * samples_;
          for (int c = 0; c < channels; ++c) {
            std::uint8_t v = sample8(row, first + c);
            if (min_is_white && c == 0) v = 255 - v;
            *p++ = v;
          }
          if (premultiplied_) {
            // Shown over white as c + (255 - a); stored as unassociated
            // samples that blend to the same values.
            std::uint8_t* px = p - channels;
            const std::uint8_t a = px[colours];
            for (int c = 0; c < colours; ++c) px[c] = PremultipliedOverWhite(px[c], a);
            px[colours] = 255;
          }
        }
        ToBitmapRow(layout, pixels.data(), width_, format, out.Row(y));
        out.Done(y);
      }
    };
    if (bits_ == 8) {
      rows([](const std::uint8_t* row, std::uint64_t i) { return row[i]; });
    } else if (bits_ == 16) {
      rows([](const std::uint8_t* row, std::uint64_t i) {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * i, 2);
        return Scale16To8(v);
      });
    } else {
      rows([this](const std::uint8_t* row, std::uint64_t i) { return Sample8(row, i); });
    }
    return out.Finish(reduced_);
  }

  Bitmap ReadPalette() {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tif_, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
      Fail("Das Palettenbild hat keine Farbtabelle");
    }
    // libtiff holds 2^bits entries of 16 bits each.
    Bitmap::Palette palette{};
    for (std::uint32_t i = 0; i < (1u << bits_); ++i) {
      palette[i] = {Scale16To8(red[i]), Scale16To8(green[i]), Scale16To8(blue[i])};
    }
    const Bitmap::Format format = alpha_ ? Bitmap::Format::Rgb24 : Bitmap::Format::Indexed8;
    Rows rows(*this, format, palette);
    std::vector<std::uint8_t> rgba(alpha_ ? std::size_t{4} * width_ : 0);
    for (std::int32_t y = 0; y < height_; ++y) {
      const std::uint8_t* row = Row(y);
      std::uint8_t* out = rows.Row(y);
      for (std::int32_t x = 0; x < width_; ++x) {
        const std::uint64_t first = std::uint64_t(x) * samples_;
        const std::uint32_t index = Raw(row, first);
        if (!alpha_) {
          out[x] = static_cast<std::uint8_t>(index);
          continue;
        }
        const Rgb& c = palette[index];
        const std::uint8_t a = Sample8(row, first + 1);
        std::uint8_t* px = &rgba[std::size_t{4} * x];
        if (premultiplied_) {
          px[0] = PremultipliedOverWhite(c.r, a);
          px[1] = PremultipliedOverWhite(c.g, a);
          px[2] = PremultipliedOverWhite(c.b, a);
          px[3] = 255;
        } else {
          px[0] = c.r;
          px[1] = c.g;
          px[2] = c.b;
          px[3] = a;
        }
      }
      if (alpha_) ToBitmapRow(Samples::Rgba, rgba.data(), width_, format, out);
      rows.Done(y);
    }
    return rows.Finish(reduced_);
  }

  // Any other layout, through libtiff's RGBA interface: the whole picture
  // as premultiplied RGBA, top row first.
  Bitmap ReadThroughRgba() {
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif_, reason)) Fail(reason);
    TIFFRGBAImage image;
    if (!TIFFRGBAImageBegin(&image, tif_, 0, reason)) Fail(reason);
    struct End {
      TIFFRGBAImage* image;
      ~End() { TIFFRGBAImageEnd(image); }
    } end{&image};
    // The raster is filled in bands of whole strips or tiles, about 16 MiB
    // of RGBA each, where the file's rows run from the top or from the
    // bottom (the bands then taken as stored, the rows placed from the
    // bottom up); else whole, turned by libtiff.
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif_, TIFFTAG_ORIENTATION, &orientation);
    const bool from_bottom = orientation == ORIENTATION_BOTLEFT;
    image.req_orientation = from_bottom ? ORIENTATION_BOTLEFT : ORIENTATION_TOPLEFT;
    std::uint32_t unit = 0;
    if (TIFFIsTiled(tif_)) {
      TIFFGetField(tif_, TIFFTAG_TILELENGTH, &unit);
    } else {
      TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    const std::uint64_t row_bytes = std::uint64_t{4} * static_cast<std::uint64_t>(width_);
    std::uint64_t band = static_cast<std::uint64_t>(height_);
    if ((orientation == ORIENTATION_TOPLEFT || from_bottom) && unit > 0 && unit < band) {
      const std::uint64_t target = std::min(std::uint64_t{1} << 24, limits_.max_decoded_bytes);
      const std::uint64_t units = std::max<std::uint64_t>(1, target / (row_bytes * unit));
      band = std::min<std::uint64_t>(band, units * unit);
    }
    // Straight to the run's size where it scales the picture: the rows of
    // each band go into the reduced picture, and no bitmap is made.
    const PixelSize size{width_, height_}, to = FitSize(size, wish_);
    const bool reduces = ReducesFor(size, wish_);
    const std::uint64_t reducing_bytes =
        reduces ? ReducingRows::HeldBytes(size, to, wish_.colour, Bitmap::Format::Rgb24) : 0;
    if (row_bytes * band + reducing_bytes > limits_.max_decoded_bytes) {
      Fail(Format(msg::kPictureTooCostly, {std::to_string(width_), std::to_string(height_)}));
    }
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width_ * band));
    std::optional<ReducingRows> reducing;
    Bitmap bitmap;
    if (reduces) {
      reducing.emplace(size, to, wish_.colour, from_bottom);
      reducing->Begin(Bitmap::Format::Rgb24, {});
    } else {
      bitmap = Bitmap::Rgb24(width_, height_);
    }
    for (std::int32_t top = 0; top < height_; top += static_cast<std::int32_t>(band)) {
      const auto rows =
          static_cast<std::uint32_t>(std::min<std::uint64_t>(band, std::uint64_t(height_ - top)));
      image.row_offset = top;
      if (!TIFFRGBAImageGet(&image, raster.data(), static_cast<std::uint32_t>(width_), rows)) {
        Fail("Das Bild kann nicht decodiert werden");
      }
      for (std::uint32_t r = 0; r < rows; ++r) {
        const std::uint32_t* in = raster.data() + static_cast<std::size_t>(r) * width_;
        const std::int32_t stored = top + static_cast<std::int32_t>(r);
        const std::int32_t y = from_bottom ? height_ - 1 - stored : stored;
        std::uint8_t* out = reducing ? reducing->Row() : bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < width_; ++x) {
          const std::uint32_t p = in[x], a = TIFFGetA(p);
          std::uint8_t* px = out + 3 * x;
          if (a == 255) {  // opaque, as most are: the samples as they are
            px[0] = static_cast<std::uint8_t>(TIFFGetR(p));
            px[1] = static_cast<std::uint8_t>(TIFFGetG(p));
            px[2] = static_cast<std::uint8_t>(TIFFGetB(p));
            continue;
          }
          px[0] = PremultipliedOverWhite(TIFFGetR(p), a);
          px[1] = PremultipliedOverWhite(TIFFGetG(p), a);
          px[2] = PremultipliedOverWhite(TIFFGetB(p), a);
        }
        if (reducing) reducing->Done(y);
      }
    }
    if (reducing) reduced_ = reducing->Take();
    return bitmap;
  }

  std::vector<std::uint8_t> bytes_;
  DecodeLimits limits_;
  ScaleWish wish_;
  MemoryFile file_;
  TIFF* tif_ = nullptr;
  std::int32_t width_ = 0, height_ = 0;
  std::uint32_t bits_ = 1, samples_ = 1;
  bool alpha_ = false, premultiplied_ = false;
  std::vector<std::uint8_t> row_;
  // Where the last row's strip is stored, where each row is a strip.
  bool one_row_strips_ = false;
  std::uint64_t strip_at_ = 0, strip_bytes_ = 0;

 public:
  // The picture decoded straight to the wished size, where it was.
  std::optional<ReducedPicture> reduced_;
  PixelSize Size() const { return {width_, height_}; }
};

}  // namespace

Bitmap ReadTiff(ByteSource& source, const DecodeLimits& limits) {
  Reader reader(source.ReadAll(), limits);
  return reader.Read();
}

std::unique_ptr<Graphic> ReadTiffGraphic(ByteSource& source, std::string kind,
                                         const ScaleWish& wish) {
  Reader reader(source.ReadAll(), {}, wish);
  Bitmap bitmap = reader.Read();
  if (reader.reduced_) {
    return std::make_unique<ReducedGraphic>(reader.Size(), std::move(kind),
                                            std::move(*reader.reduced_));
  }
  return std::make_unique<BitmapGraphic>(std::move(bitmap), std::move(kind));
}

}  // namespace gq
