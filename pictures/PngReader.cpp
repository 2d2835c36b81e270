// SPDX-License-Identifier: MIT
#include "pictures/PngReader.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <vector>

#include "pictures/Reduced.h"
#include "platform/Exceptions.h"

namespace gq {

namespace {

// Everything one decoding touches. libpng reports a fatal error by calling
// the error function, which long-jumps back into Decode; nothing in Decode's
// frame or in the frames it jumps over may need a destructor, so the job
// holds only plain data and pointers to what the caller owns.
struct PngJob {
  std::jmp_buf jump;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteSource* source = nullptr;
  std::uint64_t position = 0;
  DecodeLimits limits;
  ScaleWish wish;
  Bitmap* out = nullptr;
  // Where the rows go when the picture is decoded straight to the run's
  // size: set up once the header is read, and then no bitmap is made.
  std::optional<ReducingRows>* reducing = nullptr;
  // Decoded rows in libpng's layout when they need converting: one row, or
  // every row of an interlaced picture.
  std::vector<png_byte>* staging = nullptr;
  // An exception the source raised inside libpng, raised again afterwards.
  std::exception_ptr* source_failure = nullptr;
  bool out_of_memory = false;
  // The reason when decoding failed, empty when it succeeded; a refusal of
  // the scaled size is raised as it is, without the PNG prefix.
  char reason[256] = {};
  bool scaled_refusal = false;
  PixelSize size;  // the header's, once read
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  PngJob& job = *static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job.reason, sizeof job.reason, "%s", message ? message : "Unbekannter Fehler");
  std::longjmp(job.jump, 1);
}

// Warnings (a bad ancillary chunk, which libpng skips) are not shown.
void OnWarning(png_structp, png_const_charp) {}

void OnRead(png_structp png, png_bytep data, png_size_t n) {
  PngJob& job = *static_cast<PngJob*>(png_get_io_ptr(png));
  std::size_t got = 0;
  bool failed = false;
  try {
    got = job.source->ReadAt(job.position, data, n);
  } catch (...) {
    *job.source_failure = std::current_exception();
    failed = true;
  }
  if (failed) png_error(png, "Read Error");
  job.position += got;
  if (got < n) png_error(png, "Unerwartetes Dateiende");
}

void SetReason(PngJob& job, const std::string& reason) noexcept {
  std::snprintf(job.reason, sizeof job.reason, "%s", reason.c_str());
}

// The pixel cap and the scaled size, checked in a frame of its own: a long
// jump into Decode must find no string of the check alive. A picture of
// many rows costs far more to decode than its pixels suggest, so the scaled
// size is not left to the run.
bool CheckSize(PngJob& job, png_uint_32 width, png_uint_32 height) noexcept {
  try {
    const std::string refusal = SizeRefusal(width, height, job.limits);
    if (!refusal.empty()) {
      SetReason(job, refusal);
      return false;
    }
    const std::string scaled = ScaledRefusal(
        {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)}, job.wish);
    if (scaled.empty()) return true;
    SetReason(job, scaled);
    job.scaled_refusal = true;
    job.size = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  } catch (...) {
    job.out_of_memory = true;
  }
  return false;
}

// A picture the run shrinks is reduced as it is decoded (see ReducingRows).
bool Reduces(const PngJob& job, png_uint_32 width, png_uint_32 height) noexcept {
  const PixelSize size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  return job.reducing && ReducesFor(size, job.wish);
}

// What the decoding holds beside the picture, checked before any of it is
// allocated: libpng's two rows (the one it unfilters and the one before),
// of pixel_bytes a pixel as stored or after its transformations, a staging
// row, and what reducing holds. The picture itself, as a bitmap or as the
// rows of an interlaced picture, is bounded by the pixel cap.
bool CheckHeld(PngJob& job, png_uint_32 width, png_uint_32 height, std::uint64_t pixel_bytes,
               std::uint64_t staging_row, Bitmap::Format format) noexcept {
  try {
    const std::uint64_t w = width;
    std::uint64_t held = 2 * (pixel_bytes * w + 64) + staging_row;
    if (Reduces(job, width, height)) {
      const PixelSize size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
      held += ReducingRows::HeldBytes(size, FitSize(size, job.wish), job.wish.colour, format);
    }
    if (held <= job.limits.max_decoded_bytes) return true;
    SetReason(job, Format(msg::kPictureTooCostly, {std::to_string(width), std::to_string(height)}));
  } catch (...) {
    job.out_of_memory = true;
  }
  return false;
}

bool Allocate(PngJob& job, png_uint_32 width, png_uint_32 height, bool indexed,
              const Bitmap::Palette& palette, std::uint64_t staging_bytes) noexcept {
  try {
    const auto w = static_cast<std::int32_t>(width);
    const auto h = static_cast<std::int32_t>(height);
    if (Reduces(job, width, height)) {
      const PixelSize size{w, h};
      job.reducing->emplace(size, FitSize(size, job.wish), job.wish.colour);
      (*job.reducing)->Begin(indexed ? Bitmap::Format::Indexed8 : Bitmap::Format::Rgb24, palette);
      job.staging->resize(static_cast<std::size_t>(staging_bytes));
      return true;
    }
    *job.out = indexed ? Bitmap::Indexed(w, h, palette) : Bitmap::Rgb24(w, h);
    job.staging->resize(static_cast<std::size_t>(staging_bytes));
    return true;
  } catch (...) {
    return false;
  }
}

void Finish(PngJob& job) { png_destroy_read_struct(&job.png, &job.info, nullptr); }

std::uint64_t ChannelsOf(Samples layout) {
  switch (layout) {
    case Samples::Gray:
      return 1;
    case Samples::GrayAlpha:
      return 2;
    case Samples::Rgb:
      return 3;
    case Samples::Rgba:
      return 4;
  }
  return 4;
}

// Decodes the source into *job.out; on failure job.reason says why. Every
// path, also the long jumps, ends in png_destroy_read_struct.
void Decode(PngJob& job) {
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
  if (!job.png) {
    job.out_of_memory = true;
    return;
  }
  if (setjmp(job.jump)) {
    Finish(job);
    return;
  }
  job.info = png_create_info_struct(job.png);
  if (!job.info) {
    job.out_of_memory = true;
    Finish(job);
    return;
  }
  png_set_read_fn(job.png, &job, OnRead);
  // Our pixel cap decides, not libpng's default of a million pixels a side.
  png_set_user_limits(job.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(job.png, job.info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, color = 0, interlace = 0;
  png_get_IHDR(job.png, job.info, &width, &height, &depth, &color, &interlace, nullptr, nullptr);
  if (!CheckSize(job, width, height)) {
    Finish(job);
    return;
  }

  // The stored samples at 8 bits: no gamma, no background.
  if (depth == 16) png_set_scale_16(job.png);
  Bitmap::Palette palette = Bitmap::GrayPalette();
  bool indexed = true;
  bool direct = true;  // rows decoded straight into the bitmap
  Samples layout = Samples::Gray;
  const bool transparency = png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
  if (color == PNG_COLOR_TYPE_PALETTE) {
    // The indices themselves, one byte each, and a palette blended over
    // white where tRNS gives alpha; entries the file lacks are black.
    png_set_packing(job.png);
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(job.png, job.info, &entries, &count);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (transparency) png_get_tRNS(job.png, job.info, &alpha, &alphas, nullptr);
    palette = {};
    for (int i = 0; i < count && i < 256; ++i) {
      const unsigned a = alpha && i < alphas ? alpha[i] : 255;
      palette[i] = {OverWhite(entries[i].red, a), OverWhite(entries[i].green, a),
                    OverWhite(entries[i].blue, a)};
    }
  } else {
    // Gray of 1, 2 or 4 bits to 8, and tRNS to an alpha channel.
    png_set_expand(job.png);
    const bool alpha = (color & PNG_COLOR_MASK_ALPHA) != 0 || transparency;
    if (color & PNG_COLOR_MASK_COLOR) {
      indexed = false;
      layout = alpha ? Samples::Rgba : Samples::Rgb;
    } else {
      layout = alpha ? Samples::GrayAlpha : Samples::Gray;
    }
    direct = !alpha;
  }
  const int passes = png_set_interlace_handling(job.png);
  const std::uint64_t row_bytes = ChannelsOf(layout) * width;
  // Reduced, an interlaced picture is held in libpng's layout until its
  // last pass, its rows whole only then; one that is not needs a row at
  // most. Cannot overflow: at most 4 bytes for each of kMaxPixels pixels.
  const bool reduces = Reduces(job, width, height);
  const std::uint64_t staging_bytes = passes > 1 && (reduces || !direct) ? row_bytes * height
                                      : direct                           ? 0
                                                                         : row_bytes;
  const std::uint64_t stored_bytes =
      (color == PNG_COLOR_TYPE_PALETTE
           ? 1
           : png_get_channels(job.png, job.info) + (transparency ? 1 : 0)) *
      (depth == 16 ? 2 : 1);
  if (!CheckHeld(job, width, height, std::max(stored_bytes, ChannelsOf(layout)),
                 passes > 1 ? 0 : staging_bytes,
                 indexed ? Bitmap::Format::Indexed8 : Bitmap::Format::Rgb24)) {
    Finish(job);
    return;
  }
  png_read_update_info(job.png, job.info);

  if (png_get_rowbytes(job.png, job.info) != row_bytes) {
    SetReason(job, "Unerwartete Zeilenlänge");
    Finish(job);
    return;
  }
  if (!Allocate(job, width, height, indexed, palette, staging_bytes)) {
    job.out_of_memory = true;
    Finish(job);
    return;
  }

  const auto h = static_cast<std::int32_t>(height);
  const auto w = static_cast<std::int32_t>(width);
  png_bytep staging = job.staging->data();
  if (reduces) {
    ReducingRows& reducing = **job.reducing;
    const Bitmap::Format format = indexed ? Bitmap::Format::Indexed8 : Bitmap::Format::Rgb24;
    if (passes > 1) {
      for (int pass = 0; pass < passes; ++pass) {
        for (std::int32_t y = 0; y < h; ++y) {
          png_read_row(job.png, staging + static_cast<std::size_t>(y) * row_bytes, nullptr);
        }
      }
    }
    for (std::int32_t y = 0; y < h; ++y) {
      png_bytep row = staging + (passes > 1 ? static_cast<std::size_t>(y) * row_bytes : 0);
      if (passes == 1) png_read_row(job.png, direct ? reducing.Row() : row, nullptr);
      if (passes > 1 && direct) {
        std::memcpy(reducing.Row(), row, static_cast<std::size_t>(row_bytes));
      } else if (!direct) {
        ToBitmapRow(layout, row, w, format, reducing.Row());
      }
      reducing.Done(y);
    }
    Finish(job);
    return;
  }
  const Bitmap::Format format = job.out->PixelFormat();
  for (int pass = 0; pass < passes; ++pass) {
    for (std::int32_t y = 0; y < h; ++y) {
      if (direct) {
        png_read_row(job.png, job.out->ScanLine(y), nullptr);
      } else if (passes == 1) {
        png_read_row(job.png, staging, nullptr);
        ToBitmapRow(layout, staging, w, format, job.out->ScanLine(y));
      } else {
        png_read_row(job.png, staging + static_cast<std::size_t>(y) * row_bytes, nullptr);
      }
    }
  }
  if (!direct && passes > 1) {
    for (std::int32_t y = 0; y < h; ++y) {
      ToBitmapRow(layout, staging + static_cast<std::size_t>(y) * row_bytes, w, format,
                  job.out->ScanLine(y));
    }
  }
  // Whatever follows the last row (the end chunks) does not matter to the
  // picture, so the file is not read further.
  Finish(job);
}

// Decodes a PNG file; a picture too large once scaled as wished is left
// undecoded, and its refusal and size are set instead.
Bitmap ReadPngFor(ByteSource& source, const DecodeLimits& limits, const ScaleWish& wish,
                  std::string* scaled_refusal, PixelSize* size,
                  std::optional<ReducingRows>* reducing = nullptr) {
  Bitmap bitmap;
  std::vector<png_byte> staging;
  std::exception_ptr source_failure;
  auto job = std::make_unique<PngJob>();
  job->source = &source;
  job->limits = limits;
  job->wish = wish;
  job->out = &bitmap;
  job->staging = &staging;
  job->source_failure = &source_failure;
  job->reducing = reducing;
  Decode(*job);
  if (source_failure) std::rethrow_exception(source_failure);
  if (job->out_of_memory) throw std::bad_alloc();
  if (job->scaled_refusal) {
    *scaled_refusal = job->reason;
    *size = job->size;
    return bitmap;
  }
  if (job->reason[0] != '\0') throw EInvalidGraphic(Format(msg::kPngError, {job->reason}));
  if (reducing && *reducing) *size = {(*reducing)->From().width, (*reducing)->From().height};
  return bitmap;
}

}  // namespace

Bitmap ReadPng(ByteSource& source, const DecodeLimits& limits) {
  std::string scaled_refusal;
  PixelSize size;
  return ReadPngFor(source, limits, {}, &scaled_refusal, &size);
}

std::unique_ptr<Graphic> ReadPngGraphic(ByteSource& source, const ScaleWish& wish,
                                        const DecodeLimits& limits) {
  std::string scaled_refusal;
  PixelSize size;
  std::optional<ReducingRows> reducing;
  Bitmap bitmap = ReadPngFor(source, limits, wish, &scaled_refusal, &size, &reducing);
  if (!scaled_refusal.empty()) {
    return std::make_unique<RefusedGraphic>(size, "png", std::move(scaled_refusal));
  }
  if (reducing) return std::make_unique<ReducedGraphic>(size, "png", reducing->Take());
  return std::make_unique<BitmapGraphic>(std::move(bitmap), "png");
}

}  // namespace gq
